#pragma once
// Raw HTML as CommonMark knows it: the seven kinds of HTML block and the
// inline tags, comments, processing instructions, declarations and CDATA.

#include <cstddef>
#include <string_view>

namespace kiv::markdown {

// Which of the seven HTML block starts `line` (from its first non-space
// character) is, or 0. Kind 7 cannot interrupt a paragraph.
int html_block_kind(std::string_view line, bool interrupts_paragraph);

// Whether `line` ends an HTML block of kinds 1–5 (6 and 7 end at a blank line).
bool html_block_ends(int kind, std::string_view line);

// Searches for a closing sequence remember where they already failed, so a
// text full of unclosed "<!--" stays linear.
struct HtmlMemo {
  std::size_t no_comment_end_from = std::string_view::npos;
  std::size_t no_instruction_end_from = std::string_view::npos;
  std::size_t no_cdata_end_from = std::string_view::npos;
  std::size_t no_declaration_end_from = std::string_view::npos;
  std::size_t no_double_quote_from = std::string_view::npos;
  std::size_t no_single_quote_from = std::string_view::npos;
};

// Inline HTML at `at` ("<"): the offset after it, or npos.
std::size_t scan_inline_html(std::string_view text, std::size_t at, HtmlMemo& memo);

}  // namespace kiv::markdown
