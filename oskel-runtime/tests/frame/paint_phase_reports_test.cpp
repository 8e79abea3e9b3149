// What the paint phase tells elements after it painted: scroll viewports
// hear when they reach or leave their end and when they move farther from it
// than their height, and paint-read listeners hear where they painted once
// they rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

auto logger(std::string name) {
  return [name](TestState& s, bool on) { s.calls.push_back(name + (on ? " yes" : " no")); };
}

// A 200 pt viewport holding twenty rows of 40 pt: its end is at 600.
Element edge_list() {
  Element viewport = Element()
                         .key("list")
                         .width(300)
                         .height(200)
                         .scroll()
                         .column()
                         .on_scroll_end<TestState>(logger("end"))
                         .on_scroll_away<TestState>(logger("away"));
  for (int i = 0; i < 20; ++i)
    viewport = std::move(viewport).child(Element().key("row" + std::to_string(i)).size(300, 40));
  return Element().key("root").fill().child(std::move(viewport));
}

struct EdgeFixture : HubFixture {
  EdgeFixture() {
    core().frame.view = [](Cx&) { return edge_list(); };
    core().tree.dirty = 1;
    frames(4);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
  long count(const std::string& call) const {
    return std::count(window.app.calls.begin(), window.app.calls.end(), call);
  }
};

TEST(ScrollEdges, AFlingToTheEndIsHeardOnceWhenItArrives) {
  EdgeFixture f;
  // A viewport that never scrolled keeps no scroll state: nothing to tell.
  EXPECT_TRUE(f.app().calls.empty());
  route_wheel(f.core(), 10, 10, 0, -10000);
  f.frames(600);
  // On its way it was away from the end; it arrived once (the last 200
  // points pass within one frame).
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"end no", "away yes", "end yes", "away no"}));
  // Further frames at rest report nothing again.
  f.app().calls.clear();
  f.frames(30);
  EXPECT_TRUE(f.app().calls.empty());
  // Back at the top: it left its end and is far from it again.
  scroll_by_delta(f.core(), 10, 10, 10000);
  f.frames(5);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"end no", "away yes"}));
}

TEST(ScrollEdges, ANearlyFinishedScrollIsNotYetAtItsEnd) {
  EdgeFixture f;
  // 598.5 of 600: more than a point from the end, less than its height.
  route_wheel(f.core(), 10, 10, 0, -598.5f);
  f.frames(600);
  EXPECT_EQ(f.count("end yes"), 0);
  EXPECT_EQ(f.app().calls.back(), "away no");
  f.app().calls.clear();
  route_wheel(f.core(), 10, 10, 0, -1);
  f.frames(600);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"end yes"}));
}

struct ReadFixture : HubFixture {
  std::shared_ptr<float> top = std::make_shared<float>(10);
  std::vector<std::array<float, 5>> reads;

  ReadFixture() {
    auto* log = &reads;
    core().frame.view = [top = top, log](Cx&) {
      return Element()
          .key("root")
          .fill()
          .column()
          .child(Element().key("spacer").size(10, *top))
          .child(Element().key("box").size(100, 40).on_paint_read<TestState>(
              [log](TestState&, HandlerContext&, const std::array<float, 4>& v) {
                log->push_back({v[0], v[1], v[2], v[3], 0});
              }));
    };
    core().tree.dirty = 1;
    frames(3);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
};

TEST(PaintReads, FirstPaintAndEachSettledMoveAreHeardOnce) {
  ReadFixture f;
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0][1], 10);
  EXPECT_EQ(f.reads[0][3], 40);
  f.frames(10);
  EXPECT_EQ(f.reads.size(), 1u);  // nothing moved
  *f.top = 70;
  f.core().tree.dirty = 1;
  f.frames(240);
  ASSERT_EQ(f.reads.size(), 2u);
  EXPECT_NEAR(f.reads[1][1], 70, 0.01);
}

}  // namespace
}  // namespace oskel
