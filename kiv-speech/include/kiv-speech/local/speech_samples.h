#pragma once
// Small rules the local speech path shares: padding recordings for local
// models, joining transcript segments, keeping the digits of a text.

#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/local/local_model.h"

namespace kiv::speech {

// Pads to at least 1.5 s of 16 kHz audio, and Parakeet models get another
// 0.4 s of silence at the end. Nothing is ever removed or scaled.
std::vector<float> pad_local_samples(const LocalModel& model, std::vector<float> samples);

// Joins segment texts with single spaces, except before closing punctuation
// and between two Chinese or Japanese characters.
std::string join_segment_texts(const std::vector<std::string>& segments);

// The ASCII digits of the text, in order.
std::string digits_only(std::string_view text);

}  // namespace kiv::speech
