#pragma once
// Per-window counters of redraws, presents, failed surface acquires and
// loop turns, turned once a second into rates and a one-line report, with a
// single warning when the window spins (redraws or fails hundreds of times a
// second without being asked to).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "oskel-app/window_frames.h"

namespace oskel {

enum class PacingTag : std::uint32_t {
  idle = 0,
  display_link = 1,
  unpaced = 2,
  vsync = 3,
  display_link_failed = 4,
};

struct PacingMode {
  PacingTag tag = PacingTag::idle;
  std::uint32_t detail = 0;
};

// The nine counters, in report order.
enum class StatCounter : std::uint8_t {
  redraws,
  unpaced_redraws,
  presents,
  skipped,
  failed_occluded,
  failed_timeout,
  failed_outdated,
  loop_turns,
  wakes,
};
inline constexpr std::size_t kStatCounters = 9;
using StatValues = std::array<std::uint64_t, kStatCounters>;

// What the trace tooling reads at the end of a run.
struct SurfaceReport {
  std::string label;
  PacingMode pacing;
  std::optional<Instant> reported_at;
  StatValues totals{};
  StatValues rates{};
};

struct SharedSurfaceReport {
  std::mutex mutex;
  SurfaceReport report;
};

// A report line spins when unpaced redraws, or failed acquires together,
// reach this many a second.
inline constexpr std::uint64_t kSpinRate = 401;

class SurfaceStats {
 public:
  SurfaceStats(std::string label, std::shared_ptr<SharedSurfaceReport> shared, Instant now);

  void set_pacing(PacingMode mode);
  // A redraw; unpaced unless asked for by a wake or timer since the last one.
  void redraw(bool paced, Instant now);
  void present(Instant now);
  void count(StatCounter counter, Instant now);
  // Marks that the loop was woken for this window (a message or a timer).
  void set_woken() { m_woken = true; }
  void loop_turn(bool woken);
  // Once a second: rates, the report line and, the second time in a row
  // that the window spins, the one warning (also written to stderr).
  std::optional<std::string> tick(Instant now);

  std::uint64_t value(StatCounter counter) const {
    return m_counters[static_cast<std::size_t>(counter)];
  }
  const std::shared_ptr<SharedSurfaceReport>& shared() const { return m_shared; }

 private:
  PacingMode m_pacing;
  Instant m_last_report;
  std::shared_ptr<SharedSurfaceReport> m_shared;
  StatValues m_counters{};
  StatValues m_snapshot{};
  std::uint32_t m_spin_count = 0;
  bool m_woken = false;
  bool m_spin_reported = false;
};

// A copy of the shared report; rates read zero when no report was made yet
// or the last one is more than 2 s old.
SurfaceReport surface_stats_snapshot(SharedSurfaceReport& shared, Instant now);

// The mode as a report line names it; a failed display link with its
// detail in brackets.
std::string pacing_text(PacingMode mode);

}  // namespace oskel
