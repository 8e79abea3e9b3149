/*
 * Checks the change between UTC instants and local time under time zones set through the TZ
 * variable, including the hours that a clock change skips or repeats.
 */
#include "kiv-core/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_folder.h"

namespace kiv::core {
namespace {

// Each test sets the zone it needs and puts the old one back.
class LocalTime : public ::testing::Test {
 protected:
  void use_zone(const char* zone) { m_zone.set(zone); }

 private:
  testing::ScopedEnv m_zone{"TZ", nullptr};
};

TEST_F(LocalTime, FollowsTheZoneInTheEnvironment) {
  // One instant, noon UTC on 1 July, is read in each zone: Berlin is on summer time, two hours
  // ahead, so it shows 14:00.
  std::int64_t instant = utc_instant({2026, 7, 1, 12, 0, 0});
  use_zone("Europe/Berlin");
  EXPECT_EQ(local_utc_offset(instant), 2 * 3600);
  EXPECT_EQ(local_civil_time(instant), (CivilTime{2026, 7, 1, 14, 0, 0}));
  use_zone("America/Sao_Paulo");
  EXPECT_EQ(local_utc_offset(instant), -3 * 3600);
  use_zone("UTC");
  EXPECT_EQ(local_utc_offset(instant), 0);
}

// On 25 October 02:30 happens in Berlin at 00:30 UTC, still on summer time, and again at 01:30
// UTC. The first is taken. A time inside the March gap gives no instant at all.
TEST_F(LocalTime, SkipsGapsAndTakesTheEarlierOfRepeatedTimes) {
  use_zone("Europe/Berlin");
  struct Case {
    CivilTime local;
    std::optional<CivilTime> utc;
  } cases[] = {
      {{2026, 3, 29, 1, 59, 59}, CivilTime{2026, 3, 29, 0, 59, 59}},
      {{2026, 3, 29, 2, 30, 0}, std::nullopt},  // clocks jump from 02:00 to 03:00
      {{2026, 3, 29, 3, 0, 0}, CivilTime{2026, 3, 29, 1, 0, 0}},
      {{2026, 10, 25, 2, 30, 0}, CivilTime{2026, 10, 25, 0, 30, 0}},  // shown twice
      {{2026, 10, 25, 3, 0, 0}, CivilTime{2026, 10, 25, 2, 0, 0}},
      {{2026, 1, 15, 9, 0, 0}, CivilTime{2026, 1, 15, 8, 0, 0}},
  };
  for (const auto& c : cases) {
    auto instant = local_instant(c.local);
    // Asserting that both sides agree on having a value makes it valid to read c.utc below.
    ASSERT_EQ(instant.has_value(), c.utc.has_value()) << c.local.hour << ":" << c.local.minute;
    if (instant) {
      EXPECT_EQ(utc_civil_time(*instant), *c.utc);
    }
  }
}

}  // namespace
}  // namespace kiv::core
