// Finished drags out of the window joining the frame's input.

#include "oskel-runtime/synthetic_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oskel {
namespace {

// Reduces each record to a word plus, for drags, the key, so a merged queue compares as a list of
// strings. Hover text and drag outcomes are left out, and a record of another kind adds nothing.
std::vector<std::string> named(const std::vector<InputRecord>& records) {
  std::vector<std::string> out;
  for (const InputRecord& r : records) {
    if (const auto* end = std::get_if<input::DragEnd>(&r.payload)) out.push_back("end " + end->key);
    if (const auto* start = std::get_if<input::DragStart>(&r.payload))
      out.push_back("start " + start->key);
    if (r.kind() == InputKind::hover) out.push_back("hover");
  }
  return out;
}

TEST(SyntheticEvents, EntriesEndTheOpenDragsBeforeTheNextStartAndTheRestFollowAll) {
  struct Case {
    // How many entries may go ahead of the queue's drag start. With 2, a and b end before n starts
    // and c comes last; with 5, all three go ahead and the counter is left at 3.
    uint64_t counter;
    std::vector<std::string> merged;
    uint64_t after;
  };
  // Three finished drags; the queue holds a hover, a drag start and a hover.
  const Case cases[] = {
      {2, {"hover", "end a", "end b", "start n", "hover", "end c"}, 0},
      {0, {"hover", "start n", "hover", "end a", "end b", "end c"}, 0},
      {5, {"hover", "end a", "end b", "end c", "start n", "hover"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    std::vector<InputRecord> queue;
    push_input_record(queue, input::Hover{"x"});
    push_input_record(queue, input::DragStart{"n"});
    push_input_record(queue, input::Hover{"y"});
    std::vector<FinishedDragOut> entries{
        {"a", DragOutcome::moved}, {"b", DragOutcome::copied}, {"c", DragOutcome::cancelled}};
    // A mutable copy, since the merge writes the counter back and the cases are const.
    uint64_t counter = c.counter;
    const auto merged = merge_synthetic_events(std::move(queue), std::move(entries), counter);
    EXPECT_EQ(named(merged), c.merged);
    EXPECT_EQ(counter, c.after);
  }
}

TEST(SyntheticEventsDeathTest, APushWhileTheFrameHoldsTheCellStops) {
  SyntheticEventCell cell;
  // The borrow is named so that it lasts to the end of the block and the push falls inside it.
  EXPECT_DEATH(
      {
        const SyntheticEventCell::Borrow held = cell.borrow_mut();
        cell.push_back({"a", DragOutcome::moved});
      },
      "synthetic events already borrowed");
}

}  // namespace
}  // namespace oskel
