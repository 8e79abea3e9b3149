#pragma once
// The commit time budget and the over-budget line. With
// OSKEL_COMMIT_BUDGET_MS set to a number above 0, every commit times its
// phases, and a commit that takes longer than the budget writes one line to
// standard error, at most one a second per thread:
//
//   oskel: commit took 7.3 ms, over OSKEL_COMMIT_BUDGET_MS=5: view 1.0, layout 4.0
//   (text 1.0), apply 1.2 ms; most in layout (41%); committed for poll, relayout
//
// The window frame reuses slow_commit_message for its own report.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "oskel-runtime/commit_input.h"

namespace oskel {

// The budget in milliseconds, read from the environment once per process.
std::optional<double> commit_budget_ms();
// The parse behind it: trimmed decimal text above 0, else no budget.
std::optional<double> parse_commit_budget(std::string_view text);

enum class CommitPhase : uint8_t {
  view = 0,
  commit = 1,
  layout = 2,
  text = 3,
  paint = 4,
  apply = 5
};

// Milliseconds per phase of the running (outermost) commit.
struct CommitTimings {
  double view_ms = 0, commit_ms = 0, layout_ms = 0, text_ms = 0, paint_ms = 0, apply_ms = 0;
  double& slot(CommitPhase phase);
  CommitTimings& operator+=(const CommitTimings& other);
};

std::string slow_commit_message(const CommitTimings& timings, CommitWhy why, uint32_t suppressed,
                                double total_ms, double budget_ms);

// The per-thread accounting of commits.
struct CommitAccounting {
  int32_t depth = 0;
  uint64_t count = 0;
  CommitTimings timings;
  std::optional<std::chrono::steady_clock::time_point> last_warning;
  uint32_t suppressed = 0;
  // While the thread's frames are profiled, every phase also adds to the
  // profile's sums, which only the frame profile takes (and resets).
  bool profiling = false;
  CommitTimings profile;
};
CommitAccounting& commit_accounting();

// What profiled frames cost: their phases, thread CPU time, commits and
// the texts they shaped.
struct FrameCost {
  CommitTimings phases;
  double cpu_ms = 0;
  uint64_t commits = 0;
  uint64_t shaped = 0;
  bool measured = false;  // some frame was profiled
};

// Switches the calling thread's frame profiling, text layout's time
// included, on or off.
void set_thread_profiling(bool on);
// The calling thread's profile sums so far, the time text layout took
// among them; `take_profile_sums` starts them afresh.
CommitTimings profile_sums();
CommitTimings take_profile_sums();

// Times one phase while a budget is set or the thread is profiled; adds its
// milliseconds to the slot when it ends, also when the phase is left early.
class PhaseTimer {
 public:
  explicit PhaseTimer(CommitPhase phase);
  ~PhaseTimer();
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  CommitPhase m_phase;
  std::optional<std::chrono::steady_clock::time_point> m_start;
};

// The rate limit of the over-budget line: true when a line may be written
// now (then the suppressed count restarts), false when it is swallowed.
// `suppressed` gives the count the line reports.
bool budget_warning_due(CommitAccounting& accounting, std::chrono::steady_clock::time_point now,
                        uint32_t& suppressed);

// Milliseconds between two instants, 0 when the clock went backwards.
double elapsed_ms(std::chrono::steady_clock::time_point start,
                  std::chrono::steady_clock::time_point end);

}  // namespace oskel
