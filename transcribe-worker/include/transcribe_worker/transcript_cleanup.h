#pragma once
// Removes text the engine produced without anyone saying it: the vocabulary
// read back as an echo, and subtitle credit lines at the end of a piece.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "transcribe_worker/vocabulary.h"

namespace kiv::transcribe {

struct WordSpan {
  std::size_t start = 0;  // byte offset in the text
  std::string word;       // full Unicode lower case

  bool operator==(const WordSpan&) const = default;
};

std::string clean_piece_text(const EngineVocabulary& vocabulary, std::string_view text);

std::string normalize_for_echo(std::string_view text);

// Maximal runs of letters and digits, lower-cased, with their start offsets.
std::vector<WordSpan> word_spans(std::string_view text);

// Without white space (except U+0085) and U+FEFF at either end.
std::string_view trim_transcript(std::string_view text);

// The credit lines that are stripped, in the order they are tried.
const std::vector<std::string_view>& credit_phrases();

}  // namespace kiv::transcribe
