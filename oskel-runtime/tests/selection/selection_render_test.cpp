// A selection painted end to end on the software driver: the highlight lies
// under the selected words and nowhere else.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/select_all.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"
#include "selection/selection_geometry.h"

namespace oskel {
namespace {

TEST(SelectionRender, HighlightCoversTheSelectedTexts) {
  CommitFixture f(220, 90, 1);
  f.window.frame.view = [](Cx&) {
    // The framework's own wash is white: a white page gives its texts one.
    const Color wash{0.2f, 0.4f, 0.9f, 0.3f};
    Element a = text_element("Selected words")
                    .key("a")
                    .selectable()
                    .selection_color(wash)
                    .color(Color{0, 0, 0, 1});
    Element b = text_element("and a second line")
                    .key("b")
                    .selectable()
                    .selection_color(wash)
                    .color(Color{0, 0, 0, 1});
    return Element()
        .key("root")
        .fill()
        .background(kWhite)
        .padding(12)
        .gap(6)
        .column()
        .selection_root()
        .child(std::move(a))
        .child(std::move(b));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_TRUE(select_all(f.window));
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 1.0 / 60, 1.0 / 120);
  ASSERT_EQ(f.window.paint.selected.size(), 2u);

  test::GpuWindow gpu(220, 90);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("selection_render.png", image);
  const auto rects = selection_highlight_rects(f.window);
  ASSERT_EQ(rects.size(), 2u);
  const auto px = [&](float x, float y) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return int(image.bytes[i]);
  };
  // Inside a highlight but clear of glyphs (the top edge), the page is darker than white.
  EXPECT_LT(px(rects[0][0] + 1, rects[0][1] + 1), 250);
  EXPECT_EQ(px(200, 80), 255);  // outside any selection
}

}  // namespace
}  // namespace oskel
