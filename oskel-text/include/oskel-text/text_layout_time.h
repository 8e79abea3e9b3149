#pragma once
// Time spent building and re-breaking text layouts, per thread. The commit
// switches the budget total on and starts it afresh with each outermost
// commit, reporting it as the text part of that commit's time; the thread's
// frame profile switches the statistics total on and takes it per frame.

namespace oskel {

struct TextLayoutTime {
  bool budget_active = false;    // add to `budget_ms`
  bool recording_stats = false;  // add to `stats_ms`
  double budget_ms = 0;
  double stats_ms = 0;
};

TextLayoutTime& thread_text_layout_time();

}  // namespace oskel
