/*
 * Counts what a window surface does, publishes totals and per-second rates to a shared report, and
 * warns when the surface redraws or fails without pause. Counting methods bump m_counters and most
 * go on to tick, which refreshes the totals and, once a second has passed, works out rates against
 * m_snapshot. The mutex covers the shared report but not the counters, so one SurfaceStats needs
 * its calls made from one thread at a time, while surface_stats_snapshot may read the report from
 * another.
 */
#include "oskel-app/surface_stats.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace oskel {

namespace {

std::size_t index(StatCounter counter) {
  return static_cast<std::size_t>(counter);
}

// Rounds to the nearest whole number: 90 events over 1.5 s give 60. The caller passes at least one
// second, so there is no division by zero.
std::uint64_t rate(std::uint64_t now, std::uint64_t then, double seconds) {
  const double value = std::round(static_cast<double>(now - then) / seconds);
  if (!(value > 0)) return 0;
  // As a double this constant is 2^64, the first value that does not fit; converting it or more to
  // the integer type would be undefined.
  if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

std::string pacing_text(PacingMode mode) {
  switch (mode.tag) {
    case PacingTag::idle:
      return "idle";
    case PacingTag::display_link:
      return "display link";
    case PacingTag::unpaced:
      return "unpaced";
    case PacingTag::vsync:
      return "vsync";
    case PacingTag::display_link_failed:
      return "display link failed (" + std::to_string(mode.detail) + ")";
  }
  // Reached when the tag holds a value outside the cases above.
  return "idle";
}

// The first interval starts at construction, so the first rates come at least one second after it.
// The shared report must not be null.
SurfaceStats::SurfaceStats(std::string label, std::shared_ptr<SharedSurfaceReport> shared,
                           Instant now)
    : m_last_report(now), m_shared(std::move(shared)) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->report.label = std::move(label);
}

void SurfaceStats::set_pacing(PacingMode mode) {
  m_pacing = mode;
  std::lock_guard lock(m_shared->mutex);
  m_shared->report.pacing = mode;
}

void SurfaceStats::redraw(bool paced, Instant now) {
  ++m_counters[index(StatCounter::redraws)];
  // A wake excuses one unpaced redraw from the count; the flag is cleared below, so a second one
  // without a new wake is counted.
  if (!paced && !m_woken) ++m_counters[index(StatCounter::unpaced_redraws)];
  m_woken = false;
  tick(now);
}

void SurfaceStats::present(Instant now) {
  count(StatCounter::presents, now);
}

void SurfaceStats::count(StatCounter counter, Instant now) {
  ++m_counters[index(counter)];
  tick(now);
}

// Does not call tick, so these counts reach the shared report with the next redraw, present or
// other counted event.
void SurfaceStats::loop_turn(bool woken) {
  ++m_counters[index(StatCounter::loop_turns)];
  if (woken) ++m_counters[index(StatCounter::wakes)];
}

std::optional<std::string> SurfaceStats::tick(Instant now) {
  std::string line;
  {
    std::lock_guard lock(m_shared->mutex);
    SurfaceReport& report = m_shared->report;
    report.totals = m_counters;
    // Totals are already refreshed at this point; rates wait for a full second. A time earlier
    // than the last report also stops here, before the subtraction could go negative.
    if (now < m_last_report || now - m_last_report < std::chrono::seconds(1)) return std::nullopt;
    const double elapsed = std::chrono::duration<double>(now - m_last_report).count();
    StatValues rates{};
    for (std::size_t i = 0; i < kStatCounters; ++i)
      rates[i] = rate(m_counters[i], m_snapshot[i], elapsed);
    report.rates = rates;
    report.reported_at = now;
    auto r = [&](StatCounter c) { return rates[index(c)]; };
    auto total = [&](StatCounter c) { return m_counters[index(c)]; };
    const std::uint64_t failed = r(StatCounter::failed_occluded) + r(StatCounter::failed_timeout) +
                                 r(StatCounter::failed_outdated);
    // One interval below both limits resets the run, so m_spin_count measures consecutive busy
    // intervals.
    if (r(StatCounter::unpaced_redraws) >= kSpinRate || failed >= kSpinRate) {
      ++m_spin_count;
    } else {
      m_spin_count = 0;
    }
    auto n = [](std::uint64_t v) { return std::to_string(v); };
    line = report.label + ": " + n(r(StatCounter::redraws)) + " redraws/s (" +
           n(r(StatCounter::unpaced_redraws)) + " unpaced), " + n(r(StatCounter::presents)) +
           " presents/s, " + n(failed) + " failed acquires/s (occluded " +
           n(r(StatCounter::failed_occluded)) + ", timeout " + n(r(StatCounter::failed_timeout)) +
           ", outdated " + n(r(StatCounter::failed_outdated)) + "), " + n(r(StatCounter::skipped)) +
           " skipped/s, " + n(r(StatCounter::loop_turns)) + " loop turns/s (" +
           n(r(StatCounter::wakes)) + " wakes); totals " + n(total(StatCounter::presents)) +
           " presents, " +
           n(total(StatCounter::failed_occluded) + total(StatCounter::failed_timeout) +
             total(StatCounter::failed_outdated)) +
           " failed, " + n(total(StatCounter::skipped)) +
           " skipped; pacing: " + pacing_text(m_pacing);
  }
  // The next interval is measured from these counts and this time, so both must move together.
  m_snapshot = m_counters;
  m_last_report = now;
  // Warns after two busy intervals in a row, and once in the life of the object.
  if (m_spin_count < 2 || m_spin_reported) return std::nullopt;
  m_spin_reported = true;
  std::string warning =
      "oskel: surface has spun for " + std::to_string(m_spin_count) + " s, a bug in Oskel: " + line;
  std::fprintf(stderr, "%s\n", warning.c_str());
  return warning;
}

SurfaceReport surface_stats_snapshot(SharedSurfaceReport& shared, Instant now) {
  std::lock_guard lock(shared.mutex);
  SurfaceReport copy = shared.report;
  // Rates are refreshed by activity, so an idle surface would keep showing its last busy ones.
  // After more than two seconds the copy's rates are zeroed; its totals and the shared report stay
  // as they are.
  if (!copy.reported_at || now - *copy.reported_at > std::chrono::seconds(2)) copy.rates = {};
  return copy;
}

}  // namespace oskel
