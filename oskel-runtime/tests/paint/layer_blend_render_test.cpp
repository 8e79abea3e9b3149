// Groups that add their light together and nodes lifted out of their
// ancestors' layers, drawn end to end on the software driver.

#include <gtest/gtest.h>

#include <array>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

struct Drawn {
  test::RgbaImage image;
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return {image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  }
};

Drawn draw(CommitFixture& f, const char* png) {
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 1.0 / 60, 1.0 / 120);
  test::GpuWindow gpu(140, 80);
  Drawn drawn{gpu.draw(f.window)};
  test::write_rgba_png(png, drawn.image);
  return drawn;
}

// Red and green boxes overlapping in an additive group show yellow where
// they meet; laid over each other as usual the green one hides the red.
TEST(LayerBlendRender, AnAdditiveGroupAddsTheLightOfWhatItHolds) {
  for (const bool additive : {false, true}) {
    SCOPED_TRACE(additive);
    CommitFixture f(140, 80, 1);
    f.window.frame.view = [additive](Cx&) {
      return Element().key("root").fill().background(kBlack).padding(10).child(
          Element()
              .key("glow")
              .size(100, 60)
              .additive_blend(additive)
              .child(Element().key("red").absolute(0, 0, {}, {}).size(60, 40).background(kRed))
              .child(
                  Element().key("green").absolute(40, 0, {}, {}).size(60, 40).background(kGreen)));
    };
    const Drawn drawn = draw(f, additive ? "additive_render.png" : "additive_render_off.png");
    EXPECT_EQ(drawn.at(25, 25), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(drawn.at(100, 25), (std::array<int, 3>{0, 255, 0}));
    const std::array<int, 3> meet = drawn.at(60, 25);
    EXPECT_EQ(meet[1], 255);
    if (additive)
      EXPECT_EQ(meet[0], 255);
    else
      EXPECT_EQ(meet[0], 0);
  }
}

// A detached box in a half-opaque panel paints after the panel's layer,
// at full strength, and is still cut by the viewport around it; left in
// the layer it is faded with the panel.
TEST(LayerBlendRender, ADetachedNodeLeavesTheFadedLayerButKeepsItsClip) {
  for (const bool detached : {false, true}) {
    SCOPED_TRACE(detached);
    CommitFixture f(140, 80, 1);
    f.window.frame.view = [detached](Cx&) {
      return Element().key("root").fill().background(kBlack).padding(10).child(
          Element().key("fade").size(100, 60).background(kBlue).opacity(0.5f).child(
              Element().key("window").size(60, 40).scroll().child(
                  Element().key("lifted").size(80, 30).background(kRed).detached(detached))));
    };
    const Drawn drawn = draw(f, detached ? "detached_render.png" : "detached_render_off.png");
    const std::array<int, 3> lifted = drawn.at(40, 25);
    if (detached) {
      EXPECT_EQ(lifted, (std::array<int, 3>{255, 0, 0}));
    } else {
      EXPECT_GT(lifted[0], 100);
      EXPECT_LT(lifted[0], 230);
    }
    // Past the viewport's edge only the faded panel shows.
    const std::array<int, 3> past = drawn.at(80, 25);
    EXPECT_LT(past[0], 30);
    EXPECT_GT(past[2], 100);
    EXPECT_LT(past[2], 230);
  }
}

}  // namespace
}  // namespace oskel
