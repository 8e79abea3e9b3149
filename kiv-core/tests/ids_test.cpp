/*
 * Checks the shape and spread of new note ids, and the fixed 24-character UTC text of timestamps.
 */
#include <gtest/gtest.h>

#include <set>

#include "kiv-core/ids.h"

namespace kiv::core {
namespace {

TEST(NoteIds, AreSixBase36CharactersThatDifferEveryCall) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string id = new_note_id();
    ASSERT_EQ(id.size(), 6u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << id;
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 1990u);  // 36^6 ids: a clash or two at most
}

TEST(Timestamps, PrintUtcWithMilliseconds) {
  using namespace std::chrono;
  struct Case {
    sys_time<milliseconds> time;
    const char* text;
  } cases[] = {
      {sys_days{2026y / 3 / 14} + 9h + 26min + 53s + 589ms, "2026-03-14T09:26:53.589Z"},
      {sys_days{2000y / 2 / 29} + 23h + 59min + 59s + 999ms, "2000-02-29T23:59:59.999Z"},
      {sys_days{1970y / 1 / 1} + 5ms, "1970-01-01T00:00:00.005Z"},
      {sys_days{1969y / 12 / 31}, "1970-01-01T00:00:00.000Z"},
  };
  // The last case lies a day before 1970 and prints as the start of 1970, so earlier times are
  // raised to the epoch.
  for (const auto& c : cases) EXPECT_EQ(timestamp_text(c.time), c.text);
  std::string before = timestamp_text(system_clock::now());
  std::string now = now_timestamp();
  // Fields of fixed width, largest unit first, make text order the same as time order, so plain
  // string comparison works.
  EXPECT_LE(before, now);
  EXPECT_EQ(now.size(), 24u);
}

}  // namespace
}  // namespace kiv::core
