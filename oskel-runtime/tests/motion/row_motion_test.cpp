// Row motion of virtual stacks through real commits and frames on the
// virtual clock: rows that swap slide by their reorder offsets, new rows of
// a pinned list unfold, removed rows fold away in place, a width change
// opens the settle window, and a stack that leaves takes its state along.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "hub_fixture.h"
#include "motion/fold_hold.h"
#include "motion/row_motion.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/sticky_layout.h"

namespace oskel {
namespace {

struct RowsFixture : HubFixture {
  std::vector<std::string> keys{"a", "b", "c"};
  std::map<std::string, float> heights;
  // Rows named here hold one 20 pt box below this much padding; a row
  // without a height of its own then grows with it.
  std::map<std::string, float> pads;
  std::set<std::string> grow_only;      // rows that never shrink below what shows
  std::set<std::string> faded;          // rows nobody sees (opacity 0)
  std::set<std::string> leaving;        // rows that fade out and shrink when removed
  std::set<std::string> matched;        // rows whose key is their matched id
  std::map<std::string, float> nudged;  // rows moved down by an offset of their own
  // Rows whose box below the padding slides its content by itself.
  std::set<std::string> sliding;
  // Rows with a transition of their own; the others follow the list's.
  std::set<std::string> own_spring;
  std::optional<std::string> landing;  // a box below the list takes this matched id
  float view_height = 400;
  bool pinned = true;
  bool shown = true;
  float list_width = 300;

  RowsFixture() {
    core().frame.view = [this](Cx&) { return view(); };
    refresh();
  }

  Element view() {
    Element list =
        Element().key("list").column().gap(8).width(list_width).growth(GrowthSpec{}).virtualize(40);
    for (const std::string& k : keys) {
      const auto h = heights.find(k);
      const auto pad = pads.find(k);
      if (pad != pads.end()) {
        Element row = Element().key(k).fill_width().column().padding_top(pad->second);
        if (h != heights.end()) row = std::move(row).height(h->second);
        if (own_spring.contains(k)) row = std::move(row).spring_transition(0.3f, 0.0f);
        Element x = Element().key("x").height(20).fill_width();
        if (sliding.contains(k)) x = std::move(x).slide_content();
        list = std::move(list).child(std::move(row).child(std::move(x)));
        continue;
      }
      Element row = Element()
                        .key(k)
                        .height(h == heights.end() ? 40.0f : h->second)
                        .fill_width()
                        .opacity(faded.contains(k) ? 0.0f : 1.0f)
                        .grow_only(grow_only.contains(k));
      if (matched.contains(k)) row = std::move(row).matched_id(k);
      if (const auto n = nudged.find(k); n != nudged.end())
        row = std::move(row).offset(0, n->second);
      if (own_spring.contains(k)) row = std::move(row).spring_transition(0.3f, 0.0f);
      if (leaving.contains(k)) {
        PresenceSpec exit;
        exit.exit_duration = 0.3f;
        exit.exit.opacity = 0;
        exit.exit.scale = 0.5f;
        row = std::move(row).presence(exit);
      }
      list = std::move(list).child(std::move(row));
    }
    Element viewport = Element().key("view").width(300).height(view_height).column();
    viewport = pinned ? std::move(viewport).scroll_pinned_to_end() : std::move(viewport).scroll();
    viewport = std::move(viewport).child(std::move(list));
    Element root = Element().key("root").fill();
    if (shown) root = std::move(root).child(std::move(viewport));
    if (landing)
      root = std::move(root).column().child(
          Element().key("landing").size(list_width, 40).matched_id(*landing));
    return root;
  }

  void refresh() {
    core().tree.dirty = 1;
    frame();
  }
  // The user scrolled the viewport: it is not pinned to its end and keeps a
  // scroll state, whose anchor holds the rows in view.
  void scroll_by_hand() {
    pinned = false;
    refresh();
    (void)scroll();
  }
  void frame(double dt = 1.0 / 60) { frame_tick(core(), 0, dt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  RowMotionState& motion() { return core().moves.row_motion; }
  NodeId id(std::string_view path) {
    for (const RetainedNode& n : core().tree.nodes) {
      if (n.path == path) return n.node_id;
    }
    ADD_FAILURE() << "no node " << path;
    return 0;
  }
  StackMotion& stack() { return motion().stacks.at(id("root/view/list")); }
  RowMotion& row(std::string_view key) {
    return motion().rows.at(id(std::string("root/view/list/") + std::string(key)));
  }
  ViewportScroll& scroll() {
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i) {
      if (core().tree.nodes[i].path == "root/view") return viewport_scroll_entry(core(), i);
    }
    ADD_FAILURE() << "no viewport";
    return viewport_scroll_entry(core(), 0);
  }
  // The painted top (pixels) of node `path`.
  float painted_top(std::string_view path) {
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i) {
      if (core().tree.nodes[i].path == path) return core().paint.rects[i].y;
    }
    ADD_FAILURE() << "no node " << path;
    return 0;
  }
  std::optional<uint32_t> index(std::string_view key) {
    const std::string path = std::string("root/view/list/") + std::string(key);
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i) {
      if (core().tree.nodes[i].path == path) return i;
    }
    return std::nullopt;
  }
};

TEST(RowRevealTrim, HidesTheUnwrittenPartOfTheLastLineOnA64thGrid) {
  // Half of a 20 pt single line: 0.5 × 20 × 0.52 = 5.2, on the grid 333/64.
  EXPECT_EQ(row_reveal_trim(0.5f, 20, true), 5.203125f);
  EXPECT_EQ(row_reveal_trim(0.5f, 20, false), 8.203125f);  // 8.2 → 525/64
  EXPECT_EQ(row_reveal_trim(1.0f, 20, true), 0.0f);
}

TEST(RowMotion, AStackSeenTheFirstTimeShowsItsRowsAtTheirExtents) {
  RowsFixture f;
  for (const char* k : {"a", "b", "c"}) {
    EXPECT_EQ(f.row(k).track.value, 40) << k;
    EXPECT_FALSE(row_motion_moving(f.row(k))) << k;
  }
  EXPECT_EQ(f.stack().order.size(), 3u);
  EXPECT_TRUE(f.stack().reorder_offsets.empty());
  EXPECT_FALSE(f.stack().moving);
}

// A commit builds its merged row order in the buffer the order before last
// left behind, and the row pass's lists keep their storage: a steady commit
// allocates none of them again.
TEST(RowMotion, EachCommitBuildsItsRowOrderInTheBufferTheOneBeforeLeft) {
  RowsFixture f;
  f.refresh();
  const NodeId* const first = f.stack().order.data();
  const uint32_t* const rows = f.core().tree.commit_scratch.row_pass.rows.data();
  f.refresh();
  const NodeId* const second = f.stack().order.data();
  EXPECT_NE(second, first);
  f.refresh();
  EXPECT_EQ(f.stack().order.data(), first);
  f.refresh();
  EXPECT_EQ(f.stack().order.data(), second);
  EXPECT_EQ(f.core().tree.commit_scratch.row_pass.rows.data(), rows);
  EXPECT_EQ(f.stack().order.size(), 3u);
  EXPECT_TRUE(f.stack().reorder_offsets.empty());
}

TEST(RowMotion, SwappedRowsSlideFromTheirOldPlaces) {
  RowsFixture f;
  f.keys = {"b", "a", "c"};
  f.refresh();
  const StackMotion& stack = f.stack();
  // Rows of 40 with a gap of 8: each moved by one row and one gap.
  EXPECT_EQ(stack.reorder_offsets.at(f.id("root/view/list/a")), -48);
  EXPECT_EQ(stack.reorder_offsets.at(f.id("root/view/list/b")), 48);
  EXPECT_FALSE(stack.reorder_offsets.contains(f.id("root/view/list/c")));
  // Each starts where it was and slides to its new place.
  const auto a = scene_offset_value(f.core().motion, f.id("root/view/list/a"));
  ASSERT_TRUE(a);
  EXPECT_LT((*a)[1], -40);
  const float painted_a = f.core().paint.rects[*f.index("a")].y;
  EXPECT_LT(painted_a, 20);  // still near the top, where a was
  f.frames(60);
  const auto settled = scene_offset_value(f.core().motion, f.id("root/view/list/a"));
  EXPECT_EQ((*settled)[1], 0);
  EXPECT_EQ(f.core().paint.rects[*f.index("a")].y, 48);
}

// A row slides from where it showed whether or not its element moves it
// by an offset of its own, and when it changes places again on its way it
// turns from where it shows.
TEST(RowMotion, RowsSwappedBackWhileSlidingTurnFromWhereTheyShow) {
  for (const float nudge : {0.0f, 4.0f}) {
    SCOPED_TRACE(nudge);
    RowsFixture f;
    if (nudge != 0) f.nudged["a"] = nudge;
    f.refresh();
    f.frames(30);
    f.keys = {"b", "a", "c"};
    f.refresh();
    EXPECT_LT(f.core().paint.rects[*f.index("a")].y, 20 + nudge);  // near where it was
    f.frames(6);
    const float sliding = f.core().paint.rects[*f.index("a")].y;
    ASSERT_GT(sliding, 12 + nudge);  // on its way down to 48
    ASSERT_LT(sliding, 44 + nudge);
    f.keys = {"a", "b", "c"};
    f.refresh();
    // Its way back starts where it showed, not at its new place or its old.
    EXPECT_NEAR(f.core().paint.rects[*f.index("a")].y, sliding, 6);
    f.frames(60);
    EXPECT_EQ(f.core().paint.rects[*f.index("a")].y, nudge);
  }
}

TEST(RowMotion, ANewRowOfAPinnedListUnfoldsAndRowsBelowFollowIt) {
  RowsFixture f;
  f.keys = {"a", "n", "b", "c"};
  f.refresh();
  EXPECT_TRUE(f.stack().moving);
  // It shows nothing yet; the rows below paint where they were.
  const float b_before = f.core().paint.rects[*f.index("b")].y;
  EXPECT_LT(f.row("n").track.value, 40);
  EXPECT_LT(b_before, 96);
  f.frames(90);
  EXPECT_EQ(f.row("n").track.value, 40);
  EXPECT_FALSE(f.stack().moving);
  EXPECT_TRUE(f.stack().places.empty());
  EXPECT_EQ(f.core().paint.rects[*f.index("b")].y, 96);
}

TEST(RowMotion, RowsThatOnlyEnterTheRealisedWindowShowAtTheirExtent) {
  // A long list that never scrolled: removing rows at its top brings rows
  // below into the window; they are not new and do not unfold.
  RowsFixture f;
  f.pinned = false;
  f.keys.clear();
  for (int i = 0; i < 60; ++i) f.keys.push_back("r" + std::to_string(i));
  f.refresh();
  const size_t last = f.core().scroll.virtual_lists.at("root/view/list").last;
  ASSERT_LT(last, 60u);
  f.keys.erase(f.keys.begin(), f.keys.begin() + 5);
  f.keys.push_back("fresh");
  f.refresh();
  const std::string entered = "r" + std::to_string(last);
  ASSERT_TRUE(f.index(entered));
  EXPECT_EQ(f.row(entered).track.value, 40);
  EXPECT_FALSE(row_motion_moving(f.row(entered)));
}

TEST(RowMotion, AHiddenRowOfAListThatReplacedEveryRowFadesOutToEnterAgain) {
  // Every row the viewport shows is replaced; "e" and "f" stay below it,
  // where nobody sees them: "f" is beyond the viewport, "e" faded out too.
  RowsFixture f;
  f.pinned = false;
  f.view_height = 100;
  f.keys = {"a", "b", "c", "d", "e", "f"};
  f.faded = {"e"};
  f.refresh();
  f.frames(30);
  const auto phase = [&](std::string_view key) {
    const auto index =
        scene_node_index(f.core().motion, f.id("root/view/list/" + std::string(key)));
    return index ? f.core().motion.scene.nodes[*index].phase : -1;
  };
  ASSERT_EQ(phase("e"), kShown);
  ASSERT_EQ(phase("f"), kShown);
  f.keys = {"w", "x", "y", "z", "e", "f"};
  f.refresh();
  const VirtualListState& list = f.core().scroll.virtual_lists.at("root/view/list");
  ASSERT_TRUE(list.rows_changed);
  ASSERT_FALSE(list.rows_overlap);
  EXPECT_EQ(list.hidden_keys, (std::unordered_set<std::string>{"e", "f"}));
  EXPECT_EQ(phase("e"), kEntering);
  EXPECT_EQ(phase("f"), kEntering);
}

TEST(RowMotion, ARemovedRowFoldsAwayInPlaceAndIsDroppedOnceFolded) {
  RowsFixture f;
  const NodeId b = f.id("root/view/list/b");
  f.keys = {"a", "c"};
  f.refresh();
  const StackMotion& stack = f.stack();
  ASSERT_EQ(stack.order.size(), 3u);
  EXPECT_EQ(stack.order[1], b);
  EXPECT_NEAR(stack.exit_deadlines.at(b), f.core().frame.frame_clock + kRowFoldDelay, 0.02);
  EXPECT_EQ(f.motion().rows.at(b).track.goal, 0);
  f.frames(90);
  EXPECT_LE(f.motion().rows.at(b).track.value, 0.01f);
  f.refresh();
  EXPECT_EQ(f.stack().order.size(), 2u);
  EXPECT_FALSE(f.motion().rows.contains(b));
}

// A row the last commit laid out below the window, scrolled into view
// since without a commit, folds away where it shows instead of at once.
TEST(RowMotion, ARowScrolledIntoViewSinceTheLastCommitFoldsWhereItShows) {
  RowsFixture f;
  f.pinned = false;
  f.keys.clear();
  for (int i = 0; i < 14; ++i) f.keys.push_back("r" + std::to_string(i));
  f.refresh();
  f.frames(60);  // the new rows have unfolded
  f.refresh();   // r8 (top 384) showed only its first 16 points
  f.scroll().y = 72;
  f.frames(2);
  const float r9 = f.painted_top("root/view/list/r9");
  ASSERT_NEAR(r9, 360, 1);
  const NodeId r8 = f.id("root/view/list/r8");
  std::erase(f.keys, "r8");
  f.refresh();
  EXPECT_GT(f.motion().rows.at(r8).track.value, 30);
  f.frames(4);
  const float sliding = f.painted_top("root/view/list/r9");
  EXPECT_LT(sliding, r9 - 2);
  EXPECT_GT(sliding, r9 - 46);
}

TEST(RowMotion, AGrowOnlyRowKeepsWhatItShowsWhenItsContentShrinks) {
  RowsFixture f;
  f.grow_only = {"b"};
  f.refresh();
  f.heights = {{"a", 20}, {"b", 20}};
  f.refresh();
  f.frames(90);
  EXPECT_EQ(f.row("a").track.value, 20);
  EXPECT_EQ(f.row("b").track.value, 40);
  EXPECT_TRUE(f.row("b").was_grow_only);
  // Growing is what it still does.
  f.heights = {{"b", 60}};
  f.refresh();
  f.frames(90);
  EXPECT_EQ(f.row("b").track.value, 60);
}

// A removed row nobody could see in the last frame, because it lay outside
// the window or was drawn fully transparent, goes at once instead of folding.
TEST(RowMotion, ARemovedRowNobodySawGoesAtOnce) {
  for (const bool outside : {true, false}) {
    SCOPED_TRACE(outside ? "outside the window" : "transparent");
    RowsFixture f;
    if (!outside) {
      f.faded = {"b"};
      f.refresh();
      f.frames(60);  // faded out
    }
    const NodeId b = f.id("root/view/list/b");
    if (outside) f.core().paint.on_screen[*f.index("b")] = 0;
    f.keys = {"a", "c"};
    f.refresh();
    EXPECT_EQ(f.stack().order.size(), 2u);
    EXPECT_FALSE(f.motion().rows.contains(b));
  }
}

TEST(RowMotion, RowsOfAScrolledUnpinnedListJumpButStillSlideWhenReordered) {
  RowsFixture f;
  // The anchor of a viewport scrolled by hand holds the rows in view, so
  // extents jump.
  f.scroll_by_hand();
  f.keys = {"a", "n", "b", "c"};
  f.refresh();
  EXPECT_EQ(f.row("n").track.value, 40);
  EXPECT_FALSE(f.stack().moving);
  f.keys = {"b", "a", "n", "c"};
  f.refresh();
  EXPECT_EQ(f.stack().reorder_offsets.at(f.id("root/view/list/b")), 96);
}

TEST(RowMotion, ARevealIntoAScrolledListLetsKnownRowsSpringWhileNewOnesShowAtOnce) {
  for (const bool reveal : {false, true}) {
    RowsFixture f;
    f.scroll_by_hand();
    f.heights["a"] = 80;
    f.keys = {"a", "n", "b", "c"};
    if (reveal) f.core().requests.reveals.push_back({"b", std::nullopt, false, false});
    f.refresh();
    EXPECT_EQ(f.row("n").track.value, 40) << reveal;  // new to the motion: at its extent
    if (reveal) {
      // The row the motion knew springs to its new extent.
      EXPECT_LT(f.row("a").track.value, 80);
      EXPECT_TRUE(row_motion_moving(f.row("a")));
      f.frames(90);
      EXPECT_EQ(f.row("a").track.value, 80);
    } else {
      EXPECT_EQ(f.row("a").track.value, 80);  // the anchor holds the view: it jumps
    }
  }
}

// A reveal into the list still under way in a later commit keeps a row
// that is moving on its spring; without one the anchor makes it jump.
TEST(RowMotion, ARevealStillUnderWayKeepsAMovingRowOnItsSpring) {
  for (const bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "reveal pending" : "no reveal");
    RowsFixture f;
    f.scroll_by_hand();
    f.heights["a"] = 80;
    f.core().requests.reveals.push_back({"b", std::nullopt, false, false});
    f.refresh();
    ASSERT_TRUE(row_motion_moving(f.row("a")));
    f.core().scroll.key_requests.clear();
    if (pending) f.core().scroll.key_requests = {{"root/view", "root/view/list/b", "list"}};
    f.heights["a"] = 120;
    f.refresh();
    if (pending) {
      EXPECT_LT(f.row("a").track.value, 120);
      EXPECT_TRUE(row_motion_moving(f.row("a")));
    } else {
      EXPECT_EQ(f.row("a").track.value, 120);
    }
  }
}

TEST(RowMotion, StickyContentOfTheViewportTakesTheAnchorsPlace) {
  RowsFixture f;
  f.scroll_by_hand();
  f.core().scroll.sticky.add(StickyEntry{"root/view/list/c", "root/view", {}, {}, 0});
  f.heights["a"] = 80;
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  // No anchor jump: the row springs, the sticky entry holds what shows.
  EXPECT_LT(f.row("a").track.value, 80);
}

TEST(RowMotion, AShrinkingRowWithATransitionOfItsOwnSkipsThePartOfItsFoldNobodySees) {
  // Rows a and b above c (40 each, gap 8): c's top paints at 96, the
  // viewport shows 400 points. A c of 600 reaches 296 past the bottom; with
  // a transition of its own it folds from where its bottom shows,
  // 600 - 296 = 304. A c of 200 shows whole and folds from 200. A c without
  // one follows the list's spring from all it had.
  struct Case {
    float tall;
    bool own;
    float starts_at;
  };
  for (const Case c : {Case{600, true, 304}, Case{200, true, 200}, Case{600, false, 600}}) {
    RowsFixture f;
    f.pinned = false;
    f.heights["c"] = c.tall;
    if (c.own) f.own_spring.insert("c");
    f.refresh();
    f.frames(120);
    ASSERT_EQ(f.row("c").track.value, c.tall);
    EXPECT_EQ(f.row("c").track.moves_by(FollowerSpring::own), c.own);
    f.heights["c"] = 40;
    f.refresh();
    const float shown = f.row("c").track.value;
    EXPECT_LE(shown, c.starts_at + 0.01f) << c.tall;
    EXPECT_GT(shown, c.starts_at - 30) << c.tall;                 // one frame of folding at most
    const auto place = row_paint_place(f.core(), *f.index("c"));  // what the paint clips it to
    ASSERT_TRUE(place) << c.tall;
    EXPECT_EQ(place->extent, shown) << c.tall;
    f.frames(120);
    EXPECT_EQ(f.row("c").track.value, 40) << c.tall;
  }
}

TEST(RowMotion, AWidthChangeAboveAQuarterPointOpensTheSettleWindow) {
  struct Case {
    float width;
    bool opens;
  };
  for (const Case c : {Case{300.25f, false}, Case{300.26f, true}}) {
    RowsFixture f;
    f.list_width = c.width;
    f.refresh();
    EXPECT_EQ(f.stack().settle_until[0] > 0, c.opens) << c.width;
  }
}

// A reveal that holds the end of the list in view follows a row that comes
// in at the end; a reveal of one row stays on that row.
TEST(RowMotion, ARevealOfTheEndFollowsARowThatComesInAtTheEnd) {
  RowsFixture f;
  for (const bool at_end : {true, false}) {
    SCOPED_TRACE(at_end);
    const std::string last = "root/view/list/" + f.keys.back();
    f.core().scroll.key_requests = {{"root/view", last, "list", false, at_end}};
    f.keys.push_back(f.keys.back() + "+");
    WindowRequests requests;
    run_commit(f.core(), f.core().frame.view, requests);
    ASSERT_EQ(f.core().scroll.key_requests.size(), 1u);
    const ScrollToKeyRequest& reveal = f.core().scroll.key_requests[0];
    EXPECT_EQ(reveal.target, at_end ? "root/view/list/" + f.keys.back() : last);
    EXPECT_EQ(reveal.scope.has_value(), !at_end);
  }
}

TEST(RowMotion, AStackThatLeavesTakesItsRowsMotionAlong) {
  RowsFixture f;
  f.keys = {"a", "n", "b", "c"};
  f.refresh();
  ASSERT_EQ(f.motion().rows.size(), 4u);
  f.shown = false;
  f.refresh();
  EXPECT_TRUE(f.motion().stacks.empty());
  EXPECT_TRUE(f.motion().rows.empty());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// The content of a row whose layout moved inside the row jumps to its new
// frame and slides from where it showed, unless the row itself is still
// unfolding the other way: then the row's motion carries it.
TEST(ContentSlide, RowContentSlidesFromWhereItShowedUnlessTheRowMovesAgainstIt) {
  struct Case {
    const char* name;
    bool fixed_row;
    float pad;
    float offset;  // the content's offset right after the commit
    bool held;
  };
  const Case cases[] = {
      {"a fixed row", true, 10, -10, false},
      {"a move of 1/64 pt", true, 1.0f / 64, 0, false},
      {"a growing row", false, 10, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowsFixture f;
    f.pads["a"] = 0;
    if (c.fixed_row) f.heights["a"] = 40;
    f.refresh();
    f.frames(30);
    const NodeId x = f.id("root/view/list/a/x");
    const auto mode = [&]() -> std::optional<LayoutMotionMode> {
      for (const RetainedNode& n : f.core().tree.nodes)
        if (n.node_id == x) return n.mode;
      return std::nullopt;
    };
    EXPECT_EQ(mode(), LayoutMotionMode::row_content);

    f.pads["a"] = c.pad;
    f.refresh();
    // The frame is the new one at once.
    const auto frame = scene_prop_current(f.core().motion, x, prop::kFrame);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)[1], c.pad);
    const auto offset = scene_offset_value(f.core().motion, x);
    if (c.offset == 0) {
      EXPECT_TRUE(!offset || (*offset)[1] == 0);
    } else {
      ASSERT_TRUE(offset);
      EXPECT_LE((*offset)[1], c.offset / 2);  // on its way back from c.offset
    }
    const auto& holds = f.stack().row_holds;
    EXPECT_EQ(holds.size(), c.held ? 1u : 0u);
    if (c.held) {
      EXPECT_EQ(holds[0].node, x);
      EXPECT_EQ(holds[0].row, f.id("root/view/list/a"));
      EXPECT_EQ(holds[0].slide, -10);
    }
    f.frames(60);
    const auto settled = scene_offset_value(f.core().motion, x);
    EXPECT_TRUE(!settled || (*settled)[1] == 0);
  }
}

// Content that slides by itself does not spring down inside its row: it
// takes its new place at once and moves across on its spring.
TEST(ContentSlide, ContentThatSlidesByItselfTakesItsPlaceDownAtOnce) {
  RowsFixture f;
  f.pads["a"] = 0;
  f.heights["a"] = 40;
  f.sliding = {"a"};
  f.refresh();
  f.frames(30);
  const NodeId x = f.id("root/view/list/a/x");
  for (const RetainedNode& n : f.core().tree.nodes) {
    if (n.node_id == x) {
      EXPECT_EQ(n.mode, LayoutMotionMode::flagged_row_content);
    }
  }
  f.pads["a"] = 10;
  f.refresh();
  const auto frame = scene_prop_current(f.core().motion, x, prop::kFrame);
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)[1], 10);
  const auto offset = scene_offset_value(f.core().motion, x);
  EXPECT_TRUE(!offset || (*offset)[1] == 0);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A row that leaves a stack while a row above it grows flies out from where
// it was painted, above its layout place, not from that place.
TEST(RowFlight, ARowFliesOutOfAMovingStackFromWherePainted) {
  RowsFixture f;
  f.matched = {"c"};
  f.refresh();
  f.frames(30);
  f.heights["a"] = 200;
  f.refresh();
  f.frames(4);
  const std::optional<uint32_t> c = f.index("c");
  ASSERT_TRUE(c);
  const float painted = f.painted_top("root/view/list/c");
  ASSERT_LT(painted, f.core().tree.nodes[*c].window_rect[1] - 20);  // a is still growing
  f.keys.pop_back();
  f.landing = "c";
  f.core().tree.dirty = 1;
  WindowRequests requests;
  run_commit(f.core(), f.core().frame.view, requests);
  const NodeId landing = f.id("root/landing");
  const auto travel = scene_travel_of(f.core().motion, landing);
  ASSERT_TRUE(travel);
  const auto at = f.core().tree.id_to_index.find(landing);
  ASSERT_TRUE(at);
  EXPECT_NEAR(f.core().tree.nodes[*at].window_rect[1] + travel->dy, painted, 0.5f);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A row "a" of 220 points (its 20-point box "x" at its bottom) that springs
// by a transition of its own, above `rows` rows of 40 with gaps of 8, in an
// unpinned viewport of 400 scrolled to `offset`; a sticky entry keyed to
// a's box asks to hold what it covers.
struct FoldFixture : RowsFixture {
  FoldFixture(int rows, double offset) {
    pinned = false;
    own_spring = {"a"};
    keys = {"a"};
    for (int i = 0; i < rows; ++i) keys.push_back("r" + std::to_string(i));
    pads["a"] = 200;
    refresh();
    frames(120);  // the rows that came in have grown in
    scroll().y = offset;
    frames(2);
    core().scroll.sticky.add(StickyEntry{"root/view/list/a/x", "root/view", std::nullopt,
                                         "root/view/list/a/x", painted_top("root/view/list/a/x")});
  }
  void fold_to(float pad) {
    pads["a"] = pad;
    core().tree.dirty = 1;
    WindowRequests requests;
    run_commit(core(), core().frame.view, requests);
  }
};

// A fold that covers held content gives up at once as much of itself as
// the viewport can scroll back, and the viewport moves up by as much; what
// the room below the viewport cannot take up makes the rest play slower.
TEST(RowFoldHold, TheFoldGoesAtOnceAsFarAsTheViewportCanMoveBack) {
  struct Case {
    int rows;
    double offset;
    float pad;      // a folds to pad + 20
    float dropped;  // given up at once: the offset, at most the fold
    bool scaled;
  };
  const Case cases[] = {{10, 230, 100, 100, false}, {10, 60, 0, 60, false}, {4, 10, 0, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    FoldFixture f(c.rows, c.offset);
    ASSERT_EQ(f.scroll().y, c.offset);
    ASSERT_EQ(f.row("a").track.value, 220);
    const double room = f.scroll().y_max - c.offset;
    f.fold_to(c.pad);
    const RowMotion& a = f.row("a");
    EXPECT_EQ(a.track.goal, c.pad + 20);
    EXPECT_NEAR(a.track.value, 220 - c.dropped, 1e-3);
    EXPECT_NEAR(f.scroll().y, c.offset - c.dropped, 1e-3);
    // The rest follows its line: what remains is where the fold began less
    // the value.
    EXPECT_TRUE(a.track.ramp_active & 1u);
    EXPECT_EQ(a.track.ramp_slope, -1);
    EXPECT_EQ(a.track.ramp_intercept, 220);
    ASSERT_TRUE(f.core().scroll.fold_anchors.contains(f.id("root/view/list/a")));
    EXPECT_EQ(f.core().scroll.fold_anchors.at(f.id("root/view/list/a")).painted_offset, c.offset);
    const double left = 220 - c.dropped - (c.pad + 20);
    EXPECT_EQ(a.fold_on, c.scaled ? 1 : 0);
    EXPECT_NEAR(a.fold_scale, c.scaled ? 1 - room / left : 1, 1e-4);
  }
}

// What the user reads below a row that folds above the viewport's top
// stays where it was painted, frame after frame, and once the fold is
// over nothing holds the viewport any more.
TEST(RowFoldHold, RowsBelowAFoldAboveTheTopDoNotMoveOnScreen) {
  // a's bottom paints 10 points above the viewport's top; r0 shows at its top.
  FoldFixture f(10, 230);
  const float r0 = f.painted_top("root/view/list/r0");
  const float r3 = f.painted_top("root/view/list/r3");
  ASSERT_LT(r0, 0);
  ASSERT_GT(r0 + 40, 0);
  f.fold_to(100);
  for (int i = 0; i < 90; ++i) {
    f.frame();
    EXPECT_NEAR(f.painted_top("root/view/list/r0"), r0, 1.0f) << i;
    EXPECT_NEAR(f.painted_top("root/view/list/r3"), r3, 1.0f) << i;
  }
  EXPECT_EQ(f.row("a").track.value, 120);
  EXPECT_TRUE(f.core().scroll.fold_anchors.empty());
  EXPECT_TRUE(f.core().scroll.sticky.empty());
}

// The same fold asked for the way a view asks for it: the application's
// tick shrinks the row and names the box the fold covers in `sticky_keys`.
// The frame lays the box's entry out before the commit, the fold holds it,
// and what the user reads below stays where it was painted.
struct FoldByRequest : RowsFixture {
  std::optional<float> fold;  // the next tick folds `a` to this padding
  std::vector<std::string> keys_to_hold{"root/view/list/a/x"};
  explicit FoldByRequest(int rows = 10) {
    pinned = false;
    own_spring = {"a"};
    keys = {"a"};
    for (int i = 0; i < rows; ++i) keys.push_back("r" + std::to_string(i));
    pads["a"] = 200;
    core().frame.tick = [this](WindowRuntimeCore&, WindowRequests& requests, double) {
      if (!fold) return false;
      pads["a"] = *std::exchange(fold, std::nullopt);
      requests.sticky_keys = keys_to_hold;
      return true;
    };
    refresh();
    frames(120);
    scroll().y = 230;
    frames(2);
  }
};

TEST(RowFoldHold, AStickyKeyAViewAsksForBecomesTheFoldsAnchor) {
  FoldByRequest f;
  f.scroll().y = 60;
  f.frames(2);
  f.fold = 0;
  f.frame();
  // Only the 60 points above the top go at once; the entry the key laid
  // out holds the rest of the fold until it lets go.
  const NodeId a = f.id("root/view/list/a");
  ASSERT_TRUE(f.core().scroll.fold_anchors.contains(a));
  const FoldAnchor& anchor = f.core().scroll.fold_anchors.at(a);
  EXPECT_EQ(anchor.entry.node, "root/view/list/a/x");
  EXPECT_EQ(anchor.entry.key, "root/view/list/a/x");
  EXPECT_EQ(anchor.entry.viewport, "root/view");
  EXPECT_EQ(anchor.painted_offset, 60);
  EXPECT_NEAR(f.row("a").track.ramp_intercept, 220, 1e-3);
  EXPECT_NEAR(f.scroll().y, 0, 1e-3);
  f.frames(120);
  EXPECT_TRUE(f.core().scroll.fold_anchors.empty());
  EXPECT_TRUE(f.core().scroll.sticky.empty());
}

TEST(RowFoldHold, AStickyKeyAViewAsksForHoldsWhatTheUserReadsWhileARowAboveFolds) {
  FoldByRequest f;
  const float r0 = f.painted_top("root/view/list/r0");
  const float r3 = f.painted_top("root/view/list/r3");
  ASSERT_TRUE(f.core().scroll.sticky.empty());
  f.fold = 100;
  f.frame();
  // The whole fold lay above the top: it went at once, and the viewport
  // moved back by as much.
  EXPECT_EQ(f.row("a").track.value, 120);
  EXPECT_NEAR(f.scroll().y, 130, 1e-3);
  EXPECT_TRUE(f.core().requests.sticky_keys.empty());
  for (int i = 0; i < 90; ++i) {
    EXPECT_NEAR(f.painted_top("root/view/list/r0"), r0, 1.0f) << i;
    EXPECT_NEAR(f.painted_top("root/view/list/r3"), r3, 1.0f) << i;
    f.frame();
  }
  EXPECT_EQ(f.row("a").track.value, 120);
  EXPECT_TRUE(f.core().scroll.fold_anchors.empty());
  EXPECT_TRUE(f.core().scroll.sticky.empty());
}

// A row removed above the top of a scrolled list that keeps its own anchor
// goes at once: the anchor moves the offset by all of it, so a fold there
// would push what the user reads down by the row and slide it back.
TEST(RowFoldHold, ARowRemovedAboveTheTopLeavesWhatShowsWhereItWas) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    FoldByRequest f(40);
    f.core().frame.tick = [&](WindowRuntimeCore&, WindowRequests& requests, double) {
      if (!f.fold) return false;
      f.fold.reset();
      f.keys.erase(f.keys.begin());
      if (asked) requests.sticky_keys = {"root/view/list/r0"};
      return true;
    };
    const float r0 = f.painted_top("root/view/list/r0");
    const float r3 = f.painted_top("root/view/list/r3");
    f.fold = 0;
    for (int i = 0; i < 90; ++i) {
      f.frame();
      EXPECT_NEAR(f.painted_top("root/view/list/r0"), r0, 1.0f) << i;
      EXPECT_NEAR(f.painted_top("root/view/list/r3"), r3, 1.0f) << i;
    }
  }
}

// A key names an element by path or key path; one that names nothing, or
// an element outside any vertical viewport, lays out no entry; a key asked
// for again holds its element from where it shows now.
TEST(StickyLayout, EachKeyNamingAnElementInAViewportBecomesAKeyedEntryWhereItPainted) {
  FoldByRequest f;
  f.core().frame.tick = nullptr;
  WindowRequests requests;
  requests.sticky_keys = {"root/view/list/r2", "nothing/here", "root", "root/view/list/r2"};
  sticky_layout(f.core(), requests);
  const auto& entries = f.core().scroll.sticky.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].node, "root/view/list/r2");
  EXPECT_EQ(entries[0].key, "root/view/list/r2");
  EXPECT_EQ(entries[0].viewport, "root/view");
  EXPECT_EQ(entries[0].ratio, f.painted_top("root/view/list/r2") - f.painted_top("root/view"));
  // A held element paints on the sticky layer, above its plain siblings.
  f.core().tree.dirty = 1;
  f.frame();
  ASSERT_TRUE(f.core().tree.sticky_layers);
  const auto& order = f.core().tree.paint_order;
  ASSERT_FALSE(order.empty());
  const auto r2 = f.index("r2");
  const auto r3 = f.index("r3");
  ASSERT_TRUE(r2 && r3);
  const auto at = [&](uint32_t i) {
    return std::find(order.begin(), order.end(), i) - order.begin();
  };
  EXPECT_GT(at(*r2), at(*r3));
}

// A row that grows again while its fold plays slower holds the row below
// it where it was painted instead of the content its fold covered, and
// grows at once only by what its approach line does not cover.
TEST(RowGrowHold, ARowGrowingOnItsLineHoldsTheRowBelowIt) {
  FoldFixture f(4, 10);
  f.fold_to(0);
  ASSERT_EQ(f.row("a").fold_on, 1);
  f.frame();
  const float r0 = f.painted_top("root/view/list/r0") - f.painted_top("root/view");
  const float value = f.row("a").track.value;
  ASSERT_GT(value, 20);
  f.fold_to(200);
  ASSERT_EQ(f.core().scroll.sticky.entries().size(), 1u);
  const StickyEntry& held = f.core().scroll.sticky.entries()[0];
  EXPECT_EQ(held.node, "root/view/list/r0");
  EXPECT_EQ(held.viewport, "root/view");
  EXPECT_FALSE(held.key);
  EXPECT_EQ(held.ratio, r0);
  // Its line covered all of the growth (220 less the value), so nothing
  // shows at once; the rest is left to the line.
  const GrowthFollower& t = f.row("a").track;
  EXPECT_EQ(t.goal, 220);
  EXPECT_EQ(t.value, value);
  EXPECT_EQ(t.ramp_slope, 0);
  EXPECT_NEAR(t.ramp_intercept, 220 - value, 1e-3);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A removed row that folds while its element leaves is held: nobody seeing
// it does not take it out of the scene before its exit is over, and the
// hold ends with the exit. A row that folds without leaving is not held
// past the next frame.
TEST(FoldHold, ALeavingRowIsHeldUntilItsExitEndsEvenWhereNobodySeesIt) {
  RowsFixture f;
  f.leaving = {"b"};
  f.refresh();
  f.frames(60);
  const NodeId b = f.id("root/view/list/b");
  f.keys = {"a", "c"};
  f.refresh();
  const FoldHolds& holds = f.core().moves.row_motion.fold_holds;
  ASSERT_EQ(holds.list.size(), 1u);
  EXPECT_EQ(holds.list[0].node, b);
  EXPECT_EQ(holds.list[0].extent, 40);
  ASSERT_EQ(holds.links.size(), 1u);
  EXPECT_EQ(holds.links[0].stack, f.id("root/view/list"));
  ASSERT_EQ(scene_presence_state(f.core().motion, b).phase, kExiting);

  // Painted as if nobody saw it: the hold keeps it in the scene.
  const auto index = f.core().tree.id_to_index.find(b);
  ASSERT_TRUE(index);
  f.core().paint.states[*index].seen_opacity = 0;
  finish_unseen_exits(f.core());
  EXPECT_TRUE(scene_node_index(f.core().motion, b));

  // Its exit plays out; then the row and its hold go.
  f.frames(60);
  EXPECT_FALSE(f.core().tree.id_to_index.find(b));
  EXPECT_TRUE(holds.list.empty());
  EXPECT_TRUE(holds.links.empty());
}

// The list follows the node list and the motion: an entry whose node is
// no longer in the list goes at the prune, one whose node neither leaves
// nor scales goes at the next frame, and its link goes with it.
TEST(FoldHold, EntriesGoWithTheirNodeOrOnceTheNodeNeitherLeavesNorScales) {
  RowsFixture f;
  FoldHolds& holds = f.core().moves.row_motion.fold_holds;
  const NodeId a = f.id("root/view/list/a");
  const NodeId stack = f.id("root/view/list");
  add_fold_hold(holds, 12345, stack, 40, 0);
  add_fold_hold(holds, a, stack, 40, 0);
  add_fold_hold(holds, a, stack, 30, 1);  // held again from now
  ASSERT_EQ(holds.list.size(), 2u);
  EXPECT_EQ(holds.list[1].extent, 30);
  prune_fold_holds(f.core());
  ASSERT_EQ(holds.list.size(), 1u);
  EXPECT_EQ(holds.list[0].node, a);
  ASSERT_EQ(holds.links.size(), 1u);
  f.frame();
  EXPECT_TRUE(holds.list.empty());
  EXPECT_TRUE(holds.links.empty());
}

}  // namespace
}  // namespace oskel
