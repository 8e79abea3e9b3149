#pragma once
// Drags out of the window that ended with a known outcome, as entries (the
// element's key and the outcome) that the code learning the outcome pushes
// on the UI thread and the next frame drains into its input as drag-end
// records. The window and that code share the cell; a push or a drain
// while another holds it is a programming error that stops the program.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "oskel-runtime/input_record.h"

namespace oskel {

struct FinishedDragOut {
  std::string key;
  DragOutcome outcome = DragOutcome::cancelled;
};

class SyntheticEventCell {
 public:
  // The entries, lent to one holder at a time.
  class Borrow {
   public:
    explicit Borrow(SyntheticEventCell& cell);
    ~Borrow() { m_cell.m_borrowed = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    std::vector<FinishedDragOut>& operator*() const { return m_cell.m_entries; }
    std::vector<FinishedDragOut>* operator->() const { return &m_cell.m_entries; }

   private:
    SyntheticEventCell& m_cell;
  };

  Borrow borrow_mut() { return Borrow(*this); }
  void push_back(FinishedDragOut entry) { borrow_mut()->push_back(std::move(entry)); }
  bool empty() const { return m_entries.empty(); }

 private:
  std::vector<FinishedDragOut> m_entries;
  bool m_borrowed = false;
};

// The frame's input in order, with the drained entries as drag-end records:
// before a drag-start record, one for each drag `counter` still counts open
// (while entries remain), the rest at the end. The counter follows the open
// drags across frames: a drag start opens one, a drag end closes one.
std::vector<InputRecord> merge_synthetic_events(std::vector<InputRecord> queue,
                                                std::vector<FinishedDragOut> entries,
                                                uint64_t& counter);

}  // namespace oskel
