/*
 * Holds trace lines back until the display reports when their frames were shown, then completes
 * them with that time. Lines enter a queue through record_present_time, feedback is matched to
 * them by present id, and finished lines leave strictly from the front, so output keeps the
 * recording order. drain_present_times empties the queue at the end, waiting a limited time for
 * late feedback. present_summary_line works apart from the queue: it parses finished lines and
 * condenses them into one line of statistics.
 */
#include "oskel-tooling/trace_present.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "json/json.h"
#include "oskel-tooling/decimal_text.h"

namespace oskel {

namespace {

// Counted in lines recorded later, not in time. A line still waiting at age 31 is held; at 32 it
// is written without a present time.
constexpr std::uint32_t kMaxAge = 31;

double thousandths(double value) {
  return std::round(value * 1000.0) / 1000.0;
}

// A line without a present id has no feedback to wait for, although its state is pending too.
bool awaits(const PendingTraceLine& line) {
  return line.present_id && line.state == LinePresent::pending;
}

// Percentiles are by nearest rank, so each is a value that occurred. With four values p50 has rank
// 2 and p95 has rank ceil(3.8) = 4, the largest. Takes a copy because it sorts.
std::string statistics(std::vector<double> values) {
  if (values.empty()) return "none";
  std::sort(values.begin(), values.end());
  const auto at = [&](double fraction) {
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * values.size()));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
  };
  char text[96];
  std::snprintf(text, sizeof text, "p50 %.2f p95 %.2f max %.2f ms", at(0.5), at(0.95),
                values.back());
  return text;
}

}  // namespace

void collect_present_times(PresentTrace& trace) {
  if (trace.source) trace.source->collect(trace.feedback);
  for (const PresentedFrame& frame : trace.feedback) {
    auto line = std::find_if(trace.pending.begin(), trace.pending.end(), [&](const auto& l) {
      return l.present_id && *l.present_id == frame.present_id;
    });
    // The line may already have been written after reaching the age limit; its late feedback is
    // dropped.
    if (line == trace.pending.end()) continue;
    if (!frame.at) {
      line->state = LinePresent::untimed;
      continue;
    }
    const double seconds = std::chrono::duration<double>(*frame.at - trace.origin).count();
    // Rounds to whole microseconds, kept in milliseconds: 0.0166667 s becomes 16.667.
    line->present_ms = std::round(seconds * 1000.0 * 1000.0) / 1000.0;
    line->state = LinePresent::timed;
  }
  trace.feedback.clear();
}

// Expects text that is a JSON object still lacking its closing brace, which is added here. The
// interval is written only between two neighboring timed lines; a break in continuity or a line
// without a time clears previous_ms, so no interval spans a gap. Lines must be passed in recording
// order.
std::string finish_trace_present(PresentTrace& trace, PendingTraceLine line) {
  if (!line.continuous) trace.previous_ms.reset();
  std::string text = std::move(line.text);
  if (!line.present_id || line.state == LinePresent::pending) {
    trace.previous_ms.reset();
  } else if (line.state == LinePresent::timed) {
    text += ",\"present_ms\":" + shortest_decimal(line.present_ms);
    // Both times are already rounded, but their difference can carry binary noise, so it is
    // rounded again.
    if (trace.previous_ms)
      text += ",\"present_dt_ms\":" +
              shortest_decimal(thousandths(line.present_ms - *trace.previous_ms));
    trace.previous_ms = line.present_ms;
  } else {
    text += ",\"present_ms\":null";
    trace.previous_ms.reset();
  }
  return text + "}";
}

std::vector<std::string> record_present_time(PresentTrace& trace, std::string text,
                                             std::optional<std::uint64_t> present_id,
                                             bool continuous) {
  // Aging comes before the push, so the new line starts at age 0.
  for (PendingTraceLine& line : trace.pending) ++line.age;
  trace.pending.push_back({.present_id = present_id,
                           .state = LinePresent::pending,
                           .present_ms = 0,
                           .text = std::move(text),
                           .age = 0,
                           .continuous = continuous});
  collect_present_times(trace);
  std::vector<std::string> ready;
  while (!trace.pending.empty()) {
    const PendingTraceLine& front = trace.pending.front();
    // A waiting front line blocks the ones behind it even if their times are known; this keeps the
    // lines in order.
    if (awaits(front) && front.age <= kMaxAge) break;
    ready.push_back(finish_trace_present(trace, std::move(trace.pending.front())));
    trace.pending.pop_front();
  }
  return ready;
}

std::vector<std::string> drain_present_times(PresentTrace& trace,
                                             std::chrono::nanoseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    collect_present_times(trace);
    if (std::none_of(trace.pending.begin(), trace.pending.end(), awaits)) break;
    // Checked after a collect, so even a zero timeout takes in the feedback that is already there.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  collect_present_times(trace);
  std::vector<std::string> lines;
  while (!trace.pending.empty()) {
    lines.push_back(finish_trace_present(trace, std::move(trace.pending.front())));
    trace.pending.pop_front();
  }
  return lines;
}

// Skips text that is not a JSON object. The last "hz" seen sets the rate, with 60 as the default.
std::string present_summary_line(const std::vector<std::string>& lines) {
  double hz = 60;
  std::uint64_t frames = 0, presented = 0, skipped = 0;
  std::vector<double> intervals, lags;
  for (const std::string& text : lines) {
    auto parsed = kiv::json::parse_json(text);
    if (!parsed || !parsed->is_object()) continue;
    if (auto rate = kiv::json::get_number(*parsed, "hz")) hz = *rate;
    // Only lines with "t" count as frames; others can still supply the rate above. A null
    // present_ms counts as skipped, while a line lacking the member adds to the frame total alone.
    if (!parsed->contains("t")) continue;
    ++frames;
    const auto present = kiv::json::get_number(*parsed, "present_ms");
    if (present)
      ++presented;
    else if (parsed->contains("present_ms"))
      ++skipped;
    if (auto dt = kiv::json::get_number(*parsed, "present_dt_ms")) intervals.push_back(*dt);
    if (auto target = kiv::json::get_number(*parsed, "target_ms"); present && target)
      lags.push_back(*present - *target);
  }
  // One and a half refresh periods in milliseconds: 25 at 60 Hz, 12.5 at 120 Hz. An interval
  // beyond that is nearer to two refreshes than to one.
  const double missed_limit = 1500.0 / hz;
  const auto bunched =
      std::count_if(intervals.begin(), intervals.end(), [](double dt) { return dt < 2; });
  const auto missed = std::count_if(intervals.begin(), intervals.end(),
                                    [&](double dt) { return dt > missed_limit; });
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f", missed_limit);
  return "present: " + std::to_string(frames) + " frames, " + std::to_string(presented) +
         " presented, " + std::to_string(skipped) + " skipped at " + shortest_decimal(hz) +
         " Hz; interval " + statistics(intervals) + "; " + std::to_string(bunched) +
         " bunched (<2 ms), " + std::to_string(missed) + " missed (>" + limit + " ms); lag " +
         statistics(std::move(lags));
}

}  // namespace oskel
