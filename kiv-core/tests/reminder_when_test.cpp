/*
 * Checks parse_when, which turns a typed time into an instant, given the current time. The inputs
 * are read in Berlin's zone and compared as UTC text, so each expected value also shows the local
 * offset that was applied.
 */
#include "kiv-core/reminder_when.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "kiv-core/reminders.h"

namespace kiv::core {
namespace {

// The C library keeps its own copy of the zone rules, so tzset must follow each change of TZ.
// Clearing TZ afterwards keeps Berlin time out of later tests.
class WhenInZone : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};

// "none" stands for a refused text and cannot be mistaken for a timestamp. The current time is
// dereferenced unchecked, so it must be valid RFC 3339.
std::string when(std::string_view text, const char* now) {
  auto instant = parse_when(text, *parse_rfc3339(now));
  return instant ? utc_timestamp_text(*instant) : "none";
}

TEST_F(WhenInZone, ReadsEveryFormTheGuideNames) {
  struct Case {
    const char* text;
    const char* now;
    const char* expected;
  };
  // A date alone means 9:00 local time. Without an offset, 14:30 is local: 13:30 UTC in November,
  // 12:30 in July. An explicit Z or +02:00 overrides the zone.
  const Case cases[] = {
      {"+30m", "2026-11-19T10:00:00.000Z", "2026-11-19T10:30:00.000Z"},
      {"+2h", "2026-11-19T10:00:00.000Z", "2026-11-19T12:00:00.000Z"},
      {"+3d", "2026-11-19T10:00:00.000Z", "2026-11-22T10:00:00.000Z"},
      {"+1w", "2026-11-19T10:00:00.000Z", "2026-11-26T10:00:00.000Z"},
      {"+90m", "2026-12-31T23:00:00.000Z", "2027-01-01T00:30:00.000Z"},
      // Tomorrow at 9:00 Berlin time (UTC+1 in winter), as the reminder menu;
      // 23:30 UTC is already the next day there.
      {"tomorrow", "2026-11-19T23:30:00.000Z", "2026-11-21T08:00:00.000Z"},
      {"tomorrow", "2026-11-19T10:00:00.000Z", "2026-11-20T08:00:00.000Z"},
      {"2026-11-20", "2026-11-19T10:00:00.000Z", "2026-11-20T08:00:00.000Z"},
      {"2026-11-20 14:30", "2026-11-19T10:00:00.000Z", "2026-11-20T13:30:00.000Z"},
      {"2026-07-20 14:30", "2026-07-19T10:00:00.000Z", "2026-07-20T12:30:00.000Z"},
      {"2026-11-20T14:30:15", "2026-11-19T10:00:00.000Z", "2026-11-20T13:30:15.000Z"},
      {"2026-11-20T14:30:00Z", "2026-11-19T10:00:00.000Z", "2026-11-20T14:30:00.000Z"},
      {"2026-11-20T14:30:00+02:00", "2026-11-19T10:00:00.000Z", "2026-11-20T12:30:00.000Z"},
      {"2026-11-20T14:30:00.250Z", "2026-11-19T10:00:00.000Z", "2026-11-20T14:30:00.250Z"},
      {"2024-02-29", "2024-01-01T00:00:00.000Z", "2024-02-29T08:00:00.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(when(c.text, c.now), c.expected) << c.text;
}

// The match is exact, with no trimming and no change of case. A count must be a whole number above
// zero, and the huge week count would overflow 64 bits even in seconds. 29 February is refused for
// 2025, yet accepted above for 2024.
TEST_F(WhenInZone, RefusesWhatItCannotRead) {
  const char* refused[] = {
      "",
      "+",
      "+m",
      "+0m",
      "+-5m",
      "+5s",
      "+5",
      "+1.5h",
      "+ 5m",
      "+999999999999999w",
      "5m",
      "Tomorrow",
      "tomorrow ",
      "next week",
      "2026-13-01",
      "2026-02-30",
      "2025-02-29",
      "2026-11-20 25:00",
      "2026-11-20 14:60",
      "2026-11-20 14",
      "2026-11-2",
      "20-11-2026",
      "2026/11/20",
      // Berlin's clocks skip 2:00-3:00 on the last Sunday of March.
      "2026-03-29 02:30",
  };
  // The quotes make the empty text and the trailing space visible in a failure message.
  for (const char* text : refused)
    EXPECT_EQ(when(text, "2026-11-19T10:00:00.000Z"), "none") << '"' << text << '"';
}

}  // namespace
}  // namespace kiv::core
