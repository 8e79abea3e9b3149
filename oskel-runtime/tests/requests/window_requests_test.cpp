/*
 * Pins down how merge_window_requests folds a newer record into an older one, and how
 * push_input_record keeps a pending list. The merge follows a different rule for each group of
 * fields: lists append, values are replaced only when the newer record sets them, flags stay on
 * once set, and dispatch context keeps the older record's state. A new field therefore needs a
 * deliberate choice of rule.
 */
#include "oskel-runtime/window_requests.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(WindowRequests, MergingAppendsListsReplacesValuesAndOrsFlags) {
  WindowRequests a = window_requests_new();
  a.reveals.push_back({"first", std::nullopt, false, false});
  a.title = "old";
  a.host_option = true;
  WindowRequests b = window_requests_new();
  b.reveals.push_back({"second", std::nullopt, false, false});
  b.blur = true;
  b.host_option = false;
  b.forget_sensitive_copy = true;
  // The newer record sets no title, so "old" survives, and its false host_option does not undo the
  // older true. Reveals keep the order in which they were asked for.
  merge_window_requests(a, std::move(b));
  ASSERT_EQ(a.reveals.size(), 2u);
  EXPECT_EQ(a.reveals[0].key, "first");
  EXPECT_EQ(a.title, "old");
  EXPECT_TRUE(a.blur && a.forget_sensitive_copy);
  EXPECT_EQ(a.host_option, true);
  EXPECT_FALSE(window_requests_have_content(WindowRequests{}));
  EXPECT_TRUE(window_requests_have_content(a));
}

// A later batch's spring replaces an earlier one only when it names one; the
// settle and glide flags, once asked for, stay.
TEST(WindowRequests, CommitMotionFieldsMergeAsValuesAndFlags) {
  WindowRequests a = window_requests_new();
  a.color_spring_override = std::pair{0.2f, 0.0f};
  a.presence_override = transition_instant();
  a.settle_frames = true;
  WindowRequests b = window_requests_new();
  b.presence_override = transition_spring(0.5f, 0.1f);
  b.scroll_flag = true;
  merge_window_requests(a, std::move(b));
  EXPECT_TRUE(a.scroll_flag);
  EXPECT_EQ(a.color_spring_override, (std::pair{0.2f, 0.0f}));
  ASSERT_TRUE(a.presence_override);
  EXPECT_EQ(a.presence_override->kind, TransitionKind::spring);
  EXPECT_FLOAT_EQ(a.presence_override->p0, 0.5f);
  EXPECT_TRUE(a.settle_frames);
}

// A selection change travels with its repaint flag; the selection the
// handler saw is context and stays with the older record.
TEST(WindowRequests, ASelectionChangeReplacesWithItsFlagAndTheSeenSelectionStays) {
  const auto seen = std::make_shared<TextSelection>();
  WindowRequests a = window_requests_new();
  a.selection = seen;
  a.virtual_selection = SelectAllRequest{"old"};
  a.virtual_selection_flag = true;
  WindowRequests none = window_requests_new();
  none.selection = std::make_shared<TextSelection>();
  // This record names no selection change, so its unset flag must not clear the older one. The
  // flag follows the change it came with and is not or-ed: the clear request merged below brings
  // its own false and overwrites true.
  merge_window_requests(a, std::move(none));
  EXPECT_TRUE(a.virtual_selection_flag);
  // Both selections are default-made, so this compares which object is held, not what is in it.
  EXPECT_EQ(a.selection, seen);
  WindowRequests b = window_requests_new();
  b.virtual_selection = ClearSelectionRequest{};
  merge_window_requests(a, std::move(b));
  ASSERT_TRUE(a.virtual_selection);
  EXPECT_TRUE(std::holds_alternative<ClearSelectionRequest>(*a.virtual_selection));
  EXPECT_FALSE(a.virtual_selection_flag);
  EXPECT_EQ(a.selection, seen);
}

// What a record carries for the code it is handed to stays with the older
// record; a new one starts with none of it.
TEST(WindowRequests, TheDispatchContextStaysWithTheOlderRecord) {
  WindowRequests a = window_requests_new();
  EXPECT_FALSE(a.local_text_a);
  EXPECT_EQ(a.press_info, WindowRequests::PressInfo{});
  EXPECT_EQ(a.key_byte, 0xFF);
  a.local_text_a = "older";
  a.press_info = {1, {2, 3}};
  a.focused_item_key = "row";
  WindowRequests b = window_requests_new();
  b.local_text_a = "newer";
  b.press_info = {4, {5, 6}};
  b.focused_item_key = "other";
  b.key_repeat = true;
  b.key_byte = 7;
  b.dispatch_flag = true;
  merge_window_requests(a, std::move(b));
  EXPECT_EQ(a.local_text_a, "older");
  EXPECT_EQ(a.press_info, (WindowRequests::PressInfo{1, {2, 3}}));
  EXPECT_EQ(a.focused_item_key, "row");
  EXPECT_FALSE(a.key_repeat || a.dispatch_flag);
  EXPECT_EQ(a.key_byte, 0xFF);

  // A shortcut press's token belongs to its callback's record alone.
  EXPECT_FALSE(a.activation_token);
  WindowRequests press = window_requests_new();
  press.activation_token = "press-1";
  // The older record has no token at this point, and the merge still does not fill the gap, unlike
  // an unset value such as a title.
  merge_window_requests(a, std::move(press));
  EXPECT_FALSE(a.activation_token);
}

TEST(WindowRequests, TextInputStateMergesByTag) {
  WindowRequests dst;
  WindowRequests src;
  // None of the numbers given here is 0, so the zeros expected below show that a partial state is
  // not copied whole: word and the first byte keep what dst had, while the tag and the second byte
  // come across.
  src.text_input_state = {TextInputTag::partial, {7, 8}, 9, {1, 1}};
  merge_window_requests(dst, std::move(src));
  EXPECT_EQ(dst.text_input_state.tag, TextInputTag::partial);
  EXPECT_EQ(dst.text_input_state.word, 0u);
  EXPECT_EQ(dst.text_input_state.bytes, (std::array<uint8_t, 2>{0, 1}));
}

TEST(InputRecords, ReadBackKindsKeepOnlyTheNewestPerElement) {
  std::vector<InputRecord> pending;
  // Records take the current input time as they are pushed, so it is set before the first push.
  // Clearing it afterwards leaves the stamps already taken alone and keeps the time from reaching
  // later tests.
  set_current_input_time({5, 6});
  push_input_record(pending, input::VisibleRange{"list", 0, 10});
  push_input_record(pending, input::ElementRect{"box", {}});
  push_input_record(pending, input::ElementRect{"box", {}});
  push_input_record(pending, input::VisibleRange{"list", 5, 15});
  push_input_record(pending, input::VisibleRange{"other", 0, 1});
  set_current_input_time({});
  // Five pushes leave four records: the newer range for "list" removes the older one and goes to
  // the end, while both rectangles for "box" remain. The order is box, box, list from 5, other,
  // which is why the range is found at index 2.
  ASSERT_EQ(pending.size(), 4u);
  EXPECT_EQ(pending[0].kind(), InputKind::element_rect);
  EXPECT_EQ(std::get<input::VisibleRange>(pending[2].payload).first, 5u);
  EXPECT_EQ(pending[0].stamp, (InputTime{5, 6}));
  // Holds only while clear_focus is the last kind, so a kind added after it has to be reflected
  // here.
  EXPECT_EQ(static_cast<size_t>(InputKind::clear_focus) + 1, kInputKindCount);
}

}  // namespace
}  // namespace oskel
