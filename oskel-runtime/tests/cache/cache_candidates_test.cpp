// Cache-layer candidates and the environment hash.

#include "oskel-runtime/cache_candidates.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(CacheCandidates, ChangingDescendantsKeepTheirCardFromTheCache) {
  // 0 window, 1 card (cache root), 2 title, 3 icon (animating), 4 plain sibling.
  std::vector<CandidateInput> nodes(5);
  // The first value is the parent's index, the second marks the cache root and the last is the
  // node's own hash.
  nodes[1] = {0, true, false, false, 10};
  nodes[2] = {1, false, false, false, 20};
  nodes[3] = {1, false, false, false, 30};
  nodes[4] = {0, false, false, false, 40};
  auto r = cache_candidates(nodes);
  EXPECT_EQ(r.candidate, (std::vector<uint8_t>{0, 1, 1, 1, 0}));
  EXPECT_EQ(r.changing, (std::vector<uint8_t>{0, 0, 0, 0, 0}));
  // A subtree's hash sums its nodes: 10 + 20 + 30 for the card; the window adds the sibling's 40
  // and its own 0.
  EXPECT_EQ(r.subtree_hash[1], 60u);
  EXPECT_EQ(r.subtree_hash[0], 100u);
  // While the icon's track runs the card is painted directly.
  nodes[3].changing = true;
  r = cache_candidates(nodes);
  // The change climbs from the icon through the card to the window; the title and the sibling, not
  // above it, stay 0.
  EXPECT_EQ(r.changing, (std::vector<uint8_t>{1, 1, 0, 1, 0}));
  nodes[3].changing = false;
  nodes[2].escape = true;
  // An escaping descendant marks the card as changing too, with no track running.
  EXPECT_EQ(cache_candidates(nodes).changing[1], 1);
}

TEST(EnvHash, EveryInputAndItsOrderCount) {
  const auto base = [] {
    EnvHash h;
    h.optional_text("root/button").text("a").text("bc").byte(1).real(2.0f);
    return h.value();
  };
  EXPECT_EQ(base(), base());
  // The same letters split elsewhere, "ab" + "c" against "a" + "bc", must differ, so text
  // boundaries count.
  EnvHash split;
  split.optional_text("root/button").text("ab").text("c").byte(1).real(2.0f);
  EXPECT_NE(split.value(), base());
  EnvHash scale;
  scale.optional_text("root/button").text("a").text("bc").byte(1).real(1.0f);
  EXPECT_NE(scale.value(), base());
  // An absent text must not hash like a present one.
  EnvHash none;
  none.optional_text(std::nullopt).text("a").text("bc").byte(1).real(2.0f);
  EXPECT_NE(none.value(), base());
}

}  // namespace
}  // namespace oskel
