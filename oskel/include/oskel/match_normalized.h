#pragma once
// The character normaliser of the command palette's fuzzy match: one code
// point per character, lower-cased by the simple mapping, with white space and
// the hyphen-minus made a plain space. The one-to-one correspondence with the
// text's code points is what the match relies on.

#include <cstddef>
#include <optional>
#include <string_view>

namespace oskel {

class MatchNormalizedChars {
 public:
  // The text must be valid UTF-8 and outlive the iterator.
  explicit MatchNormalizedChars(std::string_view text) : m_text(text) {}

  friend std::optional<char32_t> match_normalized_next(MatchNormalizedChars& it);

 private:
  std::string_view m_text;
  size_t m_at = 0;
};

std::optional<char32_t> match_normalized_next(MatchNormalizedChars& it);

}  // namespace oskel
