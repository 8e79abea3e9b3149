#pragma once
// The rule pre-pass of transcript clean-up: word splitting and
// normalisation shared with the word guard and the short-transcript test,
// filler removal with end-mark carry, and (for English) stutter removal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::speech {

// The pieces between runs of clean-up white space (the JavaScript set). A
// leading or trailing run gives an empty first or last piece; the empty text
// gives one empty piece.
std::vector<std::string_view> split_words(std::string_view text);

// Lower-cased, curly apostrophes made straight, non-word characters
// (anything but letters, marks, numbers and ') stripped from both ends.
std::string normalize_word(std::string_view word);

// "!", "." or "?" when the word ends a sentence; none after "..." or "…".
std::optional<char> end_punctuation(std::string_view word);

// Fillers of every language ("uh", "hmm", "mm-hmm") and, with `english`,
// the English ones ("um", "er", "ah" with any stretching).
bool is_filler(std::string_view normalized, bool english);

// Whether a speech language tag names English ("en", "en-US", "EN_gb").
bool is_english_tag(std::string_view tag);

std::vector<std::string> rule_pass_words(std::string_view text, bool english_fillers,
                                         bool capitalise);

// The pre-pass text: fillers dropped (their sentence marks carried to the word
// before), stutters of short function words removed for English, words
// joined by single spaces.
std::string cleanup_prepass(std::string_view text, std::string_view language);

}  // namespace kiv::speech
