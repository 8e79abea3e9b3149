// Virtual stacks through real commits: only the rows near the viewport
// become nodes, scrolling realises the next ones, duplicate keys are
// renamed, and misuse stops the program.

#include <gtest/gtest.h>

#include <unordered_set>

#include "hub_fixture.h"
#include "list_viewport.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "virtual/virtual_stack_walk.h"
#include "window/window_resize.h"

namespace oskel {
namespace {

struct RowsState {
  size_t count = 10000;
  float row_height = 40;
  uint64_t version = 1;
  std::string key_prefix = "n";
};

Element builder_view(const RowsState& rows) {
  const float h = rows.row_height;
  return test::in_list_viewport(test::growing_list().virtual_rows(
      40, test::numbered_rows(
              rows.count, [h](size_t) { return Element().height(h).fill_width().focusable(); },
              rows.key_prefix, rows.version)));
}

struct StackFixture : HubFixture {
  RowsState rows;
  explicit StackFixture(RowsState r = {}) : rows(r) {
    core().frame.view = [this](Cx&) { return builder_view(rows); };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  VirtualListState& state() { return core().scroll.virtual_lists.at("root/view/list"); }
  size_t realised() {
    size_t n = 0;
    for (const RetainedNode& node : core().tree.nodes) n += node.key && node.key->starts_with("n");
    return n;
  }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
};

TEST(VirtualStack, OnlyRowsNearTheViewportBecomeNodes) {
  StackFixture f;
  EXPECT_EQ(f.state().keys.size(), 10000u);
  EXPECT_EQ(f.state().first, 0u);
  EXPECT_EQ(f.realised(), f.state().last);
  // Up to three viewports below the top (the first commit takes the
  // 400 pt of the viewport's style before it has laid the viewport out).
  EXPECT_LE(f.realised(), 30u);
  EXPECT_GE(f.realised(), 10u);
  // The list keeps its full height: the viewport can scroll to the end.
  EXPECT_EQ(f.scroll().y_max, 10000 * 40 - 400);
}

TEST(VirtualStack, ScrollingRealisesTheRowsItReaches) {
  StackFixture f;
  route_wheel(f.core(), 10, 10, 0, -4000);
  for (int i = 0; i < 600; ++i) f.frame();
  EXPECT_NEAR(f.scroll().y, 4000, 1e-3);
  const auto [first, last] = virtual_list_visible_rows(f.state(), false, 4000);
  EXPECT_EQ(first, 100u);
  EXPECT_GE(f.state().last, last);
  EXPECT_LE(f.state().first, first);
  EXPECT_EQ(f.realised(), f.state().last - f.state().first);
  EXPECT_LE(f.realised(), 52u);  // two viewports above, three below
  // Row 100 is painted at the viewport's top.
  for (uint32_t i = 0; i < f.core().tree.nodes.size(); ++i) {
    if (f.core().tree.nodes[i].key == std::optional<std::string>("n100")) {
      EXPECT_EQ(f.core().paint.rects[i].y, 0);
    }
  }
}

// A list whose viewport jumps on each tick (by a scroll request that lands
// after the frame's commit, so the paint's step carries the viewport past
// the built rows) is filled by the paint when its rows are as tall as their
// estimate, and asks for no frame of its own. Rows a tenth of their estimate
// leave it short after the paint's commit: it asks for frames twelve times
// in a row, then no more; so it does with motion paused, when nothing else
// keeps the window drawing.
TEST(VirtualStack, AListThatKeepsNeedingRowsAsksForTwelveFramesInARow) {
  struct Case {
    const char* name;
    float row_height;
    size_t asking;
  };
  for (const Case& c : {Case{"filled by the paint", 40, 0}, Case{"short after it", 4, 12}}) {
    for (const float time_scale : {1.0f, 0.0f}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(time_scale);
      RowsState rows;
      rows.row_height = c.row_height;
      StackFixture f(rows);
      f.core().moves.time_scale = time_scale;
      f.core().frame.tick = [&f](WindowRuntimeCore&, WindowRequests& requests, double) {
        ScrollToRequest jump;
        jump.key = "view";
        jump.y = static_cast<float>(f.scroll().y) + 2000.0f;
        jump.animate = true;  // starts close to its target, with no commit of its own
        requests.scroll_to.push_back(std::move(jump));
        return false;
      };
      std::vector<bool> asked, drawn;
      for (int i = 0; i < 16; ++i) {
        drawn.push_back(frame_tick(f.core(), 0, 1.0 / 60));
        const WakeReasons reasons = f.core().frame.wake_reasons;
        asked.push_back(reasons.has(WakeReason::virtual_fill));
        // Paused, no other reason is kept.
        if (time_scale == 0) {
          EXPECT_EQ(reasons,
                    asked.back() ? WakeReasons{}.add(WakeReason::virtual_fill) : WakeReasons{});
        }
      }
      std::vector<bool> want(16, false);
      std::fill_n(want.begin(), c.asking, true);
      EXPECT_EQ(asked, want);
      if (time_scale == 0) {
        EXPECT_EQ(drawn, want);
      }
      // Once the list has its rows the count starts over.
      f.core().frame.tick = {};
      f.rows.row_height = 40;
      f.rows.version += 1;
      f.core().tree.dirty = 1;
      frame_tick(f.core(), 0, 1.0 / 60);
      EXPECT_FALSE(virtual_list_lacking_rows(f.core()));
      EXPECT_EQ(f.core().frame.fill_streak, 0u);
      EXPECT_FALSE(f.core().frame.wake_reasons.has(WakeReason::virtual_fill));
    }
  }
}

// A list asks for rows only for the offset its viewport has, and only
// under the key of its live node.
TEST(VirtualStack, AListLacksRowsOnlyWhereItsViewportLeftThem) {
  struct Case {
    const char* name;
    double offset;
    const char* key;
    bool lacking;
  };
  for (const Case& c : {Case{"at the rows it built", 0, "root/view/list", false},
                        Case{"far past them", 4000, "root/view/list", true},
                        Case{"under no node", 4000, "root/view/gone", false}}) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    f.scroll().y = c.offset;
    EXPECT_EQ(scroll_key_target(f.core(), c.key, f.state()), c.lacking);
    EXPECT_EQ(virtual_list_lacking_rows(f.core()) != nullptr, c.offset > 0);
  }
}

// The paint builds the rows a scroll left out before painting it, and the
// frame watches the list it filled from then on: a list the paint's commit
// filled asks for no frame of its own.
TEST(VirtualStack, TheFrameWatchesTheListItsPaintFilled) {
  StackFixture f;
  // An animated jump starts close to its target with no commit of its own,
  // and the paint's step carries the viewport past the built rows.
  bool asked = false;
  f.core().frame.tick = [&](WindowRuntimeCore&, WindowRequests& requests, double) {
    if (std::exchange(asked, true)) return false;
    ScrollToRequest jump;
    jump.key = "view";
    jump.y = 4000;
    jump.animate = true;
    requests.scroll_to.push_back(std::move(jump));
    return false;
  };
  f.frame();
  EXPECT_EQ(f.state().watch, 1);
  EXPECT_FALSE(virtual_list_lacking_rows(f.core()));
  EXPECT_EQ(f.core().frame.fill_streak, 0u);
  EXPECT_FALSE(f.core().frame.wake_reasons.has(WakeReason::virtual_fill));
  // The watch stays while the list does.
  for (int i = 0; i < 600; ++i) f.frame();
  EXPECT_NEAR(f.scroll().y, 4000, 1e-3);
  EXPECT_EQ(f.state().watch, 1);
  EXPECT_EQ(f.core().frame.fill_streak, 0u);
}

TEST(VirtualStack, TheWindowReachesOutForTheFocusedRow) {
  // Scrolled to 2000 the window starts some rows above row 30, after
  // row 25; a focused row 25 is pulled in, also when its key holds a "/".
  for (const std::string prefix : {"n", "notes/n"}) {
    for (const bool focused : {false, true}) {
      SCOPED_TRACE(prefix);
      RowsState rows;
      rows.key_prefix = prefix;
      StackFixture f(rows);
      if (focused) f.core().focus.focused_path = "root/view/list/" + prefix + "25";
      route_wheel(f.core(), 10, 10, 0, -2000);
      for (int i = 0; i < 600; ++i) f.frame();
      ASSERT_NEAR(f.scroll().y, 2000, 1e-3);
      EXPECT_EQ(f.state().first <= 25u, focused) << f.state().first;
      EXPECT_EQ(f.state().focused_row_key,
                focused ? std::optional(prefix + "25") : std::optional<std::string>());
    }
  }
  // Farther than two viewports above the window it is let go.
  StackFixture f;
  f.core().focus.focused_path = "root/view/list/n3";
  route_wheel(f.core(), 10, 10, 0, -2400);
  for (int i = 0; i < 600; ++i) f.frame();
  EXPECT_GT(f.state().first, 3u);
}

TEST(VirtualStack, RowsTallerThanTheirEstimateSettleWithoutMovingTheAnchor) {
  RowsState tall;
  tall.row_height = 120;  // three times the estimate
  StackFixture f(tall);
  EXPECT_EQ(f.state().heights[0], 120);
  // The realised rows cover the viewport after the commit's passes.
  EXPECT_GE(virtual_list_bottom(f.state(), f.state().last), 400);
}

// A commit's realised rows are what the next one compares with: a row
// that joins the list enters, the rows that were there stay.
TEST(VirtualStack, RealisedRowsTellTheNextCommitWhichRowsEnter) {
  HubFixture f;
  std::vector<std::string> keys{"a", "b", "c"};
  const auto view = [&keys](Cx&) {
    Element list = Element().key("list").column().growth(GrowthSpec{}).virtualize(20);
    for (const std::string& k : keys) list = std::move(list).child(Element().key(k).height(20));
    return Element().key("root").fill().child(
        Element().key("view").height(200).column().scroll().child(std::move(list)));
  };
  f.commit(view);
  const VirtualListState& state = f.core().scroll.virtual_lists.at("root/view/list");
  EXPECT_EQ(state.realised_row_keys, (std::unordered_set<std::string>{"a", "b", "c"}));
  keys.insert(keys.begin(), "new");
  f.commit(view);
  const auto there = [&f](const char* key) {
    return f.core().tree.nodes[*find_live_node_by_key(f.core(), key)].no_appear;
  };
  EXPECT_EQ(there("new"), 0);
  EXPECT_EQ(there("a"), 1);
  EXPECT_EQ(there("c"), 1);
  EXPECT_TRUE(state.realised_row_keys.contains("new"));
}

// Rows scrolled out of the window are let go, not animated away: nobody
// sees them leave.
TEST(VirtualStack, RowsScrolledOutOfTheWindowLeaveQuietly) {
  StackFixture f;
  route_wheel(f.core(), 10, 10, 0, -4000);
  for (int i = 0; i < 600; ++i) f.frame();
  ASSERT_GT(f.state().first, 0u);
  for (uint32_t i = f.core().tree.live_node_count; i < f.core().tree.nodes.size(); ++i) {
    EXPECT_FALSE(f.core().tree.nodes[i].key && f.core().tree.nodes[i].key->starts_with("n"))
        << f.core().tree.nodes[i].path;
  }
  EXPECT_LE(f.core().moves.row_motion.rows.size(), f.realised());
}

// The ninth layout pass of a commit realises every row, so the commit ends
// with rows under any viewport.
TEST(VirtualStack, TheNinthPassRealisesEveryRow) {
  RowsState rows;
  rows.count = 200;
  StackFixture f(rows);
  Element root = builder_view(rows);
  f.core().scroll.layout_pass = kLastLayoutPass;
  prepare_virtual_stacks(f.core(), root);
  f.core().scroll.layout_pass = 1;
  EXPECT_EQ(f.state().first, 0u);
  EXPECT_EQ(f.state().last, 200u);
  EXPECT_EQ(f.state().top_space, 0);
  EXPECT_EQ(f.state().bottom_space, 0);
  EXPECT_EQ(root.children[0].children[0].children.size(), 200u);
}

TEST(VirtualRowsMeasure, RowsFarDownTheListRecordTheirOwnBoxHeights) {
  WindowRuntimeCore core = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  VirtualListState& state = core.scroll.virtual_lists["list"];
  virtual_list_build_rows(state, {"r0"}, 1, false, 0);
  state.viewport_path = "view";
  NodeList nodes(2);
  nodes[0].path = "list";
  nodes[1].path = "list/r0";
  nodes[1].parent = 0;
  nodes[1].key = "r0";
  // Three million points down a float edge is a quarter point coarse.
  const float top = 3e6f;
  nodes[1].rect = {0, top, 300, 40.6f};
  nodes[1].window_rect = {0, top, 300, top + 40.6f};
  virtual_rows_measure(core, nodes, false);
  EXPECT_EQ(state.heights[0], 40.6f);
}

// A row above the anchor grew by 20: an unpinned viewport follows its anchor
// row down, one the window holds pinned stays where it is.
TEST(VirtualRowsMeasure, TheWindowsPinKeepsAPinnedViewportFromFollowingItsAnchor) {
  for (const bool window_pin : {false, true}) {
    WindowRuntimeCore core = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
    VirtualListState& state = core.scroll.virtual_lists["view/list"];
    virtual_list_set_estimated_height(state, 40);
    virtual_list_build_rows(state, {"r0", "r1"}, 1, false, 0);
    state.viewport_path = "view";
    state.first = 0;
    state.last = 2;
    state.anchor = VirtualAnchor{"r1", 40};
    NodeList nodes(4);
    nodes[0].path = "view";
    nodes[0].node_id = 7;
    NodeRare rare;
    rare.scroll_mode = ScrollMode::pinned;
    nodes[0].rare = make_rc<NodeRare>(rare);
    nodes[0].rect = {0, 0, 300, 100};
    nodes[0].window_rect = {0, 0, 300, 100};
    nodes[1].path = "view/list";
    nodes[1].parent = 0;
    for (uint32_t i = 2; i < 4; ++i) {
      nodes[i].parent = 1;
      nodes[i].key = i == 2 ? "r0" : "r1";
      nodes[i].path = "view/list/" + *nodes[i].key;
      nodes[i].rect = {0, 0, 300, i == 2 ? 60.0f : 40.0f};
    }
    core.scroll.viewports[7].node = 7;
    core.scroll.viewports[7].y = 10;
    virtual_rows_measure(core, nodes, window_pin);
    EXPECT_EQ(core.scroll.viewports[7].y, window_pin ? 10 : 30) << window_pin;
  }
}

TEST(VirtualStack, ANarrowerWindowCutsTheRowsTitlesAtTheNewWidth) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    VirtualRowSource source;
    source.count = 50;
    source.key = [](size_t i) { return "n" + std::to_string(i); };
    source.build = [](size_t) {
      return Element().height(40).fill_width().child(
          text_element("A note title long enough to need cutting at narrow widths")
              .key("title")
              .fill_width()
              .truncate());
    };
    return Element().key("root").fill().child(Element().key("view").fill().column().scroll().child(
        Element()
            .key("list")
            .column()
            .fill_width()
            .growth(GrowthSpec{})
            .virtual_rows(40, std::move(source))));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  window_resized(f.core(), 200, 600, 1);
  frame_tick(f.core(), 1.0 / 60, 1.0 / 60);
  size_t titles = 0;
  for (const RetainedNode& node : f.core().tree.nodes) {
    if (node.key != "title") continue;
    ++titles;
    EXPECT_LE(node.window_rect[2], 200) << node.path;
    EXPECT_TRUE(node.text_truncated) << node.path;
    EXPECT_LE(node.text_layout->width, 200.5f) << node.path;
  }
  EXPECT_GT(titles, 0u);
}

// Rows that grow five times taller keep the window of the last commit in
// the first layout pass and lose most of it in the second. The rows the
// second pass lets go were shown by the last commit and vanish with it,
// whether the list holds its rows as children or builds them: none lingers
// as a leaving node over the rows that now show, none keeps a motion node.
TEST(VirtualStack, RowsASecondPassLetsGoLeaveQuietly) {
  for (const bool built_rows : {false, true}) {
    SCOPED_TRACE(built_rows);
    HubFixture f;
    float height = 40;
    f.core().frame.view = [&](Cx&) {
      Element list = Element().key("list").column().fill_width();
      if (built_rows) {
        VirtualRowSource source;
        source.count = 200;
        source.key = [](size_t i) { return "n" + std::to_string(i); };
        source.build = [height](size_t) { return Element().height(height).fill_width(); };
        source.version = height == 40 ? 1 : 2;
        list = std::move(list).growth(GrowthSpec{}).virtual_rows(40, std::move(source));
      } else {
        list = std::move(list).growth(GrowthSpec{}).virtualize(40);
        for (int i = 0; i < 200; ++i)
          list = std::move(list).child(Element().key("n" + std::to_string(i)).height(height));
      }
      return Element().key("root").fill().child(
          Element().key("view").width(300).height(400).column().scroll().child(std::move(list)));
    };
    f.core().tree.dirty = 1;
    for (int i = 0; i < 60; ++i) frame_tick(f.core(), i / 60.0, 1.0 / 60);
    const VirtualListState& state = f.core().scroll.virtual_lists.at("root/view/list");
    const size_t shown_before = state.last;
    ASSERT_GT(shown_before, 10u);
    std::vector<NodeId> row_ids;
    for (size_t row = 0; row < shown_before; ++row)
      row_ids.push_back(f.core().tree.path_ids.at("root/view/list/n" + std::to_string(row)));

    height = 200;
    f.core().tree.dirty = 1;
    frame_tick(f.core(), 1.0, 1.0 / 60);
    ASSERT_LT(state.last, shown_before);
    for (uint32_t i = f.core().tree.live_node_count; i < f.core().tree.nodes.size(); ++i) {
      const RetainedNode& node = f.core().tree.nodes[i];
      EXPECT_FALSE(node.path.empty()) << "a leaving node without its path";
      EXPECT_FALSE(node.key && node.key->starts_with("n")) << node.path;
    }
    for (size_t row = state.last; row < shown_before; ++row)
      EXPECT_FALSE(scene_node_index(f.core().motion, row_ids[row])) << row;
  }
}

TEST(VirtualStack, AWindowGrownPastItsRealisedRowsBuildsTheRowsThatFillIt) {
  HubFixture f;
  int builds = 0;
  f.core().frame.view = [&](Cx&) {
    ++builds;
    VirtualRowSource source;
    source.count = 1000;
    source.key = [](size_t i) { return "n" + std::to_string(i); };
    source.build = [](size_t) { return Element().height(40).fill_width(); };
    return Element().key("root").fill().child(Element().key("view").fill().column().scroll().child(
        Element()
            .key("list")
            .column()
            .fill_width()
            .growth(GrowthSpec{})
            .virtual_rows(40, std::move(source))));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto lowest_row = [&] {
    float bottom = 0;
    for (const RetainedNode& node : f.core().tree.nodes) {
      if (node.path.starts_with("root/view/list/"))
        bottom = std::max(bottom, node.window_rect[1] + node.window_rect[3]);
    }
    return bottom;
  };
  ASSERT_LT(lowest_row(), 12000);
  builds = 0;
  window_resized(f.core(), 800, 12000, 1);
  frame_tick(f.core(), 1.0 / 60, 1.0 / 60);
  EXPECT_GT(builds, 0);
  EXPECT_GE(lowest_row(), 12000);
}

TEST(VirtualStack, DuplicateRowKeysAreRenamedAndReportedOnce) {
  HubFixture f;
  f.core().tree.commit_warnings.emplace();
  const auto view = [](Cx&) {
    Element list = Element().key("list").column().growth(GrowthSpec{}).virtualize(20);
    for (const char* k : {"a", "b", "a", "a"}) {
      list = std::move(list).child(Element().key(k).height(20));
    }
    return Element().key("root").fill().child(
        Element().key("view").height(200).column().scroll().child(std::move(list)));
  };
  f.commit(view);
  EXPECT_EQ(f.core().scroll.virtual_lists.at("root/view/list").keys,
            (std::vector<std::string>{"a", "b", "a#dup1", "a#dup2"}));
  ASSERT_EQ(f.core().tree.commit_warnings->size(), 2u);
  EXPECT_EQ((*f.core().tree.commit_warnings)[0],
            "duplicate virtual row key a under root/view/list; give rows unique keys");
  EXPECT_TRUE(find_live_node_by_key(f.core(), "a#dup2").has_value());
}

// A built row whose children share a key is repaired as a whole tree is,
// and tooling that keeps the commit's warnings hears of it there.
TEST(VirtualStack, ARowsDuplicateChildKeysAreToldToTheCommitsWarnings) {
  HubFixture f;
  f.core().tree.commit_warnings.emplace();
  const auto view = [](Cx&) {
    VirtualRowSource source;
    source.count = 3;
    source.key = [](size_t i) { return "r" + std::to_string(i); };
    source.build = [](size_t) {
      return Element()
          .height(20)
          .row()
          .child(Element().key("a").size(4, 4))
          .child(Element().key("a").size(4, 4));
    };
    Element list = Element().key("list").column().growth(GrowthSpec{}).virtual_rows(20, source);
    return Element().key("root").fill().child(
        Element().key("view").height(200).column().scroll().child(std::move(list)));
  };
  f.commit(view);
  const std::vector<std::string>& warnings = *f.core().tree.commit_warnings;
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front(),
            "oskel: duplicate key a under root/view/list/r0; give siblings unique keys; the "
            "later one is renamed a#dup1");
  EXPECT_TRUE(live_node_by_path(f.core(), "root/view/list/r2/a#dup1").has_value());
}

// The growth check comes first: a stack without growth stops with its own
// message even where it is misplaced too.
TEST(VirtualStackDeathTest, AStackWithoutGrowthStopsNamingItsPath) {
  const auto in_viewport = [](Cx&) {
    return Element().key("root").fill().child(
        Element().key("view").height(100).column().scroll().child(
            Element().key("list").column().virtualize(20).child(Element().key("a").height(20))));
  };
  const auto in_column = [](Cx&) {
    return Element().key("root").fill().column().child(
        Element().key("list").column().virtualize(20).child(Element().key("a").height(20)));
  };
  EXPECT_DEATH(
      {
        HubFixture f;
        f.commit(in_viewport);
      },
      "`.virtualize\\(..\\)` at root/view/list needs `.growth\\(GrowthSpec\\)` on the same "
      "element");
  EXPECT_DEATH(
      {
        HubFixture f;
        f.commit(in_column);
      },
      "`.virtualize\\(..\\)` at root/list needs `.growth\\(GrowthSpec\\)` on the same element");
}

TEST(VirtualStackDeathTest, AStackOutsideAScrollViewportStops) {
  const auto view = [](Cx&) {
    return Element().key("root").fill().column().child(Element()
                                                           .key("list")
                                                           .column()
                                                           .growth(GrowthSpec{})
                                                           .virtualize(20)
                                                           .child(Element().key("a").height(20)));
  };
  EXPECT_DEATH(
      {
        HubFixture f;
        f.commit(view);
      },
      "virtual stack must be the direct child of a scroll viewport");
}

TEST(VirtualStackDeathTest, RowsWithoutKeysStop) {
  const auto view = [](Cx&) {
    return Element().key("root").fill().child(
        Element().key("view").height(100).column().scroll().child(
            Element()
                .key("list")
                .column()
                .growth(GrowthSpec{})
                .virtualize(20)
                .child(Element().height(20))));
  };
  EXPECT_DEATH(
      {
        HubFixture f;
        f.commit(view);
      },
      "virtual rows require stable keys");
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(VirtualStackReveal, ARowFarOutsideTheWindowIsRealisedAndShown) {
  // Rows of 50 pt estimated at 40: the first attempt lands by estimate, the
  // commit measures the row, a later attempt corrects by its layout.
  RowsState rows;
  rows.count = 1000;
  rows.row_height = 50;
  StackFixture f(rows);
  f.core().requests.reveals.push_back({"n400", std::nullopt, false, false});
  f.frame();
  const auto row = find_live_node_by_key(f.core(), "n400");
  ASSERT_TRUE(row.has_value());
  const auto& r = f.core().tree.nodes[*row].window_rect;
  const auto& v = f.core().tree.nodes[*find_live_node_by_key(f.core(), "view")].window_rect;
  // Least distance from above: the row's bottom at the viewport's bottom.
  EXPECT_NEAR(r[3] - v[1] - f.scroll().y, 400, 0.5);
  EXPECT_EQ(f.scroll().goal_y, std::nullopt);
}

TEST(VirtualStackReveal, AnUnrealisedRowIsNamedByATailOfTheTargetInsideTheScope) {
  struct Case {
    const char* prefix;
    const char* target;
    std::optional<std::string> scope;
    bool shown;
  } cases[] = {
      {"n", "n400", std::nullopt, true},
      {"n", "list/n400", std::nullopt, true},
      {"n", "n400", "view", true},        // the list's path has the scope as a segment
      {"n", "n400", "elsewhere", false},  // no list inside that scope
      {"n", "n400/x", std::nullopt, false},
      // A row key of several segments: a longer tail than the last segment.
      {"notes/", "list/notes/400", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RowsState rows;
    rows.count = 1000;
    rows.key_prefix = c.prefix;
    StackFixture f(rows);
    f.core().requests.reveals.push_back({c.target, c.scope, false, false});
    f.frame();
    const double expected = c.shown ? 401 * 40 - 400 : 0;
    EXPECT_NEAR(f.scroll().y, expected, 0.5);
    EXPECT_EQ(f.state().first > 300, c.shown);
  }
}

TEST(VirtualStackReveal, AnAnimatedRevealStartsTwoViewportsBeforeItsDestination) {
  RowsState rows;
  rows.count = 1000;
  StackFixture f(rows);
  f.core().requests.reveals.push_back({"n400", std::nullopt, false, true});
  f.frame();
  const double destination = 401 * 40 - 400;
  ASSERT_EQ(f.scroll().goal_y, destination);
  EXPECT_TRUE(f.scroll().spring_y_running);
  // The frame's motion step already moved it a little from 2 viewports back.
  EXPECT_GE(f.scroll().y, destination - 800);
  EXPECT_LT(f.scroll().y, destination - 600);
  for (int i = 0; i < 120; ++i) f.frame();
  EXPECT_EQ(f.scroll().y, destination);
  EXPECT_TRUE(find_live_node_by_key(f.core(), "n400").has_value());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

struct Seen {
  std::vector<std::pair<size_t, size_t>> reports;
};

Element reporting_list_view(Cx&) {
  Element list = Element()
                     .key("list")
                     .column()
                     .growth(GrowthSpec{})
                     .virtualize(40)
                     .on_visible_rows<Seen>([](Seen& s, size_t first, size_t last) {
                       s.reports.emplace_back(first, last);
                     });
  for (int i = 0; i < 100; ++i) {
    list = std::move(list).child(Element().key("r" + std::to_string(i)).height(40));
  }
  return Element().key("root").fill().child(
      Element().key("view").width(300).height(400).column().scroll().child(std::move(list)));
}

TEST(VirtualStackVisibleRows, TheListHearsItsVisibleRowsOncePerChange) {
  WindowRuntime<Seen> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Seen{}};
  bind_app_state(window);
  window.core.frame.view = reporting_list_view;
  window.core.tree.dirty = 1;
  const auto frame = [&] { frame_tick(window.core, 0, 1.0 / 60); };
  frame();
  frame();
  ASSERT_EQ(window.app.reports.size(), 1u);
  EXPECT_EQ(window.app.reports[0], (std::pair<size_t, size_t>{0, 10}));
  // Row 10 comes into view at the bottom: one report; moving within the
  // same rows: none; row 0 leaving at the top: one more.
  scroll_by_delta(window.core, 10, 10, -20);
  frame();
  frame();
  ASSERT_EQ(window.app.reports.size(), 2u);
  EXPECT_EQ(window.app.reports[1], (std::pair<size_t, size_t>{0, 11}));
  scroll_by_delta(window.core, 10, 10, -10);
  frame();
  frame();
  EXPECT_EQ(window.app.reports.size(), 2u);
  scroll_by_delta(window.core, 10, 10, -20);
  frame();
  frame();
  ASSERT_EQ(window.app.reports.size(), 3u);
  EXPECT_EQ(window.app.reports[2], (std::pair<size_t, size_t>{1, 12}));
}

// Scrolling between frames is heard by the very next frame: the frame looks
// at the visible rows before it handles its input.
TEST(VirtualStackVisibleRows, AScrollBetweenFramesIsReportedByTheNextFrame) {
  WindowRuntime<Seen> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Seen{}};
  bind_app_state(window);
  window.core.frame.view = reporting_list_view;
  window.core.tree.dirty = 1;
  frame_tick(window.core, 0, 1.0 / 60);
  frame_tick(window.core, 0, 1.0 / 60);
  ASSERT_EQ(window.app.reports.size(), 1u);
  scroll_by_delta(window.core, 10, 10, -20);
  frame_tick(window.core, 0, 1.0 / 60);
  ASSERT_EQ(window.app.reports.size(), 2u);
  EXPECT_EQ(window.app.reports[1], (std::pair<size_t, size_t>{0, 11}));
}

// A list whose subtree animates out reports nothing, even with rows it
// has not reported yet; it reports again once the subtree stays.
TEST(VirtualStackVisibleRows, AListAnimatingOutIsNotReported) {
  WindowRuntime<Seen> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Seen{}};
  bind_app_state(window);
  window.core.frame.view = reporting_list_view;
  window.core.tree.dirty = 1;
  frame_tick(window.core, 0, 1.0 / 60);
  window.core.scroll.virtual_lists.at("root/view/list").reported_range.reset();
  const auto view = find_live_node_by_key(window.core, "view");
  ASSERT_TRUE(view);
  const auto slot = scene_node_index(window.core.motion, window.core.tree.nodes[*view].node_id);
  ASSERT_TRUE(slot);
  auto& phase = window.core.motion.scene.nodes[*slot].phase;
  const auto shown = phase;
  phase = kExiting;
  window.core.paint.exit_cache.present = false;
  EXPECT_FALSE(refresh_virtual_windows(window.core));
  phase = shown;
  EXPECT_TRUE(refresh_virtual_windows(window.core));
}

}  // namespace
}  // namespace oskel
