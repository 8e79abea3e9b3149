// What the commit registers for each scroll viewport: a record made on first
// sight, maxima measured again when the window's size or the commit's kind
// asks, a reset that pins a follow-the-end viewport again, and the glide to
// a moved end that a commit may ask of a pinned viewport.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/element_builders.h"

namespace oskel {
namespace {

// A 100 pt viewport over content `content` points high, beside a box that
// scrolls nothing.
Element viewports_view(float content, bool pinned) {
  Element viewport = Element().key("list").size(200, 100).column();
  viewport = pinned ? std::move(viewport).scroll_pinned_to_end() : std::move(viewport).scroll();
  viewport = std::move(viewport).child(Element().key("content").size(200, content));
  return Element()
      .key("root")
      .fill()
      .column()
      .child(std::move(viewport))
      .child(Element().key("box").size(10, 10));
}

struct StatesFixture : CommitFixture {
  float content = 300;
  bool pinned;
  explicit StatesFixture(bool pinned_to_end = false) : pinned(pinned_to_end) {
    commit([this](Cx&) { return viewports_view(content, pinned); });
  }
  void recommit() {
    window.tree.dirty = 1;
    commit();
  }
  uint32_t list() const {
    for (uint32_t i = 0; i < window.tree.nodes.size(); ++i)
      if (window.tree.nodes[i].key == "list") return i;
    throw std::runtime_error("no list");
  }
  NodeId list_id() const { return window.tree.nodes[list()].node_id; }
  const ScrollState& state() const { return window.scroll.scroll_states.at(list_id()); }
  ViewportScroll& scroll() { return viewport_scroll_entry(window, list()); }
};

TEST(ScrollStates, EveryViewportIsRegisteredAtCommitWithoutAScrollRecord) {
  for (const bool pinned : {false, true}) {
    StatesFixture f(pinned);
    ASSERT_EQ(f.window.scroll.scroll_states.size(), 1u) << pinned;
    EXPECT_EQ(f.state().mode, pinned ? ScrollMode::pinned : ScrollMode::plain);
    EXPECT_EQ(f.state().window_size, (std::array<float, 2>{800, 600}));
    EXPECT_FALSE(f.state().pending_adjust);
    // Only input and requests make the record that moves the content.
    EXPECT_TRUE(f.window.scroll.viewports.empty());
  }
}

TEST(ScrollStates, MaximaAreMeasuredAgainForANewWindowSizeOrAnInstantOrResetCommit) {
  struct Case {
    bool instant, reset, resized, measured;
  };
  for (const Case c : {Case{false, false, false, false}, Case{true, false, false, true},
                       Case{false, true, false, true}, Case{false, false, true, true}}) {
    StatesFixture f;
    EXPECT_DOUBLE_EQ(f.scroll().y_max, 200);
    f.content = 500;
    f.scroll().y_max = 5;  // as measured before the content grew
    f.requests.instant = c.instant;
    f.requests.reset = c.reset;
    if (c.resized) f.window.window.viewport_size = {700, 500};
    f.recommit();
    EXPECT_DOUBLE_EQ(f.scroll().y_max, c.measured ? 400 : 5) << c.instant << c.reset << c.resized;
    EXPECT_EQ(f.state().window_size, f.window.window.viewport_size);
  }
}

TEST(ScrollStates, AResetPinsAFollowTheEndViewportAgain) {
  for (const bool pinned : {false, true}) {
    StatesFixture f(pinned);
    ViewportScroll& s = f.scroll();
    s.pinned_to_end = false;
    s.settle_countdown = 2;
    f.requests.reset = true;
    f.recommit();
    EXPECT_EQ(f.scroll().pinned_to_end, pinned);
    EXPECT_EQ(f.scroll().settle_countdown, pinned ? 0 : 2);
    EXPECT_EQ(f.state().mode, pinned ? ScrollMode::pinned : ScrollMode::plain);
  }
}

TEST(ScrollStates, APinnedViewportGlidesToItsMovedEndOnlyWhenTheCommitAsks) {
  struct Case {
    bool pinned, flag, instant, glides;
  };
  for (const Case c : {Case{true, true, false, true}, Case{true, false, false, false},
                       Case{true, true, true, false}, Case{false, true, false, false}}) {
    StatesFixture f(c.pinned);
    ViewportScroll& s = f.scroll();
    s.y = 200;
    s.pinned_to_end = c.pinned;
    f.content = 500;
    f.requests.scroll_flag = c.flag;
    f.requests.instant = c.instant;
    f.recommit();
    EXPECT_EQ(f.state().pending_adjust, c.pinned && c.flag && !c.instant);
    step_scroll_motion(f.window, 0);
    EXPECT_FALSE(f.state().pending_adjust);
    const double end = c.pinned ? 400 : 200;  // an unpinned viewport stays where it was
    EXPECT_DOUBLE_EQ(f.scroll().y, c.glides ? 200 : end) << c.pinned << c.flag << c.instant;
    step_scroll_motion(f.window, 0.05f);
    if (c.glides) {
      EXPECT_GT(f.scroll().y, 200);
      EXPECT_LT(f.scroll().y, 400);
    }
    for (int i = 0; i < 60; ++i) step_scroll_motion(f.window, 0.05f);
    EXPECT_DOUBLE_EQ(f.scroll().y, end);
    EXPECT_EQ(f.scroll().pinned_to_end, c.pinned);
  }
}

}  // namespace
}  // namespace oskel
