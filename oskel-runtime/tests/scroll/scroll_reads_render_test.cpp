// A scrolled list drawn on the software driver: the window rectangle a row
// reads back is where its pixels are.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

// Coordinates truncate to a pixel, and the negated range test also turns NaN away before it can
// reach the index. White has a full blue byte too, so the low red byte is what tells the row from
// the background.
bool blue_at(const test::RgbaImage& image, float x, float y) {
  if (!(x >= 0 && y >= 0 && x < image.width && y < image.height)) return false;
  const size_t at = (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 4;
  return image.bytes[at] < 60 && image.bytes[at + 2] > 200;
}

TEST(ScrollReadsRender, AScrolledRowsWindowRectangleIsWhereItPaints) {
  CommitFixture f(200, 120, 1);
  auto view = [](Cx& cx) {
    read_layout(cx, "\x01window:row-4");
    Element list = Element().key("list").size(200, 100).column().scroll();
    for (int i = 0; i < 10; ++i) {
      Element row = Element().key("row-" + std::to_string(i)).size(200, 30);
      if (i == 4) row = std::move(row).background(Color{0, 0, 1, 1});
      list = std::move(list).child(std::move(row));
    }
    return Element().key("root").fill().background(kWhite).child(std::move(list));
  };
  f.commit(view);
  // The offset is stored under the node id, known only after the first commit; the second commit
  // then answers the read with the list scrolled.
  const NodeId list = f.node("root/list").node_id;
  f.window.scroll.viewports[list].node = list;
  f.window.scroll.viewports[list].y = 45;
  f.commit();
  const LayoutAnswer row = f.window.reads.read_answers.at("\x01window:row-4");
  ASSERT_TRUE(row.known);

  test::GpuWindow gpu(200, 120);
  build_paint(f.window);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("scroll_reads_render.png", image);
  const float x = row.rect[0] + row.rect[2] / 2;
  const float top = row.rect[1], bottom = row.rect[1] + row.rect[3];
  // Row 3 has no background, so the root's white shows just above row 4.
  EXPECT_FALSE(blue_at(image, x, top - 2));
  EXPECT_TRUE(blue_at(image, x, top + 2));
  // Row 4 starts at 4 × 30 - 45 = 75 and would end at 105, past the viewport's end at 100, so this
  // samples y = 98.
  EXPECT_TRUE(blue_at(image, x, std::min(bottom, 100.0f) - 2));
  EXPECT_FALSE(blue_at(image, x, 102));  // the viewport clips the rest
}

}  // namespace
}  // namespace oskel
