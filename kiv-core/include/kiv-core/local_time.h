#pragma once
// Local wall-clock time in the session's time zone (glibc's TZ handling;
// libstdc++ 12 has no time-zone database). Changes of TZ are seen by the
// next call.

#include <cstdint>
#include <optional>

namespace kiv::core {

struct CivilTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const CivilTime&) const = default;
};

// Seconds east of UTC of local time at the instant.
std::int64_t local_utc_offset(std::int64_t unix_seconds);

// The local wall-clock time at the instant.
CivilTime local_civil_time(std::int64_t unix_seconds);

// The instant at which local clocks show `time`: nothing when the clocks skip
// it (a daylight-saving gap), the earlier instant when they show it twice.
std::optional<std::int64_t> local_instant(const CivilTime& time);

// The same in UTC (no gaps, no repeats).
std::int64_t utc_instant(const CivilTime& time);
CivilTime utc_civil_time(std::int64_t unix_seconds);

}  // namespace kiv::core
