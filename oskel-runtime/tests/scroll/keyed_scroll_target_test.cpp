// A virtual stack that names a row to show: the next frame scrolls the row
// into view once, realising it first; a frame the pointer hovered in lets
// the request go.

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/frame_scrolling.h"

namespace oskel {
namespace {

TEST(KeyedScrollTarget, TheRevealPathDropsUnkeyedPositions) {
  struct Case {
    const char* path;
    const char* target;
    const char* expected;
  };
  const Case cases[] = {
      {"/#0/main/#2/list", "row-5", "/main/list/row-5"},
      {"root/view/list", "n4", "root/view/list/n4"},
      {"#0/#1", "n4", "n4"},
      {"", "n4", "n4"},
  };
  for (const Case& c : cases) EXPECT_EQ(keyed_target_path(c.path, c.target), c.expected) << c.path;
}

struct ListFixture : HubFixture {
  std::optional<std::string> shown;
  ListFixture() {
    core().frame.view = [this](Cx&) {
      VirtualRowSource source;
      source.count = 1000;
      source.key = [](size_t i) { return "n" + std::to_string(i); };
      source.build = [](size_t) { return Element().height(40).fill_width(); };
      source.version = 1;
      Element list = Element()
                         .key("list")
                         .column()
                         .fill_width()
                         .growth(GrowthSpec{})
                         .virtual_rows(40, std::move(source));
      if (shown) list = std::move(list).reveal_row(*shown);
      return Element().key("root").fill().child(
          Element().key("view").width(300).height(400).column().scroll().child(std::move(list)));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  void show(const char* row) {
    shown = row;
    core().tree.dirty = 1;
  }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
  // Where row `key` shows in the viewport (points from its top), if realised.
  std::optional<float> row_top(const char* key) {
    const auto row = find_live_node_by_key(core(), key);
    if (!row) return std::nullopt;
    const auto& view = core().tree.nodes[*find_live_node_by_key(core(), "view")].window_rect;
    return core().tree.nodes[*row].window_rect[1] - view[1] - static_cast<float>(scroll().y);
  }
};

TEST(KeyedScrollTarget, ANamedRowIsBroughtIntoViewOnce) {
  ListFixture f;
  EXPECT_EQ(f.scroll().y, 0);
  f.show("n300");
  // The frame whose commit names the row scrolls to it after the commit.
  for (int i = 0; i < 120; ++i) f.frame();
  const auto top = f.row_top("n300");
  ASSERT_TRUE(top.has_value());
  EXPECT_GE(*top, -0.5f);
  EXPECT_LE(*top + 40, 400.5f);
  // The row stays named; the list does not jump back after a scroll away.
  f.scroll().y = 0;
  f.scroll().offset_changed = true;
  f.core().tree.dirty = 1;
  for (int i = 0; i < 10; ++i) f.frame();
  EXPECT_LT(f.scroll().y, 1.0);
  // Another row is brought into view in its turn.
  f.show("n600");
  for (int i = 0; i < 120; ++i) f.frame();
  const auto next = f.row_top("n600");
  ASSERT_TRUE(next.has_value());
  EXPECT_GE(*next, -0.5f);
  EXPECT_LE(*next + 40, 400.5f);
}

TEST(KeyedScrollTarget, AHoverInTheSameFrameLetsTheRequestGo) {
  ListFixture f;
  f.show("n300");
  f.core().pending_input.push_back({input::Hover{"root/view"}, {}});
  f.frame();
  EXPECT_EQ(f.core().scroll.virtual_lists.at("root/view/list").scroll_target, std::nullopt);
  for (int i = 0; i < 60; ++i) f.frame();
  EXPECT_EQ(f.scroll().y, 0);
}

// The same asked by the rows themselves: a stack of child rows brings in
// the first row that marks itself, once per change of the marked row.
struct MarkedRowsFixture : HubFixture {
  std::optional<int> marked;
  MarkedRowsFixture() {
    core().frame.view = [this](Cx&) {
      Element list = Element()
                         .key("list")
                         .column()
                         .fill_width()
                         .growth(GrowthSpec{})
                         .virtualize(40)
                         .reveal_marked_row();
      for (int i = 0; i < 200; ++i) {
        list = std::move(list).child(
            Element().key("r" + std::to_string(i)).height(40).fill_width().marked_row(marked == i));
      }
      return Element().key("root").fill().child(
          Element().key("view").width(300).height(400).column().scroll().child(std::move(list)));
    };
    mark(std::nullopt);
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  void mark(std::optional<int> row) {
    marked = row;
    core().tree.dirty = 1;
    for (int i = 0; i < 120; ++i) frame();
  }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
  bool shows(const char* key) {
    const auto row = find_live_node_by_key(core(), key);
    if (!row) return false;
    const auto& view = core().tree.nodes[*find_live_node_by_key(core(), "view")].window_rect;
    const float top =
        core().tree.nodes[*row].window_rect[1] - view[1] - static_cast<float>(scroll().y);
    return top >= -0.5f && top + 40 <= 400.5f;
  }
};

TEST(KeyedScrollTarget, AMarkedChildRowIsBroughtIntoViewOnceItIsMarked) {
  MarkedRowsFixture f;
  EXPECT_EQ(f.scroll().y, 0);
  f.mark(150);
  EXPECT_TRUE(f.shows("r150"));
  // Still marked: a scroll away stays where the user put it.
  f.scroll().y = 0;
  f.scroll().offset_changed = true;
  f.core().tree.dirty = 1;
  for (int i = 0; i < 10; ++i) f.frame();
  EXPECT_LT(f.scroll().y, 1.0);
  // Another marked row is brought in; no marked row asks for nothing.
  f.mark(90);
  EXPECT_TRUE(f.shows("r90"));
  const double at = f.scroll().y;
  f.mark(std::nullopt);
  EXPECT_EQ(f.scroll().y, at);
  EXPECT_EQ(f.core().scroll.virtual_lists.at("root/view/list").scroll_target, std::nullopt);
}

}  // namespace
}  // namespace oskel
