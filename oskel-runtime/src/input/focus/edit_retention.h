#pragma once
// What a commit keeps of the edit state of text fields that left the tree:
// weak handles to their undo histories, and edit models saved by element
// path. A field that leaves while it holds the keyboard or has undo steps
// is saved under its path; shown there again over a fresh model of the same
// text, it takes back its caret, selection and undo steps. After each
// commit the histories nothing else holds any more, or that a shown field
// uses again, are let go, and one idle saved model is dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/focus_state.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

// A field of a node list as the retention tests see it: its path and the
// history of the model it edits.
struct FieldHistory {
  std::string path;
  std::shared_ptr<EditHistory> history;
  bool in_use = true;         // its model's in-use flag
  bool keep_history = false;  // its model's keep-history flag
  // The field as the view built it (what a saved model is made of), and the
  // change its model's text last had, which a deferred undo step names.
  std::shared_ptr<const EditBinding> binding;
  std::shared_ptr<const EditChange> last_change;
  uint32_t node = 0;  // its index in the node list it was read from
};

// Whether a retained handle refers to the record `b` holds: handles are
// compared by the record, never by content.
bool same_record(const std::weak_ptr<EditHistory>& a, const std::shared_ptr<EditHistory>& b);

// True when the retained handle is still worth keeping: its history has a
// holder, no field of `fields` uses it and no saved model holds it.
bool retained_history_orphaned(std::span<const FieldHistory> fields, const SavedEditModels& saved,
                               const std::weak_ptr<EditHistory>& history);

// What `saved_edit_state_idle` looks at besides the saved state itself.
struct EditIdleContext {
  std::span<const FieldHistory> fields;
  std::span<const std::weak_ptr<EditHistory>> retained;
  bool retained_consulted = true;
};

// True when nothing uses the saved state of `path` with that history, so
// that it may be dropped.
bool saved_edit_state_idle(const std::optional<std::string>& keep, const EditIdleContext& context,
                           std::string_view path, const std::shared_ptr<EditHistory>& history);

// The bound fields of the window's live nodes with their models' histories.
std::vector<FieldHistory> field_histories(WindowRuntimeCore& runtime);
// The same for a node list the window does not show yet (a built commit).
std::vector<FieldHistory> field_histories(WindowRuntimeCore& runtime, const NodeList& nodes);

// The fields the window's virtual lists carry for rows they left
// unrealised, in path order.
std::vector<FieldHistory> carried_field_histories(WindowRuntimeCore& runtime);

// Before a built tree replaces the shown one: the history of every field
// of `before` whose model keeps its history, whose place no node of
// `built` takes and that no field of `after` shows by its history goes to
// the window's retained list, unless the list or a field a virtual list
// carries holds it already.
void keep_edit_histories(WindowRuntimeCore& runtime, std::span<const FieldHistory> before,
                         std::span<const FieldHistory> after, const NodeList& built);

// The saved state of a field that left the tree, or none when there is
// nothing worth keeping: a secure field, or one that neither held the
// keyboard nor has undo steps.
std::optional<SavedEditModel> saved_field_state(const FieldHistory& field);

// Gives a fresh model of the saved text (no undo steps, another change than
// the saved one's, the caret at the end as a new model has it) back its
// caret, selection and undo steps; false, the model untouched, otherwise.
bool restore_saved_state(EditModel& model, const SavedEditModel& saved);

// After a commit: fields that entered over a fresh model take back their
// saved state; fields that were shown as the commit began (`before`) and
// left the tree are saved; the retained list is pruned; the idle saved
// model with the smallest path is dropped.
void retain_edit_state(WindowRuntimeCore& runtime, std::span<const FieldHistory> before);

}  // namespace oskel
