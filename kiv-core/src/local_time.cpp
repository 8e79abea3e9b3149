#include "kiv-core/local_time.h"

#include <time.h>

#include <algorithm>

namespace kiv::core {
namespace {

CivilTime from_tm(const struct tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

struct tm local_tm(std::int64_t unix_seconds) {
  ::tzset();  // localtime_r alone keeps the zone it saw first
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  ::localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::int64_t local_utc_offset(std::int64_t unix_seconds) {
  return local_tm(unix_seconds).tm_gmtoff;
}

CivilTime local_civil_time(std::int64_t unix_seconds) {
  return from_tm(local_tm(unix_seconds));
}

std::int64_t utc_instant(const CivilTime& time) {
  struct tm tm {};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  return ::timegm(&tm);
}

CivilTime utc_civil_time(std::int64_t unix_seconds) {
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  ::gmtime_r(&t, &tm);
  return from_tm(tm);
}

std::optional<std::int64_t> local_instant(const CivilTime& time) {
  // Any offset in force within a day of the wall-clock time is a candidate;
  // keep those under which the clocks really show that time.
  std::int64_t as_utc = utc_instant(time);
  std::optional<std::int64_t> earliest;
  for (std::int64_t probe : {as_utc - 86400, as_utc, as_utc + 86400}) {
    std::int64_t instant = as_utc - local_utc_offset(probe);
    if (local_civil_time(instant) != time) continue;
    earliest = earliest ? std::min(*earliest, instant) : instant;
  }
  return earliest;
}

}  // namespace kiv::core
