/*
 * Merges finished outgoing drags into the input queue as drag end records, keeping a count of open
 * drags. The borrow guard stops on a second borrow while the cell is marked as borrowed.
 */
#include "oskel-runtime/synthetic_events.h"

#include <algorithm>

#include "oskel-motion/stop.h"

namespace oskel {

SyntheticEventCell::Borrow::Borrow(SyntheticEventCell& cell) : m_cell(cell) {
  if (m_cell.m_borrowed) misuse_stop("synthetic events already borrowed");
  m_cell.m_borrowed = true;
}

namespace {

InputRecord drag_end_record(FinishedDragOut&& finished) {
  return InputRecord{input::DragEnd{std::move(finished.key), finished.outcome}, InputTime{}};
}

}  // namespace

std::vector<InputRecord> merge_synthetic_events(std::vector<InputRecord> queue,
                                                std::vector<FinishedDragOut> entries,
                                                uint64_t& counter) {
  std::vector<InputRecord> out;
  out.reserve(queue.size() + entries.size());
  size_t next = 0;
  for (InputRecord& r : queue) {
    // Ends for drags already open go in before a new start. With counter 2 and one entry, one end
    // is emitted and the counter becomes 2 - 1 + 1 = 2.
    if (r.kind() == InputKind::drag_start) {
      const uint64_t open = counter;
      uint64_t given = 0;
      for (; given < open && next < entries.size(); ++given)
        out.push_back(drag_end_record(std::move(entries[next++])));
      counter = open - given + 1;
    } else if (r.kind() == InputKind::drag_end) {
      // Raising to 1 before subtracting keeps the unsigned counter from wrapping below 0.
      counter = std::max<uint64_t>(counter, 1) - 1;
    }
    out.push_back(std::move(r));
  }
  // Entries that no start made room for follow the whole queue.
  for (; next < entries.size(); ++next) {
    out.push_back(drag_end_record(std::move(entries[next])));
    counter = std::max<uint64_t>(counter, 1) - 1;
  }
  return out;
}

}  // namespace oskel
