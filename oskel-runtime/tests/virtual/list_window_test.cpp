// A list fed by a row builder, jumped far down by a scroll: the frames the
// window asks for remount it onto the window a view build chooses at that
// offset. The window's pin flag makes every list pinned to its end show its
// end, whatever its viewport scrolled.

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

constexpr size_t kRows = 10000;
constexpr float kRowHeight = 40;
constexpr float kGap = 4;
constexpr float kViewport = 400;

struct ListWindowFixture : HubFixture {
  bool pinned_viewport = false;
  bool shown = true;
  int views = 0;

  explicit ListWindowFixture(bool pinned = false) : pinned_viewport(pinned) {
    core().frame.view = [this](Cx&) { return view(); };
    core().tree.dirty = 1;
    frame();
  }
  Element view() {
    ++views;
    if (!shown) return Element().key("root").fill();
    VirtualRowSource source;
    source.count = kRows;
    source.key = [](size_t i) { return "r" + std::to_string(i); };
    source.build = [](size_t) { return Element().height(kRowHeight).fill_width(); };
    source.version = 1;
    Element viewport = Element().key("view").width(300).height(kViewport).column();
    viewport =
        pinned_viewport ? std::move(viewport).scroll_pinned_to_end() : std::move(viewport).scroll();
    return Element().key("root").fill().child(
        std::move(viewport).child(Element()
                                      .key("list")
                                      .column()
                                      .fill_width()
                                      .gap(kGap)
                                      .growth(GrowthSpec{})
                                      .virtual_rows(kRowHeight, std::move(source))));
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
  VirtualListState& state() { return core().scroll.virtual_lists.at("root/view/list"); }
};

// A list that leaves plays its exit with its rows as they were: its state
// goes with the list, once the exit is over.
TEST(ListWindow, AListPlayingItsExitKeepsItsStateUntilItIsGone) {
  ListWindowFixture f;
  const NodeId view = f.core().tree.nodes[*find_live_node_by_key(f.core(), "view")].node_id;
  const NodeId list = f.core().tree.nodes[*find_live_node_by_key(f.core(), "list")].node_id;
  f.shown = false;
  f.core().tree.dirty = 1;
  f.frame();
  // The viewport leaves; its list goes with it.
  ASSERT_EQ(scene_presence_state(f.core().motion, view).phase, kExiting);
  ASSERT_TRUE(scene_node_index(f.core().motion, list));
  EXPECT_TRUE(f.core().scroll.virtual_lists.contains("root/view/list"));
  for (int i = 0; i < 240 && scene_node_index(f.core().motion, list); ++i) f.frame();
  ASSERT_FALSE(scene_node_index(f.core().motion, list));
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_FALSE(f.core().scroll.virtual_lists.contains("root/view/list"));
}

TEST(ListWindow, ThroughTheFrameAJumpSettlesOnTheWindowAViewBuildChooses) {
  ListWindowFixture f;
  ViewportScroll& s = f.scroll();
  s.y = 120000;
  s.offset_changed = true;
  for (int i = 0; i < 12 && frame_tick(f.core(), 0, 1.0 / 60); ++i) {
  }
  const size_t first = f.state().first, last = f.state().last;
  f.views = 0;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(f.views, 1);
  EXPECT_EQ(f.state().first, first);
  EXPECT_EQ(f.state().last, last);
}

TEST(ListWindow, TheWindowsPinShowsAPinnedListsEndWhateverItScrolled) {
  for (const bool pin : {false, true}) {
    SCOPED_TRACE(pin);
    ListWindowFixture f(/*pinned=*/true);
    ASSERT_EQ(f.state().last, kRows);
    f.core().scroll.window_pin = pin;
    ViewportScroll& s = f.scroll();
    s.y = 0;
    s.pinned_to_end = false;
    f.core().tree.dirty = 1;
    f.frame();
    if (pin) {
      EXPECT_EQ(f.state().last, kRows);
      EXPECT_TRUE(live_node_by_path(f.core(), "root/view/list/r" + std::to_string(kRows - 1)));
    } else {
      EXPECT_EQ(f.state().first, 0u);
      EXPECT_TRUE(live_node_by_path(f.core(), "root/view/list/r0"));
    }
  }
}

// A viewport that scrolls freely but was sent to its end (a request to show
// the end sets its pin) builds its list's rows at the end, as a pinned one.
TEST(ListWindow, AFreeViewportSentToItsEndBuildsTheRowsAtTheEnd) {
  ListWindowFixture f;
  ASSERT_EQ(f.state().first, 0u);
  ViewportScroll& s = f.scroll();
  s.pinned_to_end = true;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(f.state().last, kRows);
  EXPECT_TRUE(live_node_by_path(f.core(), "root/view/list/r" + std::to_string(kRows - 1)));
}

}  // namespace
}  // namespace oskel
