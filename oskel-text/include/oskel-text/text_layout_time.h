#pragma once
// Time spent building and re-breaking text layouts, per thread. The commit
// switches measuring on (its budget is active, or it records statistics),
// starts the budget total afresh with each outermost commit and reports it
// as the text part of that commit's time.

namespace oskel {

struct TextLayoutTime {
  bool budget_active = false;    // add to `budget_ms`
  bool recording_stats = false;  // add to `stats_ms`
  double budget_ms = 0;
  double stats_ms = 0;
};

TextLayoutTime& thread_text_layout_time();

}  // namespace oskel
