#pragma once
// Every change to an edit model's text: the core splice that carries line
// kinds, continued lines and marks across a byte replacement, and on top of
// it undoable replacement, line breaks, pasted text (plain or HTML),
// input-method text, and the HTML form of the selection for copying.
// Secure fields take a simpler road: their text is rebuilt whole, with no
// history. Replaced and filtered bytes are wiped, not just freed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel/edit_model.h"

namespace oskel {

constexpr uint8_t kNoLineKind = 255;

// What a field keeps of inserted text: line breaks, tabs and other control
// characters depending on the secure flag and line mode.
std::string edit_filter_inserted_text(std::string_view text, bool secure, EditLineMode line_mode);
bool text_has_insertable_char(std::string_view text, bool secure, EditLineMode line_mode);

// The core: no history, no checks beyond the bounds. [start, end) must be on
// character boundaries of a normalised model. `line_kind` kNoLineKind lets
// new lines follow the surviving line (code stays code).
void edit_splice_text(EditModel& model, uint64_t start, uint64_t end, std::string_view text,
                      const std::vector<MarkSpec>& marks, uint8_t line_kind, uint8_t level,
                      bool continued);

// One undo step (none when nothing changes). Positions out of order, past
// the text or inside a character stop the program: callers pass normalised
// positions.
void edit_replace_range(EditModel& model, uint64_t start, uint64_t end, std::string_view text,
                        bool typing);
void edit_replace_selection(EditModel& model, std::string_view text);
// A line feed over the selection whose new line gets kind, level and the
// continued flag; refused in secure and single-line fields.
void edit_insert_line_break(EditModel& model, LineKind kind, uint8_t level, bool continued);
// Plain pasted text over the selection (filtered first).
void edit_insert_text(EditModel& model, std::string_view text);

struct EditImeEvent {
  enum class Kind : uint8_t { preedit, commit, enabled, disabled };
  Kind kind = Kind::enabled;
  std::string text;
  std::optional<std::pair<uint64_t, uint64_t>> cursor;
};
void edit_apply_ime(EditModel& model, const EditImeEvent& event);

// Clipboard text with an HTML form: rich where the field and the content
// are, plain otherwise. `keep_pills` only for our own trusted copy.
void edit_paste(EditModel& model, std::string_view html, std::string_view text, bool keep_pills);
// The HTML of the selection; empty for a secure field or an empty selection.
std::string edit_copy_selection(const EditModel& model);

// An empty paragraph after a quote or code block that ends the text.
void edit_append_paragraph(EditModel& model);

}  // namespace oskel
