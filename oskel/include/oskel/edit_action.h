#pragma once
// A key press aimed at a focused text field, as the key handler passes it
// to the edit model, and the questions about it that need no history.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "oskel/edit_model.h"

namespace oskel {

// The named keys keep their record tags 0 to 16; typed text has none.
enum class EditKey : uint8_t {
  enter = 0,
  backspace = 1,
  delete_forward = 2,
  left = 3,
  right = 4,
  up = 5,
  down = 6,
  home = 7,
  end = 8,
  page_up = 9,
  page_down = 10,
  escape = 11,
  tab = 12,
  command = 13,   // a character key with Control
  function = 14,  // F1 to F24
  context_menu = 15,
  none = 16,     // never made from a key; text fields ignore it
  insert = 255,  // a character key without Control: its text
};

struct EditAction {
  EditKey key = EditKey::none;
  std::string text;        // insert
  char32_t character = 0;  // command: ASCII capitals already small
  uint8_t function = 0;    // function: 1 to 24
  uint64_t value = 0;      // none
  bool shift = false;
  bool command = false;  // from Control, as `control` is
  bool alt = false;
  bool control = false;
  bool super = false;  // never read by the edit actions
};

// How far a caret or deletion key reaches. The keys follow Linux text
// fields (GTK and Qt), where Control is the one command modifier and sets
// both `command` and `control`:
//   Left/Right             a character; with Ctrl or Alt a word
//   Home/End               the ends of the (visual) line; with Ctrl the text's
//   Up/Down                a visual line; with Ctrl the paragraph's start or end
//   Backspace/Delete       a character; with Ctrl or Alt a word; with
//                          Ctrl+Shift up to the line's start or end
// Shift extends the selection on the movement keys. Other keys reach nothing.
enum class EditReach : uint8_t { none, character, word, line, paragraph, text };
EditReach edit_key_reach(const EditAction& action);

// What the key handler still has to do after an action.
struct EditOutcome {
  std::optional<std::string> copied;  // Control+c or x: put on the clipboard
  bool submit = false;                // Enter was not an edit: run the submit handler
  bool escape = false;                // Escape without a composition: drop focus
};

// The field's laid-out text as the vertical and line keys ask it; offsets
// are in the displayed text.
class EditLayout {
 public:
  virtual ~EditLayout() = default;
  // The offset one visual line up or down at the caret's horizontal
  // position; up from the first line 0; none down from the last line or
  // without lines.
  virtual std::optional<uint64_t> vertical_move(uint64_t offset, bool down) const = 0;
  // Start and end of the visual line holding the caret at `offset`; the end
  // stops before a line feed that ends the line.
  virtual std::pair<uint64_t, uint64_t> visual_line(uint64_t offset) const = 0;
};

// The keyboard front end of a text field: what one key press does to the
// model. `layout` may be null (no vertical moves, logical lines).
EditOutcome edit_apply_action(EditModel& model, const EditAction& action, const EditLayout* layout);

// Start or end of the caret's line: visual with a layout, else logical.
uint64_t edit_line_boundary(const EditModel& model, const EditLayout* layout, bool to_end);

// Control+b, i or u without Shift or Alt in a rich, non-secure field: the
// mark it toggles, when the field allows that kind.
std::optional<MarkKind> edit_command_mark_kind(const EditModel& model, const EditAction& action);

// True when an arrow key should add an empty paragraph after a quote or code
// block that ends the text: a plain multi-line field, no composition, the
// caret collapsed at the very end, the last line a quote or code line.
bool edit_can_append_paragraph(const EditModel& model);

}  // namespace oskel
