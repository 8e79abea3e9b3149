/*
 * Checks how edits turn into undo steps, which edits make none, and what undo and redo restore. A
 * step holds the state before and after a change; the history keeps an undo list, a redo list and
 * their total weight in bytes, bounded by a step count and a byte limit. The model holds the
 * history by pointer, and it may be null until something is recorded. Most tests count steps
 * through undo_steps after driving the model with the `typed` and `key` actions or with direct
 * replacements.
 */
#include "oskel/edit_history.h"

#include <gtest/gtest.h>

#include "oskel/edit_action.h"
#include "oskel/edit_marks.h"
#include "oskel/edit_splice.h"

namespace oskel {
namespace {

EditAction typed(std::string text) {
  EditAction action;
  action.key = EditKey::insert;
  action.text = std::move(text);
  return action;
}

EditAction key(EditKey k) {
  EditAction action;
  action.key = k;
  return action;
}

// A null history counts as zero steps, so tests can ask this of a model that has recorded nothing.
std::size_t undo_steps(const EditModel& model) {
  return model.history ? model.history->undo.size() : 0;
}

TEST(EditHistory, TypingGroupsAndBreaks) {
  EditModel model = edit_model_from_str("");
  for (const char* c : {"a", "b", "c"}) edit_apply_action(model, typed(c), nullptr);
  EXPECT_EQ(undo_steps(model), 1u);
  edit_undo(model);
  EXPECT_EQ(model.text, "");
  edit_redo(model);
  EXPECT_EQ(model.text, "abc");

  // A letter, Backspace, a letter: three steps.
  EditModel other = edit_model_from_str("");
  edit_apply_action(other, typed("a"), nullptr);
  edit_apply_action(other, key(EditKey::backspace), nullptr);
  edit_apply_action(other, typed("b"), nullptr);
  EXPECT_EQ(undo_steps(other), 3u);

  // Typing with the caret placed elsewhere starts a new step.
  EditModel moved = edit_model_from_str("");
  edit_apply_action(moved, typed("a"), nullptr);
  edit_apply_action(moved, typed("b"), nullptr);
  edit_set_selection(moved, 0, 0);
  edit_apply_action(moved, typed("c"), nullptr);
  EXPECT_EQ(moved.text, "cab");
  EXPECT_EQ(undo_steps(moved), 2u);
}

TEST(EditHistory, Limits) {
  EditModel model = edit_model_from_str("");
  // One change more than the 128 steps kept. Change 0 went from "" to "0" and is the one dropped,
  // so the oldest step left is change 1, whose earlier text is "0".
  for (int i = 0; i < 129; ++i) {
    edit_set_selection(model, 0, model.text.size());
    edit_replace_selection(model, std::to_string(i));
  }
  ASSERT_EQ(undo_steps(model), 128u);
  EXPECT_EQ(*model.history->undo.front().before.text, "0");

  // Before and after together weigh over 1,200,000 bytes, more than the whole limit, so even a
  // lone step is not kept and its weight is not left in `bytes`.
  EditModel big = edit_model_from_str(std::string(600000, 'a'));
  edit_set_selection(big, 0, big.text.size());
  edit_replace_selection(big, std::string(600000, 'b'));
  EXPECT_EQ(undo_steps(big), 0u);
  EXPECT_EQ(big.history->bytes, 0u);

  // Exactly one mebibyte still fits.
  EditModel edge = edit_model_from_str(std::string(524286, 'a'));
  edit_set_selection(edge, 0, 0);
  edit_replace_selection(edge, "b");
  // before 524286 + 2 line bytes, after 524287 + 2: 1048577 > limit.
  EXPECT_EQ(undo_steps(edge), 0u);
  // One byte less of text on each side: 524285 + 2 before and 524286 + 2 after make 1048575, just
  // under the limit of 1048576. The 2 is the single 16-bit line kind.
  EditModel fits = edit_model_from_str(std::string(524285, 'a'));
  edit_set_selection(fits, 0, 0);
  edit_replace_selection(fits, "b");
  EXPECT_EQ(undo_steps(fits), 1u);
  EXPECT_EQ(fits.history->bytes, 1048575u);
}

TEST(EditHistory, SecureFieldsRecordNothing) {
  EditModel model = edit_model_from_str("");
  edit_set_secure(model, true);
  edit_apply_action(model, typed("pw"), nullptr);
  EXPECT_EQ(model.text, "pw");
  edit_undo(model);
  EXPECT_EQ(model.text, "pw");
  EXPECT_EQ(undo_steps(model), 0u);
}

// Undo shortens the text in place, so the removed tail would stay in the buffer past the new
// length unless it is overwritten with zeros.
TEST(EditHistory, UndoRestoreZeroesThePastLength) {
  EditModel model = edit_model_from_str("short");
  edit_replace_range(model, 5, 5, " and a much longer tail of text", false);
  std::size_t capacity = model.text.capacity();
  edit_undo(model);
  ASSERT_EQ(model.text, "short");
  // If undo had moved the text to another buffer, the loop below would say nothing about the old
  // bytes, so a changed capacity ends the test here.
  ASSERT_EQ(model.text.capacity(), capacity);
  const char* bytes = model.text.data();
  for (std::size_t i = model.text.size(); i < capacity; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(EditHistory, ARestoredSnapshotIsRepairedAndLeavesNoTypingState) {
  struct Case {
    const char* name;
    std::string text;
    uint64_t anchor, caret;
    uint64_t want_anchor, want_caret;
  };
  const std::string long_text(300, 'x');
  // Offsets past the end come back to the text's length: 4 to 0 in the empty text, 99 to 5 in
  // "hello". In "h\xc3\xa9llo" the accented letter takes bytes 1 and 2, so offset 2 splits it and
  // moves back to 1.
  const Case cases[] = {
      {"empty text", "", 4, 4, 0, 0},
      {"caret past the end", "hello", 1, 99, 1, 5},
      {"caret inside a character", "h\xc3\xa9llo", 2, 2, 1, 1},
      {"longer than the buffer", long_text, 0, 300, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditModel model = edit_model_from_str("ab");
    // Both are filled in first, so that the checks below show the restore clearing them.
    model.typing_marks = TypingMarks{};
    model.composition = EditComposition{"pre", std::nullopt};
    EditSnapshot snapshot;
    snapshot.text = std::make_shared<const std::string>(c.text);
    snapshot.text_size = c.text.size();
    snapshot.anchor = c.anchor;
    snapshot.caret = c.caret;
    // The repair belongs to the model: a snapshot with its caret at 99 must still say 99
    // afterwards.
    const EditSnapshot before = snapshot;
    edit_apply_snapshot(model, snapshot);
    EXPECT_EQ(model.text, c.text);
    EXPECT_EQ(model.anchor, c.want_anchor);
    EXPECT_EQ(model.caret, c.want_caret);
    EXPECT_FALSE(model.typing_marks);
    EXPECT_FALSE(model.composition);
    EXPECT_EQ(*snapshot.text, *before.text);
    EXPECT_EQ(snapshot.caret, before.caret);
  }
}

// Pre-edit text never enters the text or the history; undo first takes the
// composition away, and a commit is a step of its own.
TEST(EditHistory, InputMethodTextAndUndo) {
  EditModel model = edit_model_from_str("");
  edit_apply_action(model, typed("a"), nullptr);
  edit_apply_ime(model, EditImeEvent{EditImeEvent::Kind::preedit, "ni", std::nullopt});
  EXPECT_EQ(model.text, "a");
  ASSERT_TRUE(model.composition);
  edit_undo(model);
  EXPECT_FALSE(model.composition);
  EXPECT_EQ(model.text, "a");
  edit_undo(model);
  EXPECT_EQ(model.text, "");
  edit_redo(model);

  edit_apply_ime(model, EditImeEvent{EditImeEvent::Kind::preedit, "ni", std::nullopt});
  edit_apply_ime(model, EditImeEvent{EditImeEvent::Kind::commit, "\u4f60", std::nullopt});
  EXPECT_FALSE(model.composition);
  EXPECT_EQ(model.text, "a\u4f60");
  // Typing right after a commit does not join the commit's step, so "a", the committed character
  // and "b" make three.
  edit_apply_action(model, typed("b"), nullptr);
  EXPECT_EQ(undo_steps(model), 3u);
}

// A new change after an undo drops the steps to redo and their weight.
TEST(EditHistory, ANewChangeAfterUndoDropsRedo) {
  EditModel model = edit_model_from_str("");
  edit_replace_range(model, 0, 0, "one", false);
  edit_replace_range(model, 3, 3, " two", false);
  edit_undo(model);
  ASSERT_EQ(model.history->redo.size(), 1u);
  edit_replace_range(model, 3, 3, "!", false);
  EXPECT_TRUE(model.history->redo.empty());
  // Adds up the remaining undo steps by hand. If the dropped redo step still counted in `bytes`,
  // the limit would be reached too early.
  uint64_t weight = 0;
  for (const EditHistoryEntry& entry : model.history->undo)
    weight += edit_history_entry_bytes(entry);
  EXPECT_EQ(model.history->bytes, weight);
  EXPECT_EQ(undo_steps(model), 2u);
}

TEST(EditHistory, StaleHistoryEmptiesInsteadOfRestoring) {
  EditModel model = edit_model_from_str("");
  edit_apply_action(model, typed("a"), nullptr);
  // Writes the text behind the history's back. The step no longer matches the model, and restoring
  // it would overwrite this text, so undo clears both lists instead.
  model.text = "changed elsewhere";
  edit_undo(model);
  EXPECT_EQ(model.text, "changed elsewhere");
  EXPECT_TRUE(model.history->undo.empty() && model.history->redo.empty());
}

TEST(EditHistory, CopiesShareUntilOneRecords) {
  EditModel model = edit_model_from_str("");
  edit_apply_action(model, typed("a"), nullptr);
  EditModel copy = edit_model_clone(model);
  EXPECT_EQ(copy.history, model.history);
  edit_apply_action(copy, key(EditKey::enter), nullptr);  // paragraph: submit, nothing recorded
  // Recording gives the copy a history of its own; were the shared one changed in place, the first
  // model would gain a step for text it never had.
  edit_replace_range(copy, 1, 1, "!", false);
  EXPECT_EQ(undo_steps(copy), 2u);
  EXPECT_EQ(undo_steps(model), 1u);
}

TEST(EditHistory, SelectionOnlyChangeRecordsNothing) {
  EditModel model = edit_model_from_str("abc");
  edit_replace_range(model, 0, 3, "abc", false);
  EXPECT_EQ(undo_steps(model), 0u);
  EXPECT_EQ(model.caret, 3u);
}

TEST(EditHistory, SetEditTextStartsAfresh) {
  EditModel model = edit_model_from_str("");
  edit_apply_action(model, typed("x"), nullptr);
  set_edit_text(model, "a\nb");
  EXPECT_EQ(model.caret, 3u);
  EXPECT_EQ(model.line_kinds.size(), 2u);
  EXPECT_EQ(undo_steps(model), 0u);
  // A secure field keeps no line table, even for text with a line feed, so code reading line_kinds
  // can't count on an entry per line there.
  edit_set_secure(model, true);
  set_edit_text(model, "a\nb");
  EXPECT_TRUE(model.line_kinds.empty());
}

TEST(EditHistory, BoldSelectionIsOneStep) {
  EditModel model = edit_model_from_str("hello");
  model.rich = true;
  edit_set_selection(model, 0, 5);
  // With a selection the toggle changes marks at once and is recorded, unlike a toggle at a bare
  // caret, which waits for typing.
  edit_toggle_mark(model, MarkSpec{MarkKind::strong, {}});
  ASSERT_EQ(model.marks.size(), 1u);
  EXPECT_EQ(undo_steps(model), 1u);
  edit_undo(model);
  EXPECT_TRUE(model.marks.empty());
}

// Typing defers the text of its step; undo and redo still bring back each
// text exactly, also after a step that does not extend the typing, and the
// change records follow every text change.
TEST(EditHistory, DeferredTypingTextsUndoAndRedoExactly) {
  EditModel model = edit_model_from_str("start ");
  const uint64_t opened = model.revision;
  // A change links to the one before it weakly. Holding that one here keeps lock() from finding it
  // gone once last_change moves on.
  std::shared_ptr<const EditChange> first = model.last_change;
  edit_apply_action(model, typed("a"), nullptr);
  ASSERT_TRUE(model.last_change);
  EXPECT_EQ(model.revision, opened + 1);
  EXPECT_EQ(model.last_change->previous.lock(), first);
  EXPECT_EQ(model.last_change->start, 6u);
  EXPECT_EQ(model.last_change->inserted, 1u);
  for (const char* c : {"b", "c"}) edit_apply_action(model, typed(c), nullptr);
  edit_apply_action(model, key(EditKey::backspace), nullptr);
  ASSERT_TRUE(model.last_change->removed_text);
  EXPECT_EQ(*model.last_change->removed_text, "c");
  // The third step, away from the typed text. Undo then walks back through "start ab" and "start
  // abc" to "start ", which needs the deferred text of the typing step to be rebuilt exactly.
  edit_replace_range(model, 0, 5, "begin", false);
  const uint64_t before_move = model.revision;
  edit_set_selection(model, 0, 0);
  EXPECT_EQ(model.revision, before_move);  // a caret move changes no text
  edit_undo(model);
  EXPECT_EQ(model.text, "start ab");
  edit_undo(model);
  EXPECT_EQ(model.text, "start abc");
  edit_undo(model);
  EXPECT_EQ(model.text, "start ");
  edit_redo(model);
  EXPECT_EQ(model.text, "start abc");
  edit_redo(model);
  edit_redo(model);
  EXPECT_EQ(model.text, "begin ab");
}

}  // namespace
}  // namespace oskel
