/*
 * Checks the match score of one text against a query, and the filtering and ordering of a whole
 * palette by such scores. Results are indices into the entry list.
 */
#include "kiv-ui/palette_ranking.h"

#include <gtest/gtest.h>

namespace {

using kiv::ui::filter_palette;
using oskel::PaletteEntry;

TEST(PaletteRanking, ScoresTheWorkedExamples) {
  struct Case {
    std::string_view text, query;
    double score;
  };
  // The scores are products. "mer" in "Merge" is 0.9999 for the differing case times 0.99 for the
  // unmatched rest, 0.989901; "ov" takes a further 0.9 for the jump to a second word, giving
  // 0.8909109.
  const Case cases[] = {
      {"Merge", "Merge", 1.0},         {"Merge", "merge", 0.9999},
      {"Merge", "mer", 0.989901},      {"Open vault", "ov", 0.8909109},
      {"Select all", "sall", 0.89991}, {"Send to Codex", "codex", 0.89991},
      {"Draw", "dw", 0.1696432},       {"Draw", "x", 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(kiv::ui::palette_match_score(c.text, c.query), c.score, 1e-7)
        << c.text << " / " << c.query;
}

TEST(PaletteRanking, BestGroupFirstThenBestEntry) {
  const std::vector<PaletteEntry> entries = {
      {"settings", "Go", "Settings", {}},
      {"merge", "Actions", "Merge", {}},
      {"select-all", "Actions", "Select all", {}},
      {"kiv:abc123", "Kivs", "Sales call", {"Sales call", "sales", "q3"}},
      {"kiv:def456", "Kivs", "Setup notes", {"Setup notes"}},
  };
  using Order = std::vector<std::size_t>;
  // A blank query filters nothing and keeps the build order.
  EXPECT_EQ(filter_palette(entries, "  "), (Order{0, 1, 2, 3, 4}));
  EXPECT_EQ(filter_palette(entries, "zzz"), Order{});
  EXPECT_EQ(filter_palette(entries, " merge "), (Order{1}));
  // "se" starts "Settings" (Go) and both notes' ids only after "kiv:": Go
  // first; in Actions "Select all" outranks "Merge".
  const Order se = filter_palette(entries, "se");
  // Calling front on an empty vector is undefined, so the test stops here if nothing matched.
  ASSERT_FALSE(se.empty());
  EXPECT_EQ(se.front(), 0u);
  // "q3" appears in no title or id, only among the keywords of entry 3.
  EXPECT_EQ(filter_palette(entries, "q3"), (Order{3}));
  EXPECT_EQ(filter_palette(entries, "kiv"), (Order{3, 4})) << "equal scores keep build order";
  // A note's title match beats the Go group's weaker one.
  EXPECT_EQ(filter_palette(entries, "setup").front(), 4u);
}

}  // namespace
