// A row inserted into a list pinned to its end, painted on the software
// driver while it unfolds: it shows only the part it has unfolded, and the
// row below it paints right under that part, not at its layout place.

#include <gtest/gtest.h>

#include <cstdlib>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "motion/row_motion.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

constexpr Color kBlue{0.25f, 0.45f, 0.85f, 1};
constexpr Color kRed{0.85f, 0.25f, 0.2f, 1};
constexpr Color kTeal{0.2f, 0.7f, 0.65f, 1};

TEST(RowMotionRender, AnUnfoldingRowShowsItsUnfoldedPartAndTheNextRowFollowsIt) {
  CommitFixture f(160, 200, 1);
  bool inserted = false;
  f.window.frame.view = [&](Cx&) {
    Element list = Element().key("list").column().fill_width().growth(GrowthSpec{}).virtualize(40);
    list = std::move(list).child(Element().key("a").size(160, 40).background(kBlue));
    if (inserted) list = std::move(list).child(Element().key("n").size(160, 40).background(kRed));
    list = std::move(list).child(Element().key("b").size(160, 40).background(kTeal));
    return Element()
        .key("root")
        .fill()
        .background(Color{1, 1, 1, 1})
        .child(Element().key("view").size(160, 200).column().scroll_pinned_to_end().child(
            std::move(list)));
  };
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  inserted = true;
  f.window.tree.dirty = 1;
  for (int i = 0; i < 4; ++i) frame_tick(f.window, 0, 1.0 / 60);

  float shown = 0;
  for (const auto& [id, row] : f.window.moves.row_motion.rows) {
    if (row.track.goal == 40 && row.track.value < 40) shown = row.track.value;
  }
  ASSERT_GT(shown, 2);
  ASSERT_LT(shown, 38);

  test::GpuWindow gpu(160, 200);
  const test::RgbaImage image = gpu.draw(f.window);
  if (const char* out = std::getenv("KIV_ROW_MOTION_PNG")) test::write_rgba_png(out, image);
  const auto pixel = [&](uint32_t y) {
    const size_t i = (size_t{y} * image.width + 80) * 4;
    return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  };
  // The new row still fades in: reddish over the white background.
  const auto red = [&](uint32_t y) {
    return pixel(y)[0] > pixel(y)[1] + 20 && pixel(y)[0] > pixel(y)[2] + 20;
  };
  const auto teal = [&](uint32_t y) { return pixel(y)[1] > 150 && pixel(y)[0] < 100; };
  // The new row starts under the first one and is cut to what it shows;
  // the teal row follows at once.
  const auto edge = static_cast<uint32_t>(40 + shown);
  EXPECT_TRUE(red(41));
  EXPECT_TRUE(red(edge - 2));
  EXPECT_TRUE(teal(edge + 2));
  EXPECT_TRUE(teal(edge + 36));
  EXPECT_FALSE(teal(edge + 42));
}

}  // namespace
}  // namespace oskel
