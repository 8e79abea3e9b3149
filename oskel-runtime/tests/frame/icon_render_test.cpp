// Icon elements painted end to end on the software driver: the icon's strokes
// land where its drawing puts them inside the element's box, in the tint, at
// scale 1 and 2, turned when the element says so.

#include <gtest/gtest.h>

#include <numbers>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

struct Case {
  float scale;
  float turn;
};

// A 20-point "lucide-minus" (a bar across the middle of its 24-unit square,
// from 5 to 19) at (10, 10) of a white 40 × 40 window, tinted red.
TEST(IconRender, StrokesLandInTheTintWhereTheDrawingPutsThem) {
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{1, std::numbers::pi_v<float> / 2},
                       Case{2, std::numbers::pi_v<float> / 2}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " turn " << c.turn);
    CommitFixture f(40, 40, c.scale);
    f.window.frame.view = [turn = c.turn](Cx&) {
      return Element().key("root").fill().background(kWhite).padding(10).child(
          icon_element("lucide-minus", 20).key("bar").color(Color{1, 0, 0, 1}).icon_turn(turn));
    };
    f.window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(f.window, 0, 1.0 / 120);
    f.window.frame.needs_frame = true;
    frame_tick(f.window, 1.0 / 60, 1.0 / 120);
    const auto is_icon = [](const Instance& r) { return r.kind() == InstanceKind::glyph; };
    ASSERT_EQ(std::ranges::count_if(f.window.paint.list.instances, is_icon), 1);
    const Instance& record = *std::ranges::find_if(f.window.paint.list.instances, is_icon);
    if (c.turn == 0) {
      // Whole pixels at the atlas size: texels fetched one to one.
      EXPECT_EQ(record.rect.z, 20 * c.scale);
      EXPECT_EQ(record.uv.z, 0);
    } else {
      EXPECT_EQ(record.uv.z, 20 * c.scale + 2);  // filtered, with a texel of margin
    }

    test::GpuWindow gpu(uint32_t(40 * c.scale), uint32_t(40 * c.scale));
    const test::RgbaImage image = gpu.draw(f.window);
    test::write_rgba_png(
        "icon_render_" + std::to_string(int(c.scale)) + (c.turn == 0 ? "" : "_turned") + ".png",
        image);
    const auto px = [&](float x, float y) {
      const size_t i = (size_t(y * c.scale) * image.width + size_t(x * c.scale)) * 4;
      return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
    };
    // The bar is 1.67 points thick, so its pixels are mostly, not wholly, covered.
    const auto red = [](std::array<int, 3> p) { return p[0] > 240 && p[1] < 150 && p[2] < 150; };
    const auto white = [](std::array<int, 3> p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; };
    const bool turned = c.turn != 0;
    // On the bar: its middle and a point along it.
    EXPECT_TRUE(red(px(19.5f, 19.5f)));
    EXPECT_TRUE(red(turned ? px(19.5f, 15) : px(15, 19.5f)));
    // Across the bar, and outside the element.
    EXPECT_TRUE(white(turned ? px(15, 19.5f) : px(19.5f, 15)));
    EXPECT_TRUE(white(px(5, 5)));
    EXPECT_TRUE(white(turned ? px(19.5f, 27) : px(27, 19.5f)));  // past the bar's end
  }
}

}  // namespace
}  // namespace oskel
