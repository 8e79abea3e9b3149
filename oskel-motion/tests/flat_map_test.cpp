/*
 * Runs the same random inserts and erases on FlatMap and std::unordered_map and compares them. The
 * caller supplies the hash on every call, so the test can choose how badly keys collide.
 */
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "oskel-motion/detail/flat_map.h"

namespace oskel::detail {
namespace {

// Inserting and erasing at random keeps the map equal to a reference map,
// including with colliding hashes that exercise the backward shift.
TEST(FlatMap, MatchesAReferenceMapUnderChurn) {
  // With a spread of 1 the 500 keys share one hash, with 7 they fall into seven, and with 1000
  // they keep distinct ones.
  for (const std::uint64_t spread : {1ull, 7ull, 1000ull}) {
    FlatMap<std::uint64_t> map;
    std::unordered_map<std::uint64_t, std::uint32_t> reference;
    std::mt19937_64 random(spread);
    auto hash = [spread](std::uint64_t k) { return (k % spread) * kHashMultiplier; };
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t key = random() % 500;
      if (random() % 3 == 0) {
        EXPECT_EQ(map.erase(key, hash(key)), reference.erase(key) == 1);
      } else {
        const auto value = static_cast<std::uint32_t>(random());
        map.insert_or_assign(key, hash(key), value);
        reference[key] = value;
      }
      if (i % 1000 == 0) {
        for (std::uint64_t k = 0; k < 500; ++k) {
          const auto it = reference.find(k);
          const auto found = map.find(k, hash(k));
          // This has to be an ASSERT: going on after a mismatch could dereference the reference
          // map's end iterator.
          ASSERT_EQ(found.has_value(), it != reference.end()) << k;
          if (found) {
            EXPECT_EQ(*found, it->second);
          }
        }
      }
    }
    EXPECT_EQ(map.size(), reference.size());
  }
}

}  // namespace
}  // namespace oskel::detail
