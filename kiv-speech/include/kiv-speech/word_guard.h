#pragma once
// The word guard: a language model's clean-up reply may replace the
// pre-pass text only when it keeps the pre-pass words in order and leaves out
// nothing but fillers, stutters, spoken punctuation, list cue words or a
// self-correction with its cue.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::speech {

// Normalised words with number words zero to twenty as digits and "etcetera"
// as "etc"; list markers, bare punctuation and every "and" left out.
std::vector<std::string> guard_words(std::string_view text);

// Whether pre-pass words [start, end) may be missing from the reply.
bool run_droppable(std::span<const std::string> prepass_words, std::size_t start, std::size_t end,
                   bool list_mode, bool english);

bool guard_accepts(std::string_view prepass, std::string_view reply, std::string_view language);

}  // namespace kiv::speech
