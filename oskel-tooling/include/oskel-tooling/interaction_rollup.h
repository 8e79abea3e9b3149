#pragma once
// Closing a window's measured interaction (one input that led to a frame):
// its durations, whether it was slow and why, its row in the window's
// rollup (counts, a latency histogram, the maximum) and whether it is
// reported on its own (at most ten slow ones a second per window).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-tooling/report_names.h"

namespace oskel {

using MonoInstant = std::chrono::steady_clock::time_point;

enum class InteractionCause : std::uint8_t {
  cpu = 0,
  blocked = 1,
  scheduler_wait = 2,
  queued = 3,
  none = 255,  // not slow; reported as queued
};

// "cpu", "blocked", "scheduler_wait", "queued" (none as queued).
std::string_view interaction_cause_text(InteractionCause cause);

// Samples of the UI thread's state taken during an interaction.
struct ThreadSampling {
  std::uint8_t sampling_kind = 0;  // 1: on_cpu_fraction is meaningful
  double on_cpu_fraction = 0;
  std::vector<std::pair<std::string, std::uint32_t>> hot;  // most frequent first
  std::vector<std::string> stack;
  std::uint32_t samples = 0;
  std::uint32_t samples_waiting = 0;
};

struct InteractionRecord {
  std::optional<double> cpu_start_ms;
  std::optional<double> cpu_ms;
  std::optional<ThreadSampling> sampling;
  MonoInstant input_at;
  MonoInstant work_started_at;
  std::optional<MonoInstant> update_ended_at;
  double handler_ms = 0, view_ms = 0, commit_ms = 0, layout_ms = 0, text_ms = 0, paint_ms = 0,
         apply_ms = 0;
  std::uint32_t commits = 0;
  std::uint32_t shaped = 0;
  CommitWhy commit_why;
  ReportName route;
  ReportName control;
  std::string action;
};

struct ClosedInteraction {
  InteractionRecord record;
  MonoInstant update_ended_at;
  MonoInstant work_ended_at;
  MonoInstant presented_at;
  bool report = false;
  InteractionCause cause = InteractionCause::none;
};

inline constexpr std::size_t kLatencyBuckets = 64;

struct RollupEntry {
  ReportName route;
  ReportName control;
  std::string action;
  double max_ms = 0;
  std::array<std::uint32_t, kLatencyBuckets> histogram{};
  std::uint32_t count = 0;
  std::uint32_t slow = 0;
  std::uint32_t scheduler_wait = 0;
};

// Rows by key, in the order they were created.
struct RollupTable {
  std::vector<std::pair<std::uint64_t, RollupEntry>> rows;
  std::unordered_map<std::uint64_t, std::size_t> index;
  std::optional<MonoInstant> window_start;
};

// What a window keeps between interactions.
struct InteractionHolder {
  std::optional<InteractionRecord> record;
  RollupTable rollup;
  std::unordered_set<std::uint64_t> slow_keys;
  std::optional<MonoInstant> quota_start;
  std::uint32_t quota_count = 0;
};

// Milliseconds from `from` to `to`; 0 when `to` is earlier.
double duration_ms(MonoInstant from, MonoInstant to);

// The histogram bucket of a latency: 0 up to 0.1 ms, then buckets growing
// by 15 %, the last taking everything longer.
std::size_t latency_bucket(double ms);

// The slow threshold from the text of OSKEL_PERF_SLOW_MS: a positive
// decimal number, else 1000/60.
double parse_slow_threshold(std::optional<std::string_view> text);
// Read once per process.
double slow_threshold_ms();

// Whether the 1-minute load average reaches the CPUs this process may use;
// sampled at most every 5 s.
bool system_loaded();

// Why a slow interaction was slow.
InteractionCause interaction_cause(double work_ms, double threshold,
                                   const std::optional<double>& cpu_ms,
                                   const std::optional<ThreadSampling>& sampling, bool loaded);

// The rollup row of a (route, control, action) triple.
std::uint64_t rollup_key(const ReportName& route, const ReportName& control,
                         std::string_view action);

// Closes the record in progress once its update has ended; none (and the
// holder untouched) otherwise. `loaded` is asked only for a slow one.
std::optional<ClosedInteraction> finish_interaction_rollup(InteractionHolder& holder,
                                                           MonoInstant submitted_at,
                                                           std::optional<MonoInstant> present_at,
                                                           bool (*loaded)() = &system_loaded);

}  // namespace oskel
