// The commit's walk before layout: the heights it guesses for viewports not
// laid out yet, which size a list's first window of rows, and what the
// commit lets it assume about a list's keys and its anchor row.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "virtual/measure_heights.h"
#include "virtual/virtual_stack_walk.h"

namespace oskel {
namespace {

constexpr float kInfinite = std::numeric_limits<float>::infinity();

Element with_max_height(Element e, float h) {
  layout_set_size(e.style, kMaxHeight, h);
  return e;
}

// Grows from nothing into the room its column leaves it.
Element flex_fill(Element e) {
  layout_style_set(e.style, [](ExpandedStyle& s) {
    s.flex_grow = 1;
    s.flex_basis = kiv::flex::Length::pt(0);
  });
  return e;
}

Element hidden(Element e) {
  layout_style_set(e.style, [](ExpandedStyle& s) { s.display = kiv::flex::Display::none; });
  return e;
}

TEST(MeasureHeights, AnElementBoundsTheHeightItWasGiven) {
  struct Case {
    const char* name;
    std::function<Element()> element;
    float given;
    float expected;
  };
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"no height of its own", [] { return Element(); }, 600, 600},
      {"a height in points", [] { return Element().height(300); }, 600, 300},
      {"a fraction of its parent", [] { return Element().fill(); }, 600, 600},
      {"a maximum below its height", [] { return with_max_height(Element().height(300), 200); },
       600, 200},
      {"a maximum under no definite height", [] { return with_max_height(Element().fill(), 250); },
       kInfinite, 250},
      {"a minimum over its maximum",
       [] { return with_max_height(Element().height(100).min_height(150), 120); }, 600, 150},
      {"a minimum under no definite height", [] { return Element().min_height(50); }, kInfinite,
       kInfinite},
      {"a maximum that is no number", [] { return with_max_height(Element(), nan); }, 600, 600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolved_height(c.element().style, c.given), c.expected) << c.name;
  }
}

// A 600 pt column with 10 pt padding above and below and 8 pt gaps: three
// children share its line, a hidden one and an absolutely placed one do not.
TEST(MeasureHeights, AColumnLeavesEachChildWhatItsSiblingsDoNotTakeForCertain) {
  Element column = Element()
                       .column()
                       .height(600)
                       .padding_y(10)
                       .gap(8)
                       .child(Element().height(40))
                       .child(Element().grow(1).min_height(20))
                       .child(with_max_height(Element().height(100), 60))
                       .child(hidden(Element().height(70)))
                       .child(Element().absolute(0, 5, 0, 15))
                       .child(Element().absolute(0, 5, 0, std::nullopt));
  const float h = resolved_height(column.style, 800);
  ASSERT_EQ(h, 600);
  const ChildHeights heights(column.style, h, false, column.children);
  // Content 580 less two gaps leaves 564; the line's children take 40, 20
  // (a growing child its minimum) and 60 (a height capped by its maximum).
  const std::vector<float> expected = {484, 464, 504, 564, 580, kInfinite};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(heights.of(column.children[i]), expected[i]) << "child " << i;
  }

  // Beside each other, or alone in a column, children get the whole content.
  Element row = Element()
                    .row()
                    .height(600)
                    .padding_y(10)
                    .gap(8)
                    .child(Element().height(40))
                    .child(Element().grow(1));
  const ChildHeights across(row.style, 600, false, row.children);
  EXPECT_EQ(across.of(row.children[0]), 580);
  EXPECT_EQ(across.of(row.children[1]), 580);
  Element alone = Element().column().height(600).padding_y(10).child(Element().height(40));
  EXPECT_EQ(ChildHeights(alone.style, 600, false, alone.children).of(alone.children[0]), 580);

  // Below a scroll viewport nothing is definite.
  EXPECT_EQ(ChildHeights(column.style, h, true, column.children).of(column.children[0]), kInfinite);
}

// A list of 1000 rows of 40 pt in viewports that the window (600 pt high)
// does not fill: the first commit realises the rows three viewports down
// at once, in one layout pass, where the window's height would have
// realised 45 rows and laid out again to let most of them go.
TEST(MeasureWalk, TheFirstCommitSizesAListByTheViewportItsParentsLeaveIt) {
  struct Case {
    const char* name;
    std::function<Element(Element list)> around;
    float viewport;
  };
  const std::vector<Case> cases = {
      {"a viewport of fixed height",
       [](Element list) {
         return Element().key("root").fill().child(
             Element().key("view").height(200).column().scroll().child(std::move(list)));
       },
       200},
      {"a viewport filling its parent up to a maximum",
       [](Element list) {
         return Element().key("root").fill().child(with_max_height(
             Element().key("view").fill().column().scroll().child(std::move(list)), 250));
       },
       250},
      {"a viewport growing below a header",
       [](Element list) {
         return Element()
             .key("root")
             .fill()
             .column()
             .child(Element().key("header").height(100))
             .child(flex_fill(Element().key("view").column().scroll().child(std::move(list))));
       },
       500},
      {"a viewport held at its minimum",
       [](Element list) {
         return Element().key("root").fill().child(
             Element().key("view").height(100).min_height(300).column().scroll().child(
                 std::move(list)));
       },
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubFixture f;
    int builds = 0;
    f.commit([&](Cx&) {
      ++builds;
      Element list =
          Element().key("list").column().fill_width().growth(GrowthSpec{}).virtualize(40);
      for (int i = 0; i < 1000; ++i)
        list = std::move(list).child(Element().key("n" + std::to_string(i)).height(40));
      return c.around(std::move(list));
    });
    const VirtualListState& state = f.core().scroll.virtual_lists.at("root/view/list");
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(state.viewport_height, c.viewport);
    EXPECT_EQ(state.last, static_cast<size_t>(std::ceil(3 * c.viewport / 40)));
    size_t rows = 0;
    for (const RetainedNode& node : f.core().tree.nodes)
      rows += node.key && node.key->starts_with("n");
    EXPECT_EQ(rows, state.last);
  }
}

// A list of 100 rows of 40 pt scrolled so that r50 shows at the top of its
// 400 pt viewport; then the last row moves to the front.
struct ReorderFixture : HubFixture {
  std::vector<std::string> order;
  ReorderFixture() {
    for (int i = 0; i < 100; ++i) order.push_back("r" + std::to_string(i));
    commit(view());
    scroll().y = 2000;
    commit(view());
  }
  std::function<Element(Cx&)> view() {
    return [this](Cx&) {
      Element list =
          Element().key("list").column().fill_width().growth(GrowthSpec{}).virtualize(40);
      for (const std::string& key : order)
        list = std::move(list).child(Element().key(key).height(40).fill_width());
      return Element().key("root").fill().child(
          Element().key("view").height(400).column().scroll().child(std::move(list)));
    };
  }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
  std::string row_at_top() {
    const auto& v = core().tree.nodes[*find_live_node_by_key(core(), "view")].window_rect;
    for (const RetainedNode& node : core().tree.nodes) {
      if (node.key && node.key->starts_with("r") &&
          std::fabs(node.window_rect[1] - v[1] - scroll().y) < 0.5f)
        return *node.key;
    }
    return {};
  }
  void move_last_row_first() {
    order.insert(order.begin(), order.back());
    order.pop_back();
    commit(view());
  }
};

TEST(MeasureWalk, ReorderedRowsKeepTheRowAtTheTopWhileTheWindowHoldsItsContent) {
  struct Case {
    const char* name;
    std::function<void(ReorderFixture&)> hold;
    double offset;
    const char* top;
  };
  const std::vector<Case> cases = {
      {"nothing holds the content", [](ReorderFixture&) {}, 2000, "r49"},
      {"the frame's main commit", [](ReorderFixture& f) { f.core().scroll.anchor_capture = true; },
       2040, "r50"},
      {"the window's pin", [](ReorderFixture& f) { f.core().scroll.window_pin = true; }, 2040,
       "r50"},
      {"a scroll request holding an element",
       [](ReorderFixture& f) {
         ScrollRequest held;
         held.target = "root/view/list/r60";
         f.core().scroll.requests.push_back(std::move(held));
       },
       2040, "r50"},
      {"the view moving one of the rows itself",
       [](ReorderFixture& f) {
         f.core().scroll.anchor_capture = true;
         f.core().tree.nodes[*find_live_node_by_key(f.core(), "r52")].appearance.offset = {0, 12};
       },
       2000, "r49"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReorderFixture f;
    ASSERT_EQ(f.row_at_top(), "r50");
    c.hold(f);
    f.move_last_row_first();
    EXPECT_EQ(f.scroll().y, c.offset);
    EXPECT_EQ(f.row_at_top(), c.top);
  }
}

// A stack's rows move when one of them carries an offset of its own or
// still slides to its place after a reorder; what lies inside a row does
// not count.
TEST(MeasureWalk, RowsMoveByTheirOwnOffsetsOrTheirReorderSlides) {
  struct Case {
    const char* name;
    std::function<void(WindowRuntimeCore&, NodeList&)> move;
    bool moving;
  };
  const std::vector<Case> cases = {
      {"rows at rest", [](WindowRuntimeCore&, NodeList&) {}, false},
      {"something inside a row moved",
       [](WindowRuntimeCore&, NodeList& nodes) {
         nodes[2].appearance.offset = {0, 5};
       },
       false},
      {"a row with an offset",
       [](WindowRuntimeCore&, NodeList& nodes) {
         nodes[3].appearance.offset = {-3, 0};
       },
       true},
      {"a row sliding after a reorder",
       [](WindowRuntimeCore& core, NodeList& nodes) {
         core.moves.row_motion.stacks[nodes[0].node_id].reorder_offsets[nodes[3].node_id] = -48;
       },
       true},
  };
  for (const Case& c : cases) {
    WindowRuntimeCore core = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
    // The stack, a row with a child, another row, and a sibling after the stack.
    NodeList nodes(5);
    for (uint32_t i = 0; i < nodes.size(); ++i) nodes[i].node_id = i + 1;
    nodes[1].parent = 0;
    nodes[2].parent = 1;
    nodes[3].parent = 0;
    nodes[4].appearance.offset = {0, 9};
    c.move(core, nodes);
    EXPECT_EQ(row_nodes_moving(core, nodes, 0), c.moving) << c.name;
  }
}

// Row keys from a source without a version are compared on every commit,
// unless the commit knows the view's state is the one the last commit
// built: then a source of the same count keeps its rows as they were.
TEST(MeasureWalk, FrozenKeysAreNotAskedAgain) {
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen);
    HubFixture f;
    size_t asked = 0;
    bool reversed = false;
    const auto view = [&](Cx&) {
      VirtualRowSource source;
      source.count = 50;
      source.key = [&](size_t i) {
        ++asked;
        return "n" + std::to_string(reversed ? 49 - i : i);
      };
      source.build = [](size_t) { return Element().height(40).fill_width(); };
      return Element().key("root").fill().child(
          Element().key("view").height(400).column().scroll().child(
              Element()
                  .key("list")
                  .column()
                  .fill_width()
                  .growth(GrowthSpec{})
                  .virtual_rows(40, std::move(source))));
    };
    f.commit(view);
    asked = 0;
    reversed = true;
    Cx cx = view_context_new(f.core());
    Element root = view(cx);
    f.core().scroll.measure.keys_frozen = frozen;
    prepare_virtual_stacks(f.core(), root);
    f.core().scroll.measure = {};
    const VirtualListState& state = f.core().scroll.virtual_lists.at("root/view/list");
    EXPECT_EQ(asked, frozen ? 0u : 50u);
    EXPECT_EQ(state.keys.front(), frozen ? "n0" : "n49");
    EXPECT_EQ(*root.children[0].children[0].children.front().key_text, frozen ? "n0" : "n49");
  }
}

// Scrolled by the wheel, a list whose rows have no version, in a window
// that also shows a list of child rows (so every scroll builds the view),
// never asks its 10,000 keys again.
TEST(MeasureWalk, ScrollingAListOfUnversionedRowsAsksNoKeys) {
  HubFixture f;
  size_t asked = 0;
  int views = 0;
  f.core().frame.view = [&](Cx&) {
    ++views;
    VirtualRowSource source;
    source.count = 10000;
    source.key = [&](size_t i) {
      ++asked;
      return "n" + std::to_string(i);
    };
    source.build = [](size_t) { return Element().height(40).fill_width(); };
    Element side = Element().key("list").column().growth(GrowthSpec{}).virtualize(20);
    for (const char* key : {"a", "b", "c"})
      side = std::move(side).child(Element().key(key).height(20));
    return Element()
        .key("root")
        .fill()
        .row()
        .child(Element().key("view").width(300).height(400).column().scroll().child(
            Element()
                .key("list")
                .column()
                .fill_width()
                .growth(GrowthSpec{})
                .virtual_rows(40, std::move(source))))
        .child(
            Element().key("side").width(100).height(100).column().scroll().child(std::move(side)));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  ASSERT_GE(asked, 10000u);
  asked = 0;
  views = 0;
  route_wheel(f.core(), 10, 10, 0, -4000);
  for (int i = 0; i < 600; ++i) frame_tick(f.core(), 0, 1.0 / 60);
  const VirtualListState& state = f.core().scroll.virtual_lists.at("root/view/list");
  ASSERT_GT(state.first, 50u);
  // The view was built again, and its list took its rows as they were.
  EXPECT_GT(views, 0);
  EXPECT_EQ(asked, 0u);
}

// A declared version speaks for the rows its builder made: once the list
// took child rows in between, the builder's keys are read again.
TEST(MeasureWalk, AVersionDoesNotOutliveTheBuilderThatDeclaredIt) {
  HubFixture f;
  bool builder = true;
  const auto view = [&](Cx&) {
    Element list = Element().key("list").column().fill_width().growth(GrowthSpec{});
    if (builder) {
      VirtualRowSource source;
      source.count = 2;
      source.version = 7;
      source.key = [](size_t i) { return std::string(i == 0 ? "a" : "b"); };
      source.build = [](size_t) { return Element().height(40).fill_width(); };
      list = std::move(list).virtual_rows(40, std::move(source));
    } else {
      list = std::move(list).virtualize(40);
      for (const char* key : {"x", "y"})
        list = std::move(list).child(Element().key(key).height(40));
    }
    return Element().key("root").fill().child(
        Element().key("view").height(400).column().scroll().child(std::move(list)));
  };
  const auto keys = [&] { return f.core().scroll.virtual_lists.at("root/view/list").keys; };
  f.commit(view);
  builder = false;
  f.commit(view);
  ASSERT_EQ(keys(), (std::vector<std::string>{"x", "y"}));
  builder = true;
  f.commit(view);
  EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b"}));
}

// What a commit lets its walks assume, by what started it.
TEST(MeasureWalk, TheCommitSetsTheWalksFlagsFromWhatStartedIt) {
  HubFixture f;
  WindowRuntimeCore& core = f.core();
  core.tree.dirty = 0;
  EXPECT_FALSE(commit_measure_flags(core, false).keys_frozen);
  core.scroll.reuse_rows = true;
  EXPECT_TRUE(commit_measure_flags(core, false).keys_frozen);
  core.tree.dirty = 1;  // the view's state changed after all
  EXPECT_FALSE(commit_measure_flags(core, false).keys_frozen);
  EXPECT_TRUE(commit_measure_flags(core, false).keep_window);
  EXPECT_FALSE(commit_measure_flags(core, true).keep_window);
  EXPECT_FALSE(commit_measure_flags(core, false).keep_anchor);
  core.scroll.requests.emplace_back();
  EXPECT_TRUE(commit_measure_flags(core, false).keep_anchor);
}

}  // namespace
}  // namespace oskel
