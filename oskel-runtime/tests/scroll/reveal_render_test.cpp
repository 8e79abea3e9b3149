// A revealing text drawn on the software driver: part way through its fade
// the new word is paler than the words that were already there, and once it
// has arrived it is as dark as they are.

#include <gtest/gtest.h>

#include <algorithm>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

// The darkest red value in rows [y0, y1).
int darkest(const test::RgbaImage& image, uint32_t y0, uint32_t y1) {
  int least = 255;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      least = std::min<int>(least, image.bytes[(size_t(y) * image.width + x) * 4]);
    }
  }
  return least;
}

TEST(RevealRender, ANewWordFadesInBelowTheOldOnes) {
  CommitFixture f(160, 80, 1);
  std::string words = "old";
  f.commit([&](Cx&) {
    Element t = text_element(words).key("t").color(Color{0, 0, 0, 1});
    make_mut(t.text).word_reveal_duration = 0.3f;
    return Element().key("root").fill().background(kWhite).padding(8).child(std::move(t));
  });
  words = "old\nnew";
  f.commit();

  test::GpuWindow gpu(160, 80);
  f.window.frame.frame_clock = 1.0;  // long arrived
  build_paint(f.window);
  const test::RgbaImage done = gpu.draw(f.window);
  test::write_rgba_png("reveal_render_done.png", done);
  // The two lines: the inked rows, split in the middle.
  uint32_t first = done.height, last = 0;
  for (uint32_t y = 0; y < done.height; ++y) {
    if (darkest(done, y, y + 1) < 128) {
      first = std::min(first, y);
      last = y;
    }
  }
  ASSERT_LT(first, last);
  const uint32_t middle = (first + last) / 2;
  const int old_ink = darkest(done, first, middle);
  const int new_ink = darkest(done, middle, last + 1);
  EXPECT_LT(old_ink, 60);
  EXPECT_LT(new_ink, 60);

  f.window.frame.frame_clock = 0.075;  // a quarter of the fade: 1 - 0.75³ ≈ 0.58
  build_paint(f.window);
  const test::RgbaImage half = gpu.draw(f.window);
  test::write_rgba_png("reveal_render_half.png", half);
  EXPECT_EQ(darkest(half, first, middle), old_ink);
  const int pale = darkest(half, middle, last + 1);
  EXPECT_GT(pale, new_ink + 40);
  EXPECT_LT(pale, 230);
}

}  // namespace
}  // namespace oskel
