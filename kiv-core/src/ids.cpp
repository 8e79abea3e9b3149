/*
 * Makes the random ids and the UTC timestamps used for notes.
 */
#include "kiv-core/ids.h"

#include <cstdio>

#include "crypto/random.h"

namespace kiv::core {

std::string new_note_id() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::uint64_t value = crypto::random_u64();
  std::string id;
  for (int i = 0; i < 6; ++i) {
    // Takes base-36 digits lowest first and pads with zeros: 37 gives "110000". Six digits allow
    // 36^6, about 2.18 billion, ids.
    id += kDigits[value % 36];
    value /= 36;
  }
  return id;
}

std::string timestamp_text(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  auto ms = time_point_cast<milliseconds>(time);
  // Times before 1970 become the epoch itself. A time 1,500 ms after it reads
  // "1970-01-01T00:00:01.500Z".
  if (ms.time_since_epoch().count() < 0) ms = sys_time<milliseconds>{};
  // Splits at midnight UTC: the whole days give the date and the remainder gives the clock time.
  auto days = floor<std::chrono::days>(ms);
  year_month_day date{days};
  hh_mm_ss clock{ms - days};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::string now_timestamp() {
  return timestamp_text(std::chrono::system_clock::now());
}

}  // namespace kiv::core
