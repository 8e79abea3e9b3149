#include "oskel/edit_history.h"

#include <algorithm>

#include "base/secret_string.h"

namespace oskel {

namespace {

// Texts taken at the same change are the same; a deferred text is known
// only by its change.
bool same_text(const EditSnapshot& a, const EditSnapshot& b) {
  if (a.change && a.change == b.change) return true;
  if (!a.text || !b.text) return false;
  return a.text == b.text || *a.text == *b.text;
}

// A text written straight into the model, not through the edit functions,
// leaves no change record; its length still tells most such writes.
bool same_text(const EditSnapshot& snapshot, const EditModel& model) {
  if (snapshot.text) return *snapshot.text == model.text;
  return snapshot.change && snapshot.change == model.last_change &&
         snapshot.text_size == model.text.size();
}

bool same_marks(const std::vector<EditMark>& a, const std::vector<EditMark>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].start != b[i].start || a[i].end != b[i].end || a[i].kind != b[i].kind) return false;
    bool has_string = a[i].kind == MarkKind::link || a[i].kind == MarkKind::pill;
    if (has_string && a[i].text != b[i].text) return false;
  }
  return true;
}

bool same_lines(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    LineKind kind = line_entry_kind(a[i]);
    if (kind != line_entry_kind(b[i])) return false;
    bool list = kind == LineKind::bullet || kind == LineKind::numbered;
    if (list && line_entry_level(a[i]) != line_entry_level(b[i])) return false;
  }
  return true;
}

bool same_structure(const EditSnapshot& a, const EditSnapshot& b) {
  return same_marks(a.marks, b.marks) && same_lines(a.line_kinds, b.line_kinds) &&
         a.continued_lines == b.continued_lines;
}

void reset(EditHistory& history) {
  history.undo.clear();
  history.redo.clear();
  history.bytes = 0;
  history.typing = false;
}

uint64_t snapshot_bytes(const EditSnapshot& s) {
  return s.text_size + 48 * s.marks.size() + 2 * s.line_kinds.size() + 4 * s.continued_lines.size();
}

}  // namespace

bool edit_snapshot_same_content(const EditSnapshot& a, const EditSnapshot& b) {
  return same_text(a, b) && same_structure(a, b);
}

uint64_t edit_history_entry_bytes(const EditHistoryEntry& entry) {
  return snapshot_bytes(entry.before) + snapshot_bytes(entry.after);
}

namespace {

EditSnapshot deferred_snapshot(const EditModel& model) {
  EditSnapshot s;
  s.change = model.last_change;
  s.text_size = model.text.size();
  s.marks = model.marks;
  s.line_kinds = model.line_kinds;
  s.continued_lines = model.continued_lines;
  s.anchor = model.anchor;
  s.caret = model.caret;
  return s;
}

// Whether a typing step taken now, with the model as it is, would extend
// the newest step: `edit_history_push`'s test, asked before the change.
bool extends_newest(const EditHistory& history, const EditSnapshot& before, bool typing) {
  if (!typing || !history.typing || before.anchor != before.caret || history.undo.empty() ||
      !history.redo.empty())
    return false;
  const EditSnapshot& last = history.undo.back().after;
  const uint64_t p = before.caret;
  return same_text(last, before) && last.anchor == p && last.caret == p &&
         same_structure(last, before);
}

// The newest step's text after, still deferred, is copied while the model
// holds it: the change about to be made would lose it.
void settle(EditModel& model) {
  if (!model.history || model.history->undo.empty()) return;
  const EditSnapshot& after = model.history->undo.back().after;
  if (after.text) return;
  EditHistory& history = edit_history_mut(model);
  EditSnapshot& newest = history.undo.back().after;
  if (!same_text(newest, model)) {
    // The text changed behind the history's back: its steps no longer fit.
    reset(history);
    return;
  }
  newest.text = std::make_shared<const std::string>(model.text);
}

}  // namespace

std::optional<EditSnapshot> edit_history_before(EditModel& model, bool typing) {
  if (model.secure) return std::nullopt;
  EditSnapshot before = deferred_snapshot(model);
  if (model.history && extends_newest(*model.history, before, typing)) return before;
  // A step this long is never kept (it would pass the byte bound alone).
  if (before.text_size > kEditHistoryMaxBytes) return before;
  settle(model);
  // The text after the newest step is this one: share it.
  if (model.history && !model.history->undo.empty()) {
    const EditSnapshot& after = model.history->undo.back().after;
    if (after.text && same_text(after, before)) {
      before.text = after.text;
      return before;
    }
  }
  before.text = std::make_shared<const std::string>(model.text);
  return before;
}

EditSnapshot edit_history_snapshot(const EditModel& model) {
  EditSnapshot s;
  s.change = model.last_change;
  s.text_size = model.text.size();
  s.text = std::make_shared<const std::string>(model.text);
  s.marks = model.marks;
  s.line_kinds = model.line_kinds;
  s.continued_lines = model.continued_lines;
  s.anchor = model.anchor;
  s.caret = model.caret;
  return s;
}

EditHistory& edit_history_mut(EditModel& model) {
  if (!model.history) {
    model.history = std::make_shared<EditHistory>();
  } else if (model.history.use_count() > 1) {
    // The snapshots' texts stay shared; marks and tables are copied.
    model.history = std::make_shared<EditHistory>(*model.history);
  }
  return *model.history;
}

void edit_history_end_typing(EditModel& model) {
  if (model.history && model.history->typing) edit_history_mut(model).typing = false;
}

std::optional<EditSnapshot> edit_history_begin(EditModel& model, bool typing) {
  if (!typing) edit_history_end_typing(model);
  return edit_history_before(model, typing);
}

void edit_history_push(EditModel& model, std::optional<EditSnapshot> before, bool typing) {
  if (!before || model.secure) return;
  EditSnapshot after = deferred_snapshot(model);
  if (edit_snapshot_same_content(*before, after)) return;
  EditHistory& history = edit_history_mut(model);

  const EditSnapshot* reference = nullptr;
  if (!history.redo.empty())
    reference = &history.redo.back().before;
  else if (!history.undo.empty())
    reference = &history.undo.back().after;
  if (reference && !same_text(*reference, *before)) {
    reset(history);
  } else {
    for (const EditHistoryEntry& entry : history.redo)
      history.bytes -= edit_history_entry_bytes(entry);
    history.redo.clear();
  }

  // Typing that starts where the last typing step ended extends that step.
  if (extends_newest(history, *before, typing)) {
    EditHistoryEntry& newest = history.undo.back();
    history.bytes -= edit_history_entry_bytes(newest);
    newest.after = std::move(after);
    history.bytes += edit_history_entry_bytes(newest);
  } else if (!before->text) {
    // A deferred text that turned out to be needed is lost: start afresh.
    reset(history);
    return;
  } else {
    history.undo.push_back({std::move(*before), std::move(after)});
    history.bytes += edit_history_entry_bytes(history.undo.back());
  }
  history.typing = typing;
  while (history.undo.size() > kEditHistoryMaxEntries || history.bytes > kEditHistoryMaxBytes) {
    if (history.undo.empty()) {
      history.bytes = 0;
      break;
    }
    history.bytes -= edit_history_entry_bytes(history.undo.front());
    history.undo.pop_front();
  }
}

namespace {

// Undo and redo share their shape: `from` gives the step, `to` receives it.
template <class From, class To>
void step(EditModel& model, From EditHistory::*from, To EditHistory::*to, bool undoing) {
  if (model.secure) return;
  edit_history_end_typing(model);
  if (model.composition) {
    edit_discard_composition(model);
    return;
  }
  if (!model.history || (model.history.get()->*from).empty()) return;
  EditHistory& history = edit_history_mut(model);
  auto& source = history.*from;
  EditHistoryEntry entry = std::move(source.back());
  source.pop_back();
  EditSnapshot& expected = undoing ? entry.after : entry.before;
  if (!same_text(expected, model)) {
    reset(history);
    return;
  }
  if (!expected.text) expected.text = std::make_shared<const std::string>(model.text);
  EditSnapshot& target = undoing ? entry.before : entry.after;
  if (!target.text) {
    reset(history);
    return;
  }
  edit_apply_snapshot(model, target);
  target.change = model.last_change;
  (history.*to).push_back(std::move(entry));
}

}  // namespace

void edit_undo(EditModel& model) {
  step(model, &EditHistory::undo, &EditHistory::redo, true);
}

void edit_redo(EditModel& model) {
  step(model, &EditHistory::redo, &EditHistory::undo, false);
}

void edit_apply_snapshot(EditModel& model, const EditSnapshot& snapshot) {
  // Zero every byte of the buffer, then reuse it (or grow it, already zero).
  if (*snapshot.text != model.text)
    edit_record_change(model, 0, model.text.size(), snapshot.text->size());
  kiv::wipe_memory(model.text.data(), model.text.capacity());
  model.text.clear();
  model.text.append(*snapshot.text);
  model.anchor = snapshot.anchor;
  model.caret = snapshot.caret;
  model.marks = snapshot.marks;
  model.line_kinds = snapshot.line_kinds;
  model.continued_lines = snapshot.continued_lines;
  model.typing_marks.reset();
  edit_discard_composition(model);
  edit_normalize(model);
}

void set_edit_text(EditModel& model, std::string text) {
  if (text != model.text) edit_record_change(model, 0, model.text.size(), text.size());
  kiv::wipe_string(model.text);
  std::string().swap(model.text);
  model.text = std::move(text);
  model.anchor = model.caret = model.text.size();
  model.marks.clear();
  model.continued_lines.clear();
  model.typing_marks.reset();
  edit_discard_composition(model);
  model.edited = false;
  model.line_kinds.clear();
  if (!model.secure) {
    model.line_kinds.assign(count_line_feeds(model.text) + 1, line_entry(LineKind::paragraph));
  }
  model.history.reset();
}

EditModel edit_model_clone(const EditModel& model) {
  return model;
}

}  // namespace oskel
