#pragma once
// Which transcripts skip the language model: at most twenty words, one
// sentence, and no spoken cue (a self-correction or spoken punctuation) that
// a model would have to act on.

#include <string_view>

namespace kiv::speech {

inline constexpr std::size_t kShortWordLimit = 21;  // a short transcript has fewer words

bool is_short_transcript(std::string_view text);

}  // namespace kiv::speech
