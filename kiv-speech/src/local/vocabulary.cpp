/*
 * Splits the user's vocabulary text into distinct phrases and keeps them in a list guarded by a
 * mutex.
 */
#include "kiv-speech/local/vocabulary.h"

#include <algorithm>

#include "unicode_text.h"

namespace kiv::speech {
namespace {

std::string_view trim_white_space(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

}  // namespace

std::vector<std::string> parse_vocabulary_phrases(std::string_view text) {
  std::vector<std::string> phrases;
  // Lower-case copies used only for comparison; the first spelling is the one kept, so "Foo, foo;
  // Bar" gives "Foo" and "Bar".
  std::vector<std::string> lowered;
  while (true) {
    // When no separator is left, cut is npos and substr takes the rest as the last piece.
    std::size_t cut = text.find_first_of("\n,;");
    std::string_view piece = trim_white_space(text.substr(0, cut));
    if (!piece.empty()) {
      std::string lower = unicode::to_lower(piece);
      if (std::find(lowered.begin(), lowered.end(), lower) == lowered.end()) {
        phrases.emplace_back(piece);
        lowered.push_back(std::move(lower));
      }
    }
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return phrases;
}

void set_local_vocabulary(VocabularyList& list, std::string_view text) {
  // Parsed before locking, so readers wait only for the move.
  std::vector<std::string> phrases = parse_vocabulary_phrases(text);
  std::lock_guard lock(list.mutex);
  list.phrases = std::move(phrases);
}

// Returns a copy, so the caller can use the phrases without the lock while another thread replaces
// them.
std::vector<std::string> local_vocabulary(const VocabularyList& list) {
  std::lock_guard lock(list.mutex);
  return list.phrases;
}

}  // namespace kiv::speech
