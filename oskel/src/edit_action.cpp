/*
 * Turns one key action into a change of the edit model. edit_apply_action normalizes the model,
 * forces the selection rules of fixed masks, ends the running typing step where needed, and then
 * hands over to one handler per key. Handlers take the distance to move or delete from
 * edit_key_reach and leave the text changes to the splice, mark and move functions. The layout is
 * optional and matters only for vertical moves and visual line ends. Submit, escape and copied
 * text go back to the caller in the EditOutcome.
 */
#include "oskel/edit_action.h"

#include "edit_replace.h"

#include <algorithm>

#include "base/secret_string.h"
#include "oskel/edit_history.h"
#include "oskel/edit_marks.h"
#include "oskel/edit_moves.h"
#include "oskel/edit_splice.h"

namespace oskel {

// Gives a mark only for an unshifted command without Alt in a rich model that is not secure. Other
// characters give no value, which lets the command handler ignore them.
std::optional<MarkKind> edit_command_mark_kind(const EditModel& model, const EditAction& action) {
  if (action.key != EditKey::command || action.shift || action.alt || !model.rich || model.secure)
    return std::nullopt;
  MarkKind kind;
  switch (action.character) {
    case U'b':
      kind = MarkKind::strong;
      break;
    case U'i':
      kind = MarkKind::em;
      break;
    case U'u':
      kind = MarkKind::underline;
      break;
    default:
      return std::nullopt;
  }
  // The allowed marks are a bit set indexed by the enum value of the kind. Without a set, no mark
  // is refused.
  if (model.allowed_marks && (*model.allowed_marks & (1u << static_cast<unsigned>(kind))) == 0)
    return std::nullopt;
  return kind;
}

// Command and Control count as the same modifier, and Alt acts like them for horizontal moves and
// deletions. For example, Alt+Backspace reaches a word and Ctrl+Shift+Backspace a line, while
// Shift alone does not change the reach.
EditReach edit_key_reach(const EditAction& a) {
  const bool ctrl = a.command || a.control;
  switch (a.key) {
    case EditKey::left:
    case EditKey::right:
      return ctrl || a.alt ? EditReach::word : EditReach::character;
    case EditKey::home:
    case EditKey::end:
      return ctrl ? EditReach::text : EditReach::line;
    case EditKey::up:
    case EditKey::down:
      return ctrl ? EditReach::paragraph : EditReach::line;
    case EditKey::backspace:
    case EditKey::delete_forward:
      // This test has to precede the word case, which would also match when Control is held.
      if (ctrl && a.shift) return EditReach::line;
      return ctrl || a.alt ? EditReach::word : EditReach::character;
    default:
      return EditReach::none;
  }
}

// True when a collapsed caret stands at the very end of the text and the last line is a quote or
// code. Down and Right then have nowhere to go, so they use this to leave the block by adding a
// paragraph.
bool edit_can_append_paragraph(const EditModel& model) {
  if (model.secure || model.line_mode_kind() == EditLineMode::single_line || model.composition ||
      model.line_kinds.empty())
    return false;
  uint64_t end = model.text.size();
  if (model.anchor != end || model.caret != end) return false;
  LineKind last = line_entry_kind(model.line_kinds.back());
  return last == LineKind::quote || last == LineKind::code;
}

}  // namespace oskel

namespace oskel {

namespace {

EditOutcome submit_outcome() {
  EditOutcome outcome;
  outcome.submit = true;
  return outcome;
}

bool no_modifiers(const EditAction& a) {
  return !a.shift && !a.command && !a.alt && !a.control && !a.super;
}

void delete_range(EditModel& model, uint64_t start, uint64_t end) {
  edit_replace_range(model, start, end, "", false);
}

void delete_selection(EditModel& model) {
  edit_replace_selection(model, "");
}

LineKind kind_of_line(const EditModel& model, uint64_t line) {
  // A line beyond the table reads as a paragraph, so callers need no range check of their own.
  return line < model.line_kinds.size() ? line_entry_kind(model.line_kinds[line])
                                        : LineKind::paragraph;
}

uint8_t level_of_line(const EditModel& model, uint64_t line) {
  return line < model.line_kinds.size() ? line_entry_level(model.line_kinds[line]) : 0;
}

bool is_list(LineKind kind) {
  return kind == LineKind::bullet || kind == LineKind::numbered;
}

// Plain Enter submits from a paragraph and otherwise continues the block, except on an empty line,
// where it can end the block. Shift or Alt breaks the line whatever its kind, so a paragraph can
// still be split.
EditOutcome enter_in_block(EditModel& model, const EditAction& action) {
  auto [lo, hi] = selection_byte_range(model);
  uint64_t line = edit_line_of_offset(model, lo);
  LineKind kind = kind_of_line(model, line);
  uint8_t level = level_of_line(model, line);
  auto [start, end] = edit_line_range(model, line);
  // An empty line means no selection and no bytes between the line's start and end, so a selection
  // that starts on an empty line does not count.
  bool empty = lo == hi && start >= end;
  if (action.shift && model.rich) {
    edit_insert_line_break(model, kind, level, true);
  } else if (action.shift || action.alt) {
    edit_insert_line_break(model, kind, level, false);
  } else if (kind == LineKind::paragraph) {
    return submit_outcome();
  } else if (is_list(kind) || kind == LineKind::quote) {
    if (empty)
      edit_set_lines_kind(model, LineKind::paragraph, 0);
    else
      edit_insert_line_break(model, kind, level, false);
  } else {  // code
    // An empty code line ends the block only if no code line follows. In the middle of a block,
    // Enter adds another code line rather than splitting the block in two.
    bool last_of_block =
        line + 1 >= model.line_kinds.size() || kind_of_line(model, line + 1) != LineKind::code;
    if (empty && last_of_block)
      edit_set_lines_kind(model, LineKind::paragraph, 0);
    else
      edit_insert_line_break(model, kind, level, false);
  }
  return {};
}

EditOutcome enter(EditModel& model, const EditAction& action) {
  // During composition Enter does nothing, not even submit. This test must stay ahead of the
  // single-line one.
  if (model.composition) return {};
  if (model.line_mode_kind() == EditLineMode::single_line) return submit_outcome();
  if (model.secure) {
    // Secure text takes a bare line feed and skips the block rules. It does so only in multi_line
    // mode without Command or Control; otherwise Enter submits.
    if (model.line_mode_kind() != EditLineMode::multi_line || action.command || action.control)
      return submit_outcome();
    edit_replace_selection(model, "\n");
    return {};
  }
  return enter_in_block(model, action);
}

void backspace(EditModel& model, const EditAction& action) {
  auto [lo, hi] = selection_byte_range(model);
  // A fixed mask that holds text and has not been edited takes the selection path even when the
  // caret is collapsed, so no single character is removed from it.
  if (lo != hi || (model.fixed_mask() && !model.text.empty() && !model.edited)) {
    delete_selection(model);
    return;
  }
  const EditReach reach = edit_key_reach(action);
  if (reach == EditReach::line) {
    if (lo == 0) return;
    // Masked text is deleted back to its beginning, without looking at where its lines break.
    delete_range(model, model.masked() ? 0 : edit_logical_line_boundary(model, false), lo);
    return;
  }
  uint64_t line = edit_line_of_offset(model, lo);
  uint64_t start = edit_line_range(model, line).first;
  LineKind kind = kind_of_line(model, line);
  bool continued = std::find(model.continued_lines.begin(), model.continued_lines.end(), line) !=
                   model.continued_lines.end();
  // At the start of a block line Backspace changes the line before it removes any text. A bullet
  // at level 2 goes to level 1, then 0, then to a paragraph, and only the next press joins it to
  // the line above. Continued lines and word deletions skip this.
  if (lo == start && reach != EditReach::word && !continued && kind != LineKind::paragraph &&
      !model.secure) {
    uint8_t level = level_of_line(model, line);
    if (is_list(kind)) {
      if (level > 0)
        edit_set_lines_kind(model, kind, static_cast<uint8_t>(level - 1));
      else
        edit_set_lines_kind(model, LineKind::paragraph, 0);
      return;
    }
    // A quote or code line becomes a paragraph only if it opens the text or is empty. Otherwise
    // control falls through and the preceding line feed is deleted, which joins the two lines.
    if (lo == 0 || edit_line_range(model, line).second == start) {
      edit_set_lines_kind(model, LineKind::paragraph, 0);
      return;
    }
  }
  if (lo == 0) return;
  // Stepping by grapheme removes a whole visible character, such as a letter with its combining
  // accents, rather than one code point.
  uint64_t from = reach == EditReach::word ? edit_prev_word_start(model, lo)
                                           : prev_grapheme_boundary(model.text, lo);
  delete_range(model, from, lo);
}

void forward_delete(EditModel& model, const EditAction& action) {
  auto [lo, hi] = selection_byte_range(model);
  if (lo != hi || (model.fixed_mask() && !model.text.empty() && !model.edited)) {
    delete_selection(model);
    return;
  }
  if (lo >= model.text.size()) return;
  const EditReach reach = edit_key_reach(action);
  uint64_t to = 0;
  if (reach == EditReach::line)
    to = model.masked() ? model.text.size() : edit_logical_line_boundary(model, true);
  else if (reach == EditReach::word)
    to = edit_next_word_end(model, lo);
  else
    to = next_grapheme_boundary(model.text, lo);
  // A target that is not past the caret leaves the text untouched.
  if (to > lo) delete_range(model, lo, to);
}

// The start of the paragraph holding `at`, or of the one before when `at`
// already starts it; the end of the paragraph, or of the next one when `at`
// already ends it.
uint64_t paragraph_target(const std::string& text, uint64_t at, bool down) {
  // In "ab\ncd\nef", going down from 1 gives 2, and from 2, already a paragraph end, gives 5.
  // Going up from 4 gives 3, and from 3 gives 0.
  if (down) {
    size_t end = text.find('\n', at);
    if (end == at) end = text.find('\n', at + 1);
    return end == std::string::npos ? text.size() : end;
  }
  const auto start_of = [&](uint64_t p) -> uint64_t {
    // Without this guard p - 1 would wrap round at 0 and rfind would search the whole text.
    if (p == 0) return 0;
    const size_t nl = text.rfind('\n', p - 1);
    return nl == std::string::npos ? 0 : nl + 1;
  };
  const uint64_t start = start_of(at);
  return start == at && at > 0 ? start_of(at - 1) : start;
}

void vertical(EditModel& model, const EditAction& action, const EditLayout* layout, bool down) {
  if (down && no_modifiers(action) && edit_can_append_paragraph(model)) {
    edit_append_paragraph(model);
    return;
  }
  uint64_t length = model.text.size();
  uint64_t edge = down ? length : 0;
  uint64_t target = edge;
  // Masked text skips both branches and keeps the edge as its target, so its line structure does
  // not show through caret moves.
  if (edit_key_reach(action) == EditReach::paragraph) {
    if (!model.masked()) target = paragraph_target(model.text, model.caret, down);
  } else if (!model.masked() && layout) {
    auto moved = layout->vertical_move(edit_offset_to_display(model, model.caret), down);
    if (!moved) {
      target = length;
    } else {
      uint64_t p = edit_offset_from_display(model, *moved);
      // A move that lands on the caret's own offset found no further line, so the caret goes to
      // the edge of the text instead.
      target = p == model.caret ? edge : std::min(p, length);
    }
  }
  if (action.shift) {
    // The anchor stays where it is, which extends the selection. The target is first pulled back
    // to a character boundary so the caret cannot split a UTF-8 sequence, and then the selection
    // is fitted to pills.
    model.caret = char_boundary_at_or_before(model.text, target);
    edit_snap_selection_to_pills(model);
    model.typing_marks.reset();
  } else {
    edit_collapse_to(model, target);
  }
}

void tab(EditModel& model, const EditAction& action) {
  if (action.command || action.alt || action.control || model.secure ||
      model.line_mode_kind() == EditLineMode::single_line)
    return;
  uint64_t first = edit_selected_lines(model).first;
  // The first selected line decides what Tab does: a code line has the selection replaced by a tab
  // character, others go to the list indent. Shift outdents whatever the kind.
  if (action.shift)
    edit_outdent_lists(model);
  else if (kind_of_line(model, first) == LineKind::code) {
    auto [lo, hi] = selection_byte_range(model);
    edit_replace_range(model, lo, hi, "\t", true);
  } else
    edit_indent_lists(model);
}

EditOutcome command(EditModel& model, const EditAction& action) {
  EditOutcome outcome;
  switch (action.character) {
    case U'a':
      model.anchor = 0;
      model.caret = model.text.size();
      model.typing_marks.reset();
      break;
    case U'c':
    case U'x':
      // Secure text is neither copied nor cut, and the outcome then carries no copied text.
      if (model.secure) break;
      // The copy has to be taken before a cut deletes the selection.
      outcome.copied = std::string(edit_selected_text(model));
      if (action.character == U'x') delete_selection(model);
      break;
    case U'z':
      if (action.shift)
        edit_redo(model);
      else
        edit_undo(model);
      break;
    default:
      if (auto kind = edit_command_mark_kind(model, action))
        edit_toggle_mark(model, MarkSpec{*kind, {}});
      break;
  }
  return outcome;
}

void insert(EditModel& model, const EditAction& action) {
  if (!text_has_insertable_char(action.text, model.secure, model.line_mode_kind())) return;
  std::string filtered =
      edit_filter_inserted_text(action.text, model.secure, model.line_mode_kind());
  if (!filtered.empty()) {
    // The action normalized the model before it came here.
    auto [lo, hi] = selection_byte_range(model);
    // The last argument is true only for text without a line break, in step with
    // edit_apply_action, which ends the typing run for text that has one.
    edit_replace_normalized_range(model, lo, hi, filtered, !text_has_line_break(filtered));
  }
  // The filtered copy may hold secret text, so it is overwritten before its memory is released.
  kiv::wipe_string(filtered);
}

bool is_caret_key(EditKey key) {
  switch (key) {
    case EditKey::left:
    case EditKey::right:
    case EditKey::up:
    case EditKey::down:
    case EditKey::home:
    case EditKey::end:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint64_t edit_line_boundary(const EditModel& model, const EditLayout* layout, bool to_end) {
  // Masked text counts as one line. Without a layout the logical line is used; with one, the
  // visual line is looked up in display offsets and mapped back to model offsets.
  if (model.masked()) return to_end ? model.text.size() : 0;
  if (!layout) return edit_logical_line_boundary(model, to_end);
  auto [start, end] = layout->visual_line(edit_offset_to_display(model, model.caret));
  return edit_offset_from_display(model, to_end ? end : start);
}

EditOutcome edit_apply_action(EditModel& model, const EditAction& action,
                              const EditLayout* layout) {
  if (action.key == EditKey::none) return {};
  // Handlers rely on this: insert calls a replace function that expects a normalized model.
  edit_normalize(model);
  if (model.fixed_mask()) {
    // In a fixed mask the selection is either empty at the end or the whole text. The collapsed
    // state must be read before the caret moves, or the comparison would use the new caret.
    bool collapsed = model.anchor == model.caret;
    model.caret = model.text.size();
    model.anchor = collapsed ? model.caret : 0;
    if (is_caret_key(action.key)) {
      // A caret key with Shift selects the whole mask and without it collapses to the end, so a
      // position inside the mask cannot be reached.
      model.anchor = action.shift ? 0 : model.caret;
      return {};
    }
  }
  bool is_insert = action.key == EditKey::insert;
  // Control with a character is a shortcut, not text. Control together with Alt passes, since some
  // keyboard layouts report AltGr that way.
  if (is_insert && (action.command || action.control) && !action.alt) return {};
  // Any other key, or a line break, closes the typing step, so that later typing starts a new undo
  // step.
  if (!is_insert || text_has_line_break(action.text)) edit_history_end_typing(model);

  switch (action.key) {
    case EditKey::insert:
      insert(model, action);
      break;
    case EditKey::enter:
      return enter(model, action);
    case EditKey::backspace:
      backspace(model, action);
      break;
    case EditKey::delete_forward:
      forward_delete(model, action);
      break;
    case EditKey::left:
    case EditKey::right: {
      bool right = action.key == EditKey::right;
      if (right && no_modifiers(action) && edit_can_append_paragraph(model)) {
        edit_append_paragraph(model);
        break;
      }
      uint64_t target = edit_key_reach(action) == EditReach::word
                            ? (right ? edit_next_word_end(model, model.caret)
                                     : edit_prev_word_start(model, model.caret))
                        : right ? next_grapheme_boundary(model.text, model.caret)
                                : prev_grapheme_boundary(model.text, model.caret);
      edit_move_caret(model, target, action.shift);
      break;
    }
    case EditKey::up:
    case EditKey::down:
      vertical(model, action, layout, action.key == EditKey::down);
      break;
    case EditKey::home:
    case EditKey::end: {
      const bool to_end = action.key == EditKey::end;
      const uint64_t target = edit_key_reach(action) == EditReach::text
                                  ? (to_end ? model.text.size() : 0)
                                  : edit_line_boundary(model, layout, to_end);
      edit_set_caret(model, target, action.shift);
      break;
    }
    case EditKey::escape: {
      EditOutcome outcome;
      // While text is being composed, Escape is not reported to the caller.
      outcome.escape = !model.composition;
      return outcome;
    }
    case EditKey::tab:
      tab(model, action);
      break;
    case EditKey::command:
      return command(model, action);
    default:
      break;
  }
  return {};
}

}  // namespace oskel
