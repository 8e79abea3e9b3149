#pragma once
// Snippets: a spoken trigger phrase that stands for a saved text. The
// settings hold them as lines "phrase = text" (a backslash and "n" for a line
// break); a dictation's final text has its triggers expanded.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::speech {

struct Snippet {
  std::string trigger;  // never empty, words joined by single spaces
  std::string text;     // never empty, may hold line feeds

  bool operator==(const Snippet&) const = default;
};

inline constexpr std::size_t kMaxSnippets = 200;

// At most 200 snippets, longest trigger (in characters) first; equal
// lengths keep their order in the text. Malformed UTF-8 reads as U+FFFD.
std::vector<Snippet> parse_snippets(std::string_view settings_text);

// Replaces triggers that stand as whole words (any letter case); a dictation
// that is nothing but a trigger (and end marks) becomes the snippet alone.
std::string expand_snippets(std::string_view text, std::span<const Snippet> snippets);

}  // namespace kiv::speech
