#pragma once
// Undo and redo of an edit model: whole-content snapshots, typing grouped
// into one step, bounded by a step count and a byte weight. Copies of a
// model share one history until one of them records (copy on write). A
// history that no longer matches the model's text empties itself rather
// than restore a wrong state; secure fields record nothing.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oskel/edit_model.h"

namespace oskel {

struct EditSnapshot {
  // None while the model's text is still this one (the model's change is
  // `change`): typing keeps extending one step without copying the text.
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const EditChange> change;  // the model's when taken
  uint64_t text_size = 0;
  std::vector<EditMark> marks;
  std::vector<uint16_t> line_kinds;
  std::vector<uint32_t> continued_lines;
  uint64_t anchor = 0, caret = 0;
};

// Same text, marks, line kinds (levels only for list items) and continued
// lines; the selection is not compared.
bool edit_snapshot_same_content(const EditSnapshot& a, const EditSnapshot& b);

struct EditHistoryEntry {
  EditSnapshot before, after;
};

struct EditHistory {
  std::deque<EditHistoryEntry> undo;   // oldest first
  std::vector<EditHistoryEntry> redo;  // next to redo last
  uint64_t bytes = 0;
  bool typing = false;
};

constexpr std::size_t kEditHistoryMaxEntries = 128;
constexpr uint64_t kEditHistoryMaxBytes = 1048576;

uint64_t edit_history_entry_bytes(const EditHistoryEntry& entry);

EditSnapshot edit_history_snapshot(const EditModel& model);
// Write access: a history shared with another model is copied first.
EditHistory& edit_history_mut(EditModel& model);
// Closes a running typing group (only touches the history when one is open).
void edit_history_end_typing(EditModel& model);
// Records the change from `before` to the model's current content.
void edit_history_push(EditModel& model, std::optional<EditSnapshot> before, bool typing);
// The calling order of every recorded change: end a typing group unless the
// change is typing, then the snapshot (none for a secure field).
std::optional<EditSnapshot> edit_history_begin(EditModel& model, bool typing);
// The state before a change, for `edit_history_push`; a typing key that
// extends the newest step defers its text, as that step keeps its own.
std::optional<EditSnapshot> edit_history_before(EditModel& model, bool typing);
void edit_undo(EditModel& model);
void edit_redo(EditModel& model);

// Puts a snapshot back: the old text bytes are zeroed to the buffer's full
// capacity first, typing marks and the composition are dropped, and the
// model is normalised. The history is not touched.
void edit_apply_snapshot(EditModel& model, const EditSnapshot& snapshot);

// Replaces the whole text (the old buffer wiped), one paragraph per line (no
// lines in a secure field), the caret at the end, and a fresh history.
void set_edit_text(EditModel& model, std::string text);

// A copy that shares the history until one of the two records a step.
EditModel edit_model_clone(const EditModel& model);

}  // namespace oskel
