#include <gtest/gtest.h>

#include <set>

#include "../src/siphash.h"
#include "kiv-core/ids.h"

namespace kiv::core {
namespace {

TEST(SipHash, MatchesThePublishedSipHash24Vectors) {
  // Key 00..0f; messages 00, 01, ... of length 0 and 15 (the paper's vectors).
  unsigned char message[15];
  for (int i = 0; i < 15; ++i) message[i] = static_cast<unsigned char>(i);
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  EXPECT_EQ(detail::siphash(2, 4, k0, k1, message, 0), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(detail::siphash(2, 4, k0, k1, message, 15), 0xa129ca6149be45e5ULL);
}

TEST(NoteIds, AreSixBase36CharactersThatDifferEveryCall) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string id = new_note_id();
    ASSERT_EQ(id.size(), 6u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << id;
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
  for (const auto& c : cases) EXPECT_EQ(timestamp_text(c.time), c.text);
  std::string before = timestamp_text(system_clock::now());
  std::string now = now_timestamp();
  EXPECT_LE(before, now);
  EXPECT_EQ(now.size(), 24u);
}

}  // namespace
}  // namespace kiv::core
