// Active marks, inherited marks, and the formatting commands of the edit
// model.

#include "oskel/edit_marks.h"

#include <algorithm>
#include <span>

#include "oskel/edit_history.h"

namespace oskel {

namespace {

// Link and pill are the kinds whose text is part of what they are; mark_spec_same and
// edit_toggle_mark ignore the text of the others.
bool has_string(MarkKind kind) {
  return kind == MarkKind::link || kind == MarkKind::pill;
}

// No mask means no limit. Otherwise bit n stands for the kind with enum value n, so renumbering
// MarkKind changes what a mask admits.
bool allowed(const EditModel& model, MarkKind kind) {
  return !model.allowed_marks || (*model.allowed_marks & (1u << static_cast<unsigned>(kind)));
}

bool on_code_line(const EditModel& model, uint64_t p) {
  // The line kinds can be out of step with the text until edit_normalize has run, hence the bounds
  // check; a line without an entry counts as not code.
  uint64_t line = edit_line_of_offset(model, p);
  return line < model.line_kinds.size() &&
         line_entry_kind(model.line_kinds[line]) == LineKind::code;
}

// Typing marks hold for one exact selection. Moving the caret or the anchor makes them stale
// without anyone having to clear them.
bool typing_marks_current(const EditModel& model) {
  return model.typing_marks && model.typing_marks->anchor == model.anchor &&
         model.typing_marks->caret == model.caret;
}

void set_typing_marks(EditModel& model, std::vector<MarkSpec> specs) {
  model.typing_marks = TypingMarks{model.anchor, model.caret, std::move(specs)};
}

void push_unique(std::vector<MarkSpec>& specs, MarkSpec spec) {
  for (const MarkSpec& s : specs)
    if (mark_spec_same(s, spec)) return;
  specs.push_back(std::move(spec));
}

}  // namespace

bool mark_spec_same(const MarkSpec& a, const MarkSpec& b) {
  return a.kind == b.kind && (!has_string(a.kind) || a.text == b.text);
}

MarkSpec mark_spec_of(const EditMark& mark) {
  return MarkSpec{mark.kind, mark.text};
}

// Looks at the character before p: bold over 2..5 goes on at p = 5 but not at p = 2. At the start
// of the text or of a line there is nothing to inherit.
std::vector<MarkSpec> edit_marks_for_insert(const EditModel& model, uint64_t p) {
  std::vector<MarkSpec> specs;
  if (model.marks.empty() || on_code_line(model, p)) return specs;
  if (p == 0 || p > model.text.size() || model.text[p - 1] == '\n') return specs;
  bool seen[7] = {};
  for (const EditMark& mark : model.marks) {
    auto k = static_cast<unsigned>(mark.kind);
    // Pills do not grow when text is typed at their end. For other kinds the first mark found
    // wins, so the result holds at most one spec per kind.
    if (mark.kind == MarkKind::pill || k >= 7 || seen[k]) continue;
    if (mark.start < p && p <= mark.end) {
      seen[k] = true;
      specs.push_back(mark_spec_of(mark));
    }
  }
  return specs;
}

std::vector<MarkSpec> edit_active_marks(const EditModel& model) {
  auto [lo, hi] = selection_byte_range(model);
  if (lo == hi) {
    if (on_code_line(model, lo)) return {};
    // An empty list is an answer too: it says that the marks of the character before are not
    // inherited here.
    if (typing_marks_current(model)) return model.typing_marks->specs;
    return edit_marks_for_insert(model, lo);
  }
  std::vector<MarkSpec> specs;
  // A single mark has to cover the whole selection: with bold on 0..4, a selection of 2..6 is not
  // bold. This leans on edit_normalize_marks joining marks that touch.
  for (const EditMark& mark : model.marks)
    if (mark.start <= lo && hi <= mark.end) push_unique(specs, mark_spec_of(mark));
  return specs;
}

std::pair<uint64_t, uint64_t> edit_selected_lines(const EditModel& model) {
  auto [lo, hi] = selection_byte_range(model);
  uint64_t first = edit_line_of_offset(model, lo);
  uint64_t last = edit_line_of_offset(model, hi);
  if (hi > lo && model.text[hi - 1] == '\n') last = edit_line_of_offset(model, hi - 1);
  return {first, std::max(first, last)};
}

void edit_toggle_mark(EditModel& model, const MarkSpec& spec) {
  if (model.secure || !allowed(model, spec.kind)) return;
  // Normalizing can move the selection to character boundaries and pill edges, so the range is
  // read after it.
  edit_normalize(model);
  auto [lo, hi] = selection_byte_range(model);
  if (lo == hi) {
    if (spec.kind == MarkKind::pill || on_code_line(model, lo)) return;
    // Starting from the marks in force means that switching bold off keeps an inherited italic.
    std::vector<MarkSpec> specs = edit_active_marks(model);
    auto present = std::find_if(specs.begin(), specs.end(),
                                [&](const MarkSpec& s) { return s.kind == spec.kind; });
    // A link with a different, non-empty text replaces the one present; otherwise a kind that is
    // present is switched off.
    if (present == specs.end()) {
      specs.push_back(spec);
    } else if (spec.kind != MarkKind::link || present->text == spec.text || spec.text.empty()) {
      specs.erase(present);
    } else {
      *present = spec;
    }
    set_typing_marks(model, std::move(specs));
    return;
  }
  // An empty link text matches whatever link covers the selection, so a caller can unlink without
  // knowing the link's text.
  bool covered = std::any_of(model.marks.begin(), model.marks.end(), [&](const EditMark& m) {
    if (m.kind != spec.kind || m.start > lo || hi > m.end) return false;
    if (spec.kind == MarkKind::link && spec.text.empty()) return true;
    return !has_string(spec.kind) || m.text == spec.text;
  });
  if (covered)
    edit_remove_mark(model, spec);
  else
    edit_add_mark(model, spec);
}

void edit_remove_mark(EditModel& model, const MarkSpec& spec) {
  if (model.secure) return;
  edit_normalize(model);
  auto [lo, hi] = selection_byte_range(model);
  if (lo == hi) {
    std::vector<MarkSpec> specs = edit_active_marks(model);
    std::erase_if(specs, [&](const MarkSpec& s) { return s.kind == spec.kind; });
    set_typing_marks(model, std::move(specs));
    return;
  }
  // The state for undo is taken before the loop moves marks out of the model; taken later it would
  // hold emptied marks.
  auto before = edit_history_begin(model, false);
  std::vector<EditMark> rebuilt;
  for (EditMark& mark : model.marks) {
    if (mark.kind != spec.kind || mark.end <= lo || mark.start >= hi) {
      rebuilt.push_back(std::move(mark));
      continue;
    }
    // A pill is not split. Touching part of it drops the whole mark, while its text stays.
    if (mark.kind == MarkKind::pill) continue;
    // What sticks out on either side is kept: removing 3..6 from 0..10 leaves 0..3 and 6..10.
    if (mark.start < lo) rebuilt.push_back(EditMark{mark.kind, mark.text, mark.start, lo});
    if (hi < mark.end) rebuilt.push_back(EditMark{mark.kind, mark.text, hi, mark.end});
  }
  model.marks = std::move(rebuilt);
  model.typing_marks.reset();
  edit_normalize_marks(model);
  edit_history_push(model, std::move(before), false);
}

void edit_add_mark(EditModel& model, const MarkSpec& spec) {
  if (model.secure || !allowed(model, spec.kind)) return;
  edit_normalize(model);
  auto [lo, hi] = selection_byte_range(model);
  if (lo < hi) {
    auto before = edit_history_begin(model, false);
    // Normalizing keeps the pill that starts first, so an older pill at 3..6 would push out a new
    // one at 5..8 if it were still listed.
    if (spec.kind == MarkKind::pill)
      std::erase_if(model.marks, [&](const EditMark& m) {
        return m.kind == MarkKind::pill && m.start < hi && lo < m.end;
      });
    // The new mark goes at the end because resolve_links lets the later link in the list win where
    // two overlap.
    model.marks.push_back(EditMark{spec.kind, spec.text, lo, hi});
    model.typing_marks.reset();
    edit_normalize_marks(model);
    edit_history_push(model, std::move(before), false);
    return;
  }
  if (spec.kind == MarkKind::pill || on_code_line(model, lo)) return;
  std::vector<MarkSpec> specs = edit_active_marks(model);
  auto same = std::find_if(specs.begin(), specs.end(),
                           [&](const MarkSpec& s) { return s.kind == spec.kind; });
  if (same == specs.end())
    specs.push_back(spec);
  else
    *same = spec;
  set_typing_marks(model, std::move(specs));
}

void edit_set_lines_kind(EditModel& model, LineKind kind, uint8_t level) {
  if (model.secure || model.line_mode == static_cast<uint8_t>(EditLineMode::single_line)) return;
  if (model.allowed_line_kinds &&
      (*model.allowed_line_kinds & (1u << static_cast<unsigned>(kind))) == 0)
    return;
  // List levels run from 0 to 3; other kinds keep the level they are given.
  if ((kind == LineKind::bullet || kind == LineKind::numbered) && level > 3) level = 3;
  edit_normalize(model);
  auto before = edit_history_begin(model, false);
  auto [first, last] = edit_selected_lines(model);
  for (uint64_t line = first; line <= last && line < model.line_kinds.size(); ++line)
    model.line_kinds[line] = line_entry(kind, level);
  if (kind == LineKind::code) model.typing_marks.reset();
  // Lines that have just become code lose their marks here, since normalizing cuts marks around
  // code.
  edit_normalize_marks(model);
  edit_history_push(model, std::move(before), false);
}

namespace {

bool is_list(uint16_t entry) {
  LineKind kind = line_entry_kind(entry);
  return kind == LineKind::bullet || kind == LineKind::numbered;
}

void shift_list_levels(EditModel& model, int delta) {
  if (model.secure || model.line_mode == static_cast<uint8_t>(EditLineMode::single_line)) return;
  auto [first, last] = edit_selected_lines(model);
  auto lines = std::span(model.line_kinds);
  last = std::min<uint64_t>(last, lines.empty() ? 0 : lines.size() - 1);
  // Tested before the history is touched, so a selection without a list line adds no undo step.
  if (lines.empty() || first > last ||
      std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(first),
                   lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, is_list))
    return;
  edit_normalize(model);
  auto before = edit_history_begin(model, false);
  // Goes through model.line_kinds and not the span above, which may dangle once edit_normalize has
  // resized the vector.
  for (uint64_t line = first; line <= last && line < model.line_kinds.size(); ++line) {
    uint16_t entry = model.line_kinds[line];
    if (!is_list(entry)) continue;
    // Indenting an item at level 3 leaves it at 3, and outdenting one at level 0 leaves it at 0.
    int level = std::clamp(line_entry_level(entry) + delta, 0, 3);
    model.line_kinds[line] = line_entry(line_entry_kind(entry), static_cast<uint8_t>(level));
  }
  edit_history_push(model, std::move(before), false);
}

}  // namespace

void edit_indent_lists(EditModel& model) {
  shift_list_levels(model, 1);
}

void edit_outdent_lists(EditModel& model) {
  shift_list_levels(model, -1);
}

}  // namespace oskel
