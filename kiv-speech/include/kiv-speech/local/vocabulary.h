#pragma once
// Words and phrases the user wants local recognition to favour.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::speech {

// The shared phrase list of the local speech part; empty until first set.
struct VocabularyList {
  mutable std::mutex mutex;
  std::vector<std::string> phrases;
};

// Splits at line feeds, commas and semicolons, trims Unicode white space,
// drops empty pieces and pieces equal to an earlier one ignoring case.
std::vector<std::string> parse_vocabulary_phrases(std::string_view text);

void set_local_vocabulary(VocabularyList& list, std::string_view text);
std::vector<std::string> local_vocabulary(const VocabularyList& list);

}  // namespace kiv::speech
