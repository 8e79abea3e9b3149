/*
 * Checks the form and distinctness of random UUIDs, the complete filling of a large buffer, and
 * that repeated 64-bit values differ. The checks on random content are statistical, with limits
 * far from what uniform bytes give.
 */
#include "crypto/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kiv::crypto {
namespace {

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

TEST(Random, UuidsAreCanonicalVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string uuid = random_uuid_v4();
    ASSERT_EQ(uuid.size(), 36u);
    for (std::size_t at = 0; at < uuid.size(); ++at) {
      if (at == 8 || at == 13 || at == 18 || at == 23)
        ASSERT_EQ(uuid[at], '-') << uuid;
      else
        ASSERT_TRUE(is_lower_hex(uuid[at])) << uuid;
    }
    EXPECT_EQ(uuid[14], '4') << uuid;
    // Position 19 holds the variant: its top two bits are 10, which leaves 8, 9, a or b.
    EXPECT_NE(std::string_view("89ab").find(uuid[19]), std::string_view::npos) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Random, FillsLargeBuffersCompletely) {
  // Filled evenly, 1048576 bytes hold about 4096 zeros, roughly half the limit of 8000 below.
  std::vector<std::uint8_t> bytes(1 << 20, 0);
  fill_random(bytes);
  // Every byte value shows up in a megabyte of random bytes; a buffer left
  // partly unfilled would show a pile of zeros instead.
  EXPECT_LT(std::count(bytes.begin(), bytes.end(), 0), 8000);
  std::set<std::uint8_t> values(bytes.begin(), bytes.end());
  EXPECT_EQ(values.size(), 256u);
  EXPECT_NE(random_u64_from_system(), random_u64_from_system());
}

TEST(Random, CheapValuesDifferOnEveryCallAlsoWithinOneClockTick) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 10000; ++i) seen.insert(random_u64());
  EXPECT_EQ(seen.size(), 10000u);
}

}  // namespace
}  // namespace kiv::crypto
