#pragma once
// Small editing rules that make typing Markdown source comfortable: Enter
// continues lists and quotes, Tab indents, chords toggle task boxes and wrap
// the selection in emphasis marks. Each rule reads the text and selection and
// proposes one edit (or none, leaving the key to the field); positions are
// byte offsets on character boundaries, with start ≤ end.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::ui {

struct LinePrefix {
  std::string_view indent;       // leading spaces and tabs
  std::string_view quote_marks;  // ">" runs, each with an optional space
  std::string_view list_marker;  // "- " or "12. " / "3) "; empty when none
  std::string_view task_marker;  // "[ ] ", "[x] " or "[X] " after a list marker
  std::size_t line_start = 0;
  std::size_t line_end = 0;  // at the "\n" or the text's end

  std::size_t content_start() const {
    return line_start + indent.size() + quote_marks.size() + list_marker.size() +
           task_marker.size();
  }
};

// Replace [start, end) of the old text with `text`, then select anchor..caret
// (offsets into the new text).
struct MdEdit {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t caret = 0;
  std::size_t anchor = 0;

  bool operator==(const MdEdit&) const = default;
};

LinePrefix md_line_prefix(std::string_view text, std::size_t position);

// Enter: continue the list, task list or quote, or end an empty item.
std::optional<MdEdit> md_enter(std::string_view text, std::size_t start, std::size_t end);

// Tick or clear the task box of the selection start's line, adding one when
// the line has none.
MdEdit md_toggle_task(std::string_view text, std::size_t start, std::size_t end);

// Wrap the selection in `marker`, or unwrap it when the marker surrounds it.
MdEdit md_toggle_wrap(std::string_view text, std::size_t start, std::size_t end,
                      std::string_view marker);

// Tab and Shift+Tab over the selection's lines.
std::optional<MdEdit> md_indent(std::string_view text, std::size_t start, std::size_t end,
                                bool outdent);

// One indentation level less: one leading tab, or up to four leading spaces.
std::string_view outdent_once(std::string_view text);

}  // namespace kiv::ui
