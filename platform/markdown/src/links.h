#pragma once
// The pieces of link syntax shared by inline links and link reference
// definitions: labels, destinations and titles. Each reads from `text` at
// `at` and returns the offset after what it read, or npos when nothing fits.

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::markdown {

inline constexpr std::size_t kNoMatch = std::string_view::npos;

bool is_ascii_punctuation(char c);
bool is_space_or_tab(char c);
bool is_markdown_whitespace(char c);  // space, tab, newline, form feed, CR

// "[label]" with at most 999 characters inside and no unescaped brackets.
std::size_t scan_link_label(std::string_view text, std::size_t at, std::string_view* inside);
// "<…>" or a run without spaces or control characters and balanced parentheses.
std::size_t scan_link_destination(std::string_view text, std::size_t at, std::string* out);
// '"…"', "'…'" or "(…)"; `no_close_from` remembers, per opener, where a search
// for its closer already failed, so repeated attempts stay linear.
struct TitleMemo {
  std::size_t no_close_from[3] = {kNoMatch, kNoMatch, kNoMatch};
};
std::size_t scan_link_title(std::string_view text, std::size_t at, std::string* out,
                            TitleMemo& memo);
std::size_t skip_spaces_and_one_newline(std::string_view text, std::size_t at);

std::string normalize_label(std::string_view label);
std::string remove_backslash_escapes(std::string_view text);

}  // namespace kiv::markdown
