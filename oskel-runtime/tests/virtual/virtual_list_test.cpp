// A virtual list's state on its own: row offsets, windows, fill margins,
// anchors, and key replacement.

#include "oskel-runtime/virtual_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace oskel {
namespace {

std::vector<std::string> keys(size_t n, const std::string& prefix = "r") {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// n rows of `height` in a viewport of `viewport`, measured when asked.
VirtualListState list(size_t n, float height, float viewport, bool measured = false) {
  VirtualListState s;
  s.viewport_height = viewport;
  virtual_list_set_estimated_height(s, height);
  virtual_list_build_rows(s, keys(n), 1, false, 0);
  if (measured) {
    for (const std::string& k : s.keys) virtual_list_record_height(s, k, height);
  }
  return s;
}

TEST(VirtualList, EmptyListHasNothingToShowOrFill) {
  VirtualListState s = list(0, 40, 400);
  EXPECT_EQ(virtual_list_visible_rows(s, false, 100), (std::pair<size_t, size_t>{0, 0}));
  EXPECT_FALSE(virtual_list_needs_fill(s, false, 0));
  EXPECT_EQ(virtual_list_excess_height(s, false, 0), 0);
  virtual_list_set_window(s, 0, 0);
  EXPECT_EQ(s.top_space, 0);
  EXPECT_EQ(s.bottom_space, 0);
  EXPECT_EQ(virtual_list_row_offsets(s).values(), std::vector<float>{0});
}

TEST(VirtualList, VisibleRowsClampToTheContent) {
  struct Case {
    size_t n;
    float s;
    bool pinned;
    std::pair<size_t, size_t> rows;
  };
  const Case cases[] = {
      {100, 0, false, {0, 10}},   // 10 rows of 40 in 400
      {100, 60, false, {1, 12}},  // row 1 starts above 60, row 11 before 460
      {100, 1e9f, false, {90, 100}}, {100, -50, false, {0, 10}},
      {100, 0, true, {90, 100}},  // pinned shows the end
      {5, 300, false, {0, 5}},    // shorter than the viewport: all rows
  };
  for (const Case& c : cases) {
    VirtualListState s = list(c.n, 40, 400);
    EXPECT_EQ(virtual_list_visible_rows(s, c.pinned, c.s), c.rows) << c.n << " " << c.s;
  }
}

TEST(VirtualList, PinnedWindowEndsAtTheLastRowAndKeepsThirtyTwoBefore) {
  VirtualListState s = list(1000, 40, 400);
  virtual_list_update_window(s, true, nullptr, 0);
  EXPECT_EQ(s.last, 1000u);
  EXPECT_LE(s.first, 1000u - 32);
  EXPECT_FALSE(s.anchor.has_value());
  EXPECT_FALSE(virtual_list_needs_fill(s, true, 0));
}

TEST(VirtualList, FillMarginIsWiderForLiveSources) {
  // Window [0, 20) of 40 pt rows ends at 800; viewport 400.
  for (const bool live : {false, true}) {
    VirtualListState s = list(1000, 40, 400);
    s.live_source = live;
    virtual_list_set_window(s, 0, 20);
    // Live: more rows once the window ends within 1.75 viewports (700) of
    // the viewport's bottom; children rows only within half a viewport.
    EXPECT_EQ(virtual_list_needs_fill(s, false, 0), live) << live;  // 800 - 400 = 400 left
    EXPECT_TRUE(virtual_list_needs_fill(s, false, 300)) << live;    // 100 left
  }
}

TEST(VirtualList, InsertingRowsAboveKeepsTheVisibleRowStill) {
  VirtualListState s = list(100, 40, 400, true);
  s.gap = 8;
  s.offsets_stale = true;
  // Scrolled to row 10 (10 × 48); three rows of 40 + 8 arrive on top.
  std::vector<std::string> next = keys(3, "new");
  for (const std::string& k : s.keys) next.push_back(k);
  s.anchor = virtual_list_build_rows(s, next, 2, true, 480);
  ASSERT_TRUE(s.anchor.has_value());
  EXPECT_EQ(s.anchor->key, "r10");
  EXPECT_EQ(virtual_list_anchor_shift(s), 3 * 48);
  EXPECT_TRUE(s.rows_changed);
  EXPECT_TRUE(s.rows_overlap);
}

TEST(VirtualList, HeightsChangeOffsetsOnlyWhenTheyDiffer) {
  VirtualListState s = list(3, 40, 400, true);
  virtual_list_row_offsets(s);
  virtual_list_record_height(s, "r1", 40);
  EXPECT_FALSE(s.offsets_stale);
  virtual_list_record_height(s, "r1", NAN);
  EXPECT_TRUE(s.offsets_stale);
  virtual_list_row_offsets(s);
  virtual_list_record_height(s, "r1", NAN);  // NaN is never equal
  EXPECT_TRUE(s.offsets_stale);
  virtual_list_record_height(s, "gone", 10);  // not a row: ignored
  // Measured rows keep their height when the estimate changes.
  VirtualListState t = list(3, 40, 400);
  virtual_list_record_height(t, "r0", 70);
  virtual_list_set_estimated_height(t, 20);
  EXPECT_EQ(t.heights, (std::vector<float>{70, 20, 20}));
}

TEST(VirtualList, KnownKeysKeepTheirHeightsAcrossReplacements) {
  VirtualListState s = list(3, 40, 400);
  virtual_list_record_height(s, "r2", 90);
  virtual_list_build_rows(s, {"r2", "x"}, 5, false, 0);
  EXPECT_EQ(s.heights, (std::vector<float>{90, 40}));
  EXPECT_EQ(s.stamps, (std::vector<uint64_t>{1, 5}));
  EXPECT_TRUE(s.rows_overlap);
}

TEST(VirtualList, ExcessCountsRealisedRowsBeyondTwoViewports) {
  VirtualListState s = list(1000, 40, 100);
  virtual_list_set_window(s, 0, 100);  // 4000 pt realised at s = 0
  // Overscan keeps the rows starting within 3 viewports of the top: eight
  // rows, 320 pt.
  EXPECT_EQ(virtual_list_excess_height(s, false, 0), 4000 - 320);
}

// A reader indexes into the table it holds: a change that would rebuild it
// under the reader is caught, and the table is rebuilt once the reader is done.
TEST(VirtualListDeathTest, OffsetsAreNotRebuiltUnderAReader) {
  VirtualListState s = list(3, 40, 400);
  {
    const RowOffsets held = virtual_list_row_offsets(s);
    EXPECT_EQ(held[3], 120);
    const RowOffsets second = virtual_list_row_offsets(s);  // current: only read
    EXPECT_EQ(second.size(), 4u);
    virtual_list_set_estimated_height(s, 50);
    EXPECT_DEATH(virtual_list_row_offsets(s), "already borrowed");
  }
  EXPECT_EQ(virtual_list_row_offsets(s)[3], 150);
}

// Whether a realised row was already there: an old key that was realised
// when the commit began, or any old row of a list whose keys never changed.
TEST(VirtualList, RowChangedTellsRowsThatWereThereFromRowsThatEnter) {
  struct Case {
    const char* what;
    uint64_t row_stamp;
    bool rows_changed;
    bool realised;
    bool there;
  };
  const Case cases[] = {
      {"old row of an unchanged list", 1, false, false, true},
      {"old realised row of a changed list", 1, true, true, true},
      {"old row entering a changed list's window", 1, true, false, false},
      {"row that joined in this commit", 4, false, true, false},
  };
  for (const Case& c : cases) {
    VirtualListState s = list(3, 40, 400);
    s.stamps[1] = c.row_stamp;
    s.rows_changed = c.rows_changed;
    if (c.realised) s.realised_row_keys.insert("r1");
    EXPECT_EQ(virtual_list_row_changed(s, 1, 4), c.there) << c.what;
    EXPECT_EQ(s.seen_row_keys.contains("r1"), !c.there) << c.what;
  }
}

// With the rows realised before, the window keeps those for free and
// reaches only half a viewport beyond the visible rows for new ones.
TEST(VirtualList, TheWindowFavoursRowsRealisedBefore) {
  VirtualListState s = list(1000, 40, 400);
  std::unordered_set<std::string> realised;
  for (size_t i = 95; i < 140; ++i) realised.insert("r" + std::to_string(i));
  // Visible at 4000: rows 100..110; overscan 80..130.
  virtual_list_update_window(s, false, &realised, 4000);
  EXPECT_EQ(s.first, 90u);  // 95..99 free, then 5 new rows of 200 pt
  EXPECT_EQ(s.last, 130u);  // realised up to the overscan's end
  virtual_list_update_window(s, false, nullptr, 4000);
  EXPECT_EQ(s.first, 80u);
  EXPECT_EQ(s.last, 130u);
}

}  // namespace
}  // namespace oskel
