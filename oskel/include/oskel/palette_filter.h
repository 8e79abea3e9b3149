#pragma once
// The command palette's filter: which entries a typed query matches, and how
// well. A subsequence match that rewards matches at the start and after word
// breaks, tolerates one swapped pair of letters, and penalises skipped
// characters and case differences. Computed bottom-up over a table reused
// between entries.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oskel {

struct PaletteEntry {
  std::string id;
  std::string group;
  std::string title;
  std::vector<std::string> keywords;
};

// The code points of UTF-8 `text` as the match compares them
// (match_normalized.h): one for each character of the text.
std::u32string palette_normalised_chars(std::string_view text);

// The text an entry is searched by: its title without keywords, else its id
// and keywords joined by spaces.
std::string palette_search_text(const PaletteEntry& entry);

// Score in [0, 1] of a query against a text (raw and normalised forms of
// equal lengths); 0 means no match.
double palette_score(std::u32string_view text, std::u32string_view query,
                     std::u32string_view text_normalised, std::u32string_view query_normalised);

class PaletteFilter {
 public:
  PaletteFilter(std::span<const PaletteEntry> entries, std::string_view query);
  // The next matching entry and its score; none at the end.
  std::optional<std::pair<const PaletteEntry*, double>> next();

 private:
  std::span<const PaletteEntry> m_entries;
  std::size_t m_cursor = 0;
  std::u32string m_query, m_query_normalised;
  std::vector<double> m_table;  // reused between entries
};

std::optional<std::pair<const PaletteEntry*, double>> palette_filter_next(PaletteFilter& filter);

}  // namespace oskel
