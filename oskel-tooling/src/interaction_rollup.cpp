/*
 * Closes an interaction record: works out its total and work time, picks a cause if it was slow,
 * adds it to a rollup row and decides whether it earns a report of its own.
 * finish_interaction_rollup drives this and uses the other functions for threshold, cause, key and
 * histogram bucket. The holder carries the state between calls: the pending record, the rollup
 * table and the report quota. The slow threshold and the system load sample are shared across the
 * process.
 */
#include "oskel-tooling/interaction_rollup.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "crypto/siphash.h"

namespace oskel {

namespace {

constexpr double kDefaultThreshold = 1000.0 / 60.0;
// Natural logarithm of 1.15: each histogram bucket ends 15% above the one before.
constexpr double kLn115 = 0.13976194237515863;

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  return text.substr(first, last - first + 1);
}

// Counts the CPUs the calling thread may run on, not all those installed. The result is at least
// 1, so an idle system never compares as loaded against zero.
std::size_t usable_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<std::size_t>(count) : 1;
}

}  // namespace

std::string_view interaction_cause_text(InteractionCause cause) {
  switch (cause) {
    case InteractionCause::cpu:
      return "cpu";
    case InteractionCause::blocked:
      return "blocked";
    case InteractionCause::scheduler_wait:
      return "scheduler_wait";
    case InteractionCause::queued:
    case InteractionCause::none:
      break;
  }
  return "queued";
}

double duration_ms(MonoInstant from, MonoInstant to) {
  if (to <= from) return 0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::size_t latency_bucket(double ms) {
  // Written as a negation so that NaN also lands in bucket 0.
  if (!(ms > 0.1)) return 0;
  // For 1 ms, ln(10) / 0.13976 is about 16.5, which gives bucket 17. Bucket 63 takes everything
  // above roughly 580 ms, so the histogram needs 64 slots.
  const double index = std::ceil(std::log(ms / 0.1) / kLn115);
  return static_cast<std::size_t>(std::clamp(index, 0.0, 63.0));
}

double parse_slow_threshold(std::optional<std::string_view> text) {
  if (!text) return kDefaultThreshold;
  // strtod needs a terminated string, which a view does not promise, so the text is copied.
  const std::string trimmed(trim(*text));
  if (trimmed.empty()) return kDefaultThreshold;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // Only plain decimal numbers: strtod also takes hexadecimal, "inf" and "nan".
  const bool decimal = trimmed.find_first_not_of("0123456789.+-eE") == std::string::npos;
  // The end check rejects partly read text such as "12e", and isfinite rejects overflow such as
  // "1e999". Either gives the default, while " 25 " gives 25.
  if (!decimal || end != trimmed.c_str() + trimmed.size() || !(value > 0) || !std::isfinite(value))
    return kDefaultThreshold;
  return value;
}

double slow_threshold_ms() {
  // Read once on first use; later changes to the environment variable have no effect in this
  // process.
  static const double threshold = [] {
    const char* value = std::getenv("OSKEL_PERF_SLOW_MS");
    return parse_slow_threshold(value ? std::optional<std::string_view>(value) : std::nullopt);
  }();
  return threshold;
}

bool system_loaded() {
  static std::mutex mutex;
  static std::optional<MonoInstant> sampled_at;
  static bool loaded = false;
  std::lock_guard lock(mutex);
  const MonoInstant now = std::chrono::steady_clock::now();
  // The load is sampled at most once in five seconds and the answer reused between. A failed
  // sample counts as not loaded and is kept just as long.
  if (!sampled_at || now - *sampled_at >= std::chrono::seconds(5)) {
    double load[1] = {0};
    loaded = getloadavg(load, 1) == 1 && load[0] >= static_cast<double>(usable_cpus());
    sampled_at = now;
  }
  return loaded;
}

InteractionCause interaction_cause(double work_ms, double threshold,
                                   const std::optional<double>& cpu_ms,
                                   const std::optional<ThreadSampling>& sampling, bool loaded) {
  using enum InteractionCause;
  // The work itself fitted the threshold, so the delay lies outside it.
  if (work_ms <= threshold) return queued;
  const bool sampled = sampling && sampling->samples > 0;
  // Needs a strict majority: 6 waiting samples of 10 mean blocked, 5 do not.
  if (sampled && 2ull * sampling->samples_waiting > sampling->samples) return blocked;
  // Reads sampling without a check, so call it only when sampled is true.
  const auto by_samples = [&] { return sampling->samples > 1 ? scheduler_wait : blocked; };
  if (cpu_ms) {
    // 30 ms of CPU in 50 ms of work is 0.6, so the cause is cpu. work_ms is above the threshold
    // here, so a positive threshold rules out division by zero.
    if (*cpu_ms / work_ms >= 0.5) return cpu;
    if (loaded) return scheduler_wait;
    return sampled ? by_samples() : blocked;
  }
  if (sampled && sampling->sampling_kind == 1) {
    if (sampling->on_cpu_fraction >= 0.5) return cpu;
    if (loaded) return scheduler_wait;
    return by_samples();
  }
  return loaded ? scheduler_wait : cpu;
}

std::uint64_t rollup_key(const ReportName& route, const ReportName& control,
                         std::string_view action) {
  // Fixed keys: equal action texts hash alike in every run.
  const std::uint64_t action_hash =
      kiv::crypto::siphash13({0x6f736b656c2d6163ull, 0x74696f6e2d6b6579ull}, action);
  // The rotation makes the order count: without it, swapping route and control would give the same
  // key, and equal hashes would cancel to zero.
  return (std::rotl(control.hash, 21) ^ route.hash) * 0x9e3779b97f4a7c15ull ^ action_hash;
}

std::optional<ClosedInteraction> finish_interaction_rollup(InteractionHolder& holder,
                                                           MonoInstant submitted_at,
                                                           std::optional<MonoInstant> present_at,
                                                           bool (*loaded)()) {
  // A record whose update has not ended stays in the holder for a later call.
  if (!holder.record || !holder.record->update_ended_at) return std::nullopt;
  ClosedInteraction closed{.record = std::move(*holder.record),
                           .update_ended_at = {},
                           .work_ended_at = {},
                           .presented_at = {},
                           .report = false,
                           .cause = InteractionCause::none};
  // Moving from the record leaves the optional filled; the reset stops it being counted twice.
  holder.record.reset();
  const InteractionRecord& record = closed.record;
  closed.update_ended_at = *record.update_ended_at;
  // The max calls keep update end, work end and presentation in order even if the given instants
  // are not.
  closed.work_ended_at = std::max(closed.update_ended_at, submitted_at);
  closed.presented_at =
      present_at ? std::max(closed.work_ended_at, *present_at) : closed.work_ended_at;
  const double total_ms = duration_ms(record.input_at, closed.presented_at);
  const double work_ms = duration_ms(record.work_started_at, closed.work_ended_at);
  const double threshold = slow_threshold_ms();
  const bool slow = total_ms > threshold || work_ms > threshold;
  if (slow)
    closed.cause = interaction_cause(work_ms, threshold, record.cpu_ms, record.sampling, loaded());

  const std::uint64_t key = rollup_key(record.route, record.control, record.action);
  // The stored value is the position the new row is about to take, so the push must follow before
  // anything else touches rows.
  auto [found, added] = holder.rollup.index.try_emplace(key, holder.rollup.rows.size());
  if (added)
    holder.rollup.rows.push_back(
        {key,
         RollupEntry{.route = record.route, .control = record.control, .action = record.action}});
  RollupEntry& row = holder.rollup.rows[found->second].second;
  const bool waited = closed.cause == InteractionCause::scheduler_wait;
  ++row.count;
  // Slowness put down to the scheduler is counted apart and does not mark the row or its key as
  // slow.
  if (slow && !waited) ++row.slow;
  if (waited) ++row.scheduler_wait;
  row.max_ms = std::max(row.max_ms, total_ms);
  ++row.histogram[latency_bucket(total_ms)];
  if (slow && !waited) holder.slow_keys.insert(key);

  if (slow) {
    // At most ten reports go out per second, measured from the first one: that one sets the count
    // to 1, and the test below lets nine more through. Interactions over the quota are still in
    // the rollup.
    if (!holder.quota_start ||
        closed.presented_at - *holder.quota_start >= std::chrono::seconds(1)) {
      holder.quota_start = closed.presented_at;
      holder.quota_count = 1;
      closed.report = true;
    } else {
      closed.report = holder.quota_count++ < 10;
    }
  }
  // The first interaction after a flush opens the window, at its input time.
  if (!holder.rollup.window_start) holder.rollup.window_start = record.input_at;
  return closed;
}

}  // namespace oskel
