#pragma once
// Inline marks and line kinds as edit commands: which marks are active for
// the selection, which ones typed text inherits, and the commands that change
// formatting without changing text (one undo step each, never merged with
// typing).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel/edit_model.h"

namespace oskel {

// Same kind, and for links and pills the same string.
bool mark_spec_same(const MarkSpec& a, const MarkSpec& b);
MarkSpec mark_spec_of(const EditMark& mark);

// Collapsed: the typing marks when they belong to this selection, else what
// text typed here would get (nothing on a code line). A range: the marks
// covering all of it, each spec once.
std::vector<MarkSpec> edit_active_marks(const EditModel& model);
// What text inserted at p inherits: marks ending at or running over p, one
// per kind, never pills, nothing at a line start or on a code line.
std::vector<MarkSpec> edit_marks_for_insert(const EditModel& model, uint64_t p);

// First and last line touched by the selection; a selection ending just
// after a line feed ends on that line feed's line.
std::pair<uint64_t, uint64_t> edit_selected_lines(const EditModel& model);

void edit_toggle_mark(EditModel& model, const MarkSpec& spec);
void edit_remove_mark(EditModel& model, const MarkSpec& spec);
void edit_add_mark(EditModel& model, const MarkSpec& spec);
// List levels are capped at 3; refused in secure and single-line fields and
// for kinds the field does not allow.
void edit_set_lines_kind(EditModel& model, LineKind kind, uint8_t level);
// List lines in the selection one level deeper (at most 3) or shallower.
void edit_indent_lists(EditModel& model);
void edit_outdent_lists(EditModel& model);

}  // namespace oskel
