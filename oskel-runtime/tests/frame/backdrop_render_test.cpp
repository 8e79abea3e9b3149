// Frosted glass: an element with a backdrop blur shows what lies behind it
// blurred, drawn end to end on the software driver.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

// Draws a white and a black square side by side, with their seam at x = 64. Every panel is placed
// at the same spot, x 32 to 96 and y 16 to 48, so the seam runs through the middle of the glass.
Element halves(int panels) {
  Element root = Element()
                     .key("root")
                     .fill()
                     .row()
                     .child(Element().key("white").size(64, 64).background(kWhite))
                     .child(Element().key("black").size(64, 64).background(Color{0, 0, 0, 1}));
  for (int i = 0; i < panels; ++i) {
    root = std::move(root).child(Element()
                                     .key("glass" + std::to_string(i))
                                     .absolute(32, 16, std::nullopt, std::nullopt)
                                     .size(64, 32)
                                     .backdrop_blur(8));
  }
  return root;
}

TEST(BackdropRender, GlassBlursWhatLiesBehindIt) {
  CommitFixture f(128, 64, 1);
  f.window.frame.view = [](Cx&) { return halves(1); };
  // The first commit waits for a focus record; without one the tick would build no tree and the
  // paint list would hold no backdrop.
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  const auto& list = f.window.paint.list.instances;
  ASSERT_EQ(
      std::count_if(list.begin(), list.end(),
                    [](const Instance& i) { return i.kind() == InstanceKind::backdrop_blur; }),
      1);
  test::GpuWindow gpu(128, 64);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("backdrop_render.png", image);
  // Pixels are four bytes each in rows of 128, red first. White reads 255 and black 0, so red
  // alone shows the blur.
  const auto red = [&](uint32_t x, uint32_t y) { return int(image.bytes[(y * 128 + x) * 4]); };
  // Outside the glass the seam stays sharp; behind it, it spreads.
  EXPECT_EQ(red(63, 8), 255);
  // Row 8 lies above the glass, which starts at y = 16.
  EXPECT_EQ(red(64, 8), 0);
  // Row 32 is the middle of the glass. White lies to the left, so red must fall from left to
  // right, with a middling value at the seam itself.
  EXPECT_GT(red(58, 32), red(64, 32));
  EXPECT_GT(red(64, 32), red(70, 32));
  EXPECT_GT(red(64, 32), 40);
  EXPECT_LT(red(64, 32), 215);
}

TEST(BackdropRender, AFrameHoldsAtMostFourBackdrops) {
  CommitFixture f(128, 64, 1);
  // Six panels are asked for and four backdrop instances must remain, so the limit is applied
  // while the paint list is built, before any drawing.
  f.window.frame.view = [](Cx&) { return halves(6); };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  const auto& list = f.window.paint.list.instances;
  EXPECT_EQ(
      std::count_if(list.begin(), list.end(),
                    [](const Instance& i) { return i.kind() == InstanceKind::backdrop_blur; }),
      4);
}

}  // namespace
}  // namespace oskel
