/*
 * Works out the text edits behind Enter, task toggling, marker wrapping and indenting in a
 * Markdown field. The edit functions leave the text alone: they return a replacement for one byte
 * range together with the new selection, or nothing where there is no edit to make.
 * `md_line_prefix` splits the start of a line into indent, quote marks, list marker and task box,
 * and the line-based edits build on that split. Callers pass byte offsets within the text, with
 * start no greater than end.
 */
#include "kiv-ui/md_input.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::ui {
namespace {

constexpr std::string_view kIndentUnit = "    ";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view take_indent(std::string_view rest) {
  // On a line of blanks alone the search gives npos, and the minimum turns that into the whole
  // line.
  return rest.substr(0, std::min(rest.find_first_not_of(" \t"), rest.size()));
}

// Each ">" takes at most one space with it, so in ">  a" the second space belongs to the content.
std::string_view take_quote_marks(std::string_view rest) {
  std::size_t n = 0;
  while (n < rest.size() && rest[n] == '>') {
    ++n;
    if (n < rest.size() && rest[n] == ' ') ++n;
  }
  return rest.substr(0, n);
}

std::string_view take_list_marker(std::string_view rest) {
  if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '+' || rest[0] == '*') && rest[1] == ' ')
    return rest.substr(0, 2);
  std::size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) ++digits;
  // Nine digits is the Markdown limit for list numbers, and it also keeps the increment in
  // `next_list_marker` far from overflow. The marker needs its delimiter and a space: "1." alone
  // is none.
  if (digits == 0 || digits > 9 || digits + 2 > rest.size()) return {};
  if ((rest[digits] != '.' && rest[digits] != ')') || rest[digits + 1] != ' ') return {};
  return rest.substr(0, digits + 2);
}

std::string_view take_task_marker(std::string_view rest) {
  for (std::string_view box : {"[ ] ", "[x] ", "[X] "})
    if (rest.starts_with(box)) return rest.substr(0, box.size());
  return {};
}

// "9. " → "10. ", "007) " → "8) "; a bullet stays itself.
std::string next_list_marker(std::string_view marker) {
  std::size_t digits = 0;
  while (digits < marker.size() && is_digit(marker[digits])) ++digits;
  if (digits == 0) return std::string(marker);
  std::uint64_t number = 0;
  const char* first = std::to_address(marker.begin());
  // The result goes unchecked because the range holds nothing but digits, at least one of them.
  std::from_chars(first, first + digits, number);
  return std::to_string(number + 1) + std::string(marker.substr(digits));
}

bool is_blank(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space).empty();
}

std::string trim_end_ascii(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// A position after an edit of [start, end) that inserted `inserted` bytes.
std::size_t map_position(std::size_t position, std::size_t start, std::size_t end,
                         std::size_t inserted) {
  // Later positions move by the change in length but never to before the edit. Inserting 6 bytes
  // at 0 takes position 1 to 7, and a position right at an insertion ends up behind it.
  if (position < start) return position;
  const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(position) +
                               static_cast<std::ptrdiff_t>(inserted) -
                               static_cast<std::ptrdiff_t>(end - start);
  return static_cast<std::size_t>(
      std::max<std::ptrdiff_t>(moved, static_cast<std::ptrdiff_t>(start)));
}

// Enter on an empty item steps out one level instead of adding another: "    - " becomes "- ", and
// an unindented "- " is cleared down to its quote marks.
std::optional<MdEdit> end_empty_item(const LinePrefix& line) {
  std::string replacement;
  if (!line.list_marker.empty()) {
    if (!line.indent.empty()) {
      replacement = std::string(outdent_once(line.indent)) + std::string(line.quote_marks) +
                    std::string(line.list_marker) + std::string(line.task_marker);
    } else {
      replacement = std::string(line.quote_marks);
    }
  } else if (line.quote_marks.empty()) {
    return std::nullopt;
  } else {
    std::string marks = trim_end_ascii(line.quote_marks);
    // Quote marks hold only ">" and spaces, so after trimming the last character is a ">". Thus ">
    // > " becomes "> ", and "> " becomes nothing.
    marks.pop_back();
    marks = trim_end_ascii(marks);
    replacement = std::string(line.indent) + (marks.empty() ? "" : marks + " ");
  }
  // The caret is computed before the move below, which may empty `replacement`.
  const std::size_t caret = line.line_start + replacement.size();
  return MdEdit{std::move(replacement), line.line_start, line.line_end, caret, caret};
}

}  // namespace

// The parts are views into `text` and are valid only as long as it is. They are taken in a fixed
// order, each from what the one before left over. A position on a newline belongs to the line that
// newline ends.
LinePrefix md_line_prefix(std::string_view text, std::size_t position) {
  position = std::min(position, text.size());
  LinePrefix prefix;
  const std::size_t before = text.substr(0, position).rfind('\n');
  prefix.line_start = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t next = text.find('\n', position);
  prefix.line_end = next == std::string_view::npos ? text.size() : next;
  std::string_view rest = text.substr(prefix.line_start, prefix.line_end - prefix.line_start);
  prefix.indent = take_indent(rest);
  rest.remove_prefix(prefix.indent.size());
  prefix.quote_marks = take_quote_marks(rest);
  rest.remove_prefix(prefix.quote_marks.size());
  prefix.list_marker = take_list_marker(rest);
  rest.remove_prefix(prefix.list_marker.size());
  // A box counts only behind a list marker; elsewhere "[ ] " is ordinary content.
  if (!prefix.list_marker.empty()) prefix.task_marker = take_task_marker(rest);
  return prefix;
}

// Continues the line's prefix on the next line. Nothing is returned when the selection starts
// inside the prefix, spans several lines, or the line has no prefix at all.
std::optional<MdEdit> md_enter(std::string_view text, std::size_t start, std::size_t end) {
  const LinePrefix line = md_line_prefix(text, start);
  const std::size_t content = line.content_start();
  if (start < content) return std::nullopt;
  if (text.substr(start, end - start).find('\n') != std::string_view::npos) return std::nullopt;
  if (content == line.line_start) return std::nullopt;
  const bool blank = is_blank(text.substr(content, line.line_end - content));
  // The item must be blank and the selection must reach the line's end; a caret amid trailing
  // spaces still continues the list.
  if (end >= line.line_end && blank) return end_empty_item(line);

  std::string inserted = "\n" + std::string(line.indent) + std::string(line.quote_marks);
  if (!line.list_marker.empty()) {
    inserted += next_list_marker(line.list_marker);
    // A new task always starts open, even after a finished one: Enter at the end of "9. [x] a"
    // inserts "\n10. [ ] ".
    if (!line.task_marker.empty()) inserted += "[ ] ";
  }
  const std::size_t caret = start + inserted.size();
  return MdEdit{std::move(inserted), start, end, caret, caret};
}

// Flips an existing box, gives a list item an open box, or makes a plain line a task. Only the
// line holding `start` changes, and new marks go behind the quotes: "> a" becomes "> - [ ] a".
MdEdit md_toggle_task(std::string_view text, std::size_t start, std::size_t end) {
  const LinePrefix line = md_line_prefix(text, start);
  const std::size_t after_quotes = line.line_start + line.indent.size() + line.quote_marks.size();
  MdEdit edit;
  if (!line.task_marker.empty()) {
    edit.start = after_quotes + line.list_marker.size();
    edit.end = edit.start + line.task_marker.size();
    edit.text = line.task_marker == "[ ] " ? "[x] " : "[ ] ";
  } else if (!line.list_marker.empty()) {
    edit.start = edit.end = after_quotes + line.list_marker.size();
    edit.text = "[ ] ";
  } else {
    edit.start = edit.end = after_quotes;
    edit.text = "- [ ] ";
  }
  // Both ends of the selection are carried across the edit so that they stay with the same
  // content.
  edit.caret = map_position(start, edit.start, edit.end, edit.text.size());
  edit.anchor = map_position(end, edit.start, edit.end, edit.text.size());
  return edit;
}

MdEdit md_toggle_wrap(std::string_view text, std::size_t start, std::size_t end,
                      std::string_view marker) {
  const std::size_t k = marker.size();
  const std::string_view selected = text.substr(start, end - start);
  // Markers just outside the selection are removed first: in "a **b** c" with "b" selected at [4,
  // 5), the range [2, 7) becomes "b" and the selection [2, 3).
  if (start >= k && text.substr(start - k, k) == marker && text.substr(end, k) == marker)
    return {std::string(selected), start - k, end + k, start - k, end - k};
  // The length check keeps one marker from counting as both opener and closer, as a selected "**"
  // would.
  if (selected.size() >= 2 * k && selected.starts_with(marker) && selected.ends_with(marker)) {
    std::string inside(selected.substr(k, selected.size() - 2 * k));
    const std::size_t inside_end = start + inside.size();
    return {std::move(inside), start, end, start, inside_end};
  }
  std::string wrapped = std::string(marker) + std::string(selected) + std::string(marker);
  return {std::move(wrapped), start, end, start + k, end + k};
}

std::optional<MdEdit> md_indent(std::string_view text, std::size_t start, std::size_t end,
                                bool outdent) {
  const LinePrefix first = md_line_prefix(text, start);
  // A bare caret on a line without list or quote marks inserts spaces where it stands; every other
  // case works on whole lines.
  if (start == end && !outdent && first.list_marker.empty() && first.quote_marks.empty())
    return MdEdit{std::string(kIndentUnit), start, start, start + kIndentUnit.size(),
                  start + kIndentUnit.size()};

  const std::size_t block_start = first.line_start;
  // The line holding `end` is included, even when `end` sits at its very start.
  const std::size_t block_end = md_line_prefix(text, end).line_end;
  std::string_view block = text.substr(block_start, block_end - block_start);
  std::string result;
  std::ptrdiff_t first_change = 0;
  std::ptrdiff_t total_change = 0;
  bool first_line = true;
  while (true) {
    const std::size_t cut = block.find('\n');
    const std::string_view line = block.substr(0, cut);
    std::ptrdiff_t change = 0;
    if (!outdent) {
      // Empty lines stay empty, so indenting adds no trailing blanks to them.
      if (!line.empty()) {
        result += kIndentUnit;
        change = static_cast<std::ptrdiff_t>(kIndentUnit.size());
      }
      result += line;
    } else {
      const std::string_view indent = take_indent(line);
      const std::string_view kept = outdent_once(indent);
      result += kept;
      result += line.substr(indent.size());
      change =
          static_cast<std::ptrdiff_t>(kept.size()) - static_cast<std::ptrdiff_t>(indent.size());
    }
    if (first_line) first_change = change;
    first_line = false;
    total_change += change;
    if (cut == std::string_view::npos) break;
    result += '\n';
    block.remove_prefix(cut + 1);
  }
  // Nothing moved, for example when outdenting lines that have no indent, so there is no edit.
  if (total_change == 0) return std::nullopt;
  auto moved = [&](std::size_t position, std::ptrdiff_t change) {
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(position) + change, static_cast<std::ptrdiff_t>(block_start)));
  };
  // Only the first line's change lies before `start`, while `end` has every line's change before
  // it. Indenting all of "a\n\nb" moves [0, 4) to [4, 12). The clamp keeps a caret inside removed
  // indent from leaving the block.
  return MdEdit{std::move(result), block_start, block_end, moved(start, first_change),
                moved(end, total_change)};
}

// Removes one tab or up to four spaces, never both: two spaces and a tab lose just the spaces.
std::string_view outdent_once(std::string_view text) {
  if (text.starts_with('\t')) return text.substr(1);
  std::size_t spaces = 0;
  while (spaces < 4 && spaces < text.size() && text[spaces] == ' ') ++spaces;
  return text.substr(spaces);
}

}  // namespace kiv::ui
