// An image buffer that another thread replaces brings back the window that
// shows it, once until the window paints the new picture; a window that no
// longer shows the buffer is not woken by it; a picture inside a layer the
// window keeps across frames wakes it too and the layer is drawn again.

#include "oskel-runtime/pixels_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pixels_content.h"

namespace oskel {
namespace {

// An opaque grey picture of 8 x 8 pixels.
std::vector<std::uint8_t> grey(std::uint8_t level) {
  std::vector<std::uint8_t> rgba(std::size_t{4} * 8 * 8, level);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

// The image the last paint drew, as the atlas holds it: its first byte.
std::uint8_t drawn_level(const CommitFixture& f) {
  for (const Instance& record : f.window.paint.list.instances) {
    if (record.kind() != InstanceKind::image) continue;
    const auto& page = f.window.paint.images.pages.at(record.image_page());
    const auto x = static_cast<std::size_t>(record.uv.x);
    const auto y = static_cast<std::size_t>(record.uv.y);
    return page.pixels.at((y * page.width + x) * 4);
  }
  return 0;
}

// The red channel of the picture's middle pixel as the window draws it.
int drawn_on_screen(test::GpuWindow& gpu, CommitFixture& f) {
  gpu.renderer->upload_images(f.window.paint.images);
  const test::RgbaImage frame = gpu.draw(f.window);
  return frame.bytes.at((std::size_t{4} * frame.width + 4) * 4);
}

class PixelsWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pixels_set_rgba(m_pixels, 8, 8, grey(40));
    live_values_wake(m_fixture.window, [this] { ++m_wakes; });
  }
  void show(bool image) {
    m_fixture.commit([this, image](Cx&) {
      // Without motion a removed image leaves at once, not after its exit.
      Element root = Element().key("root").fill().no_animation();
      if (image)
        root =
            std::move(root).child(Element().key("img").size(8, 8).image(pixels_content(m_pixels)));
      return root;
    });
    build_paint(m_fixture.window);
  }
  // The image inside a card whose picture the window keeps across frames.
  void show_in_kept_card() {
    m_fixture.commit([this](Cx&) {
      return Element().key("root").fill().no_animation().child(
          Element().key("card").size(8, 8).cache_root().child(
              Element().key("img").size(8, 8).image(pixels_content(m_pixels))));
    });
    build_paint(m_fixture.window);
  }
  const CacheLayerStats& cache_stats() const { return m_fixture.window.paint.cache_stats; }
  // Replaced on a thread of its own, as decoders and canvases do.
  void replace(std::uint8_t level) {
    std::thread([&] { pixels_set_rgba(m_pixels, 8, 8, grey(level)); }).join();
  }

  CommitFixture m_fixture;
  Pixels m_pixels = pixels_new();
  std::atomic<int> m_wakes{0};
};

TEST_F(PixelsWatchTest, AReplacedPictureWakesTheWindowOnceUntilItIsPainted) {
  test::GpuWindow gpu(32, 32);
  show(true);
  EXPECT_EQ(drawn_level(m_fixture), 40);
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 40, 1);
  replace(90);
  EXPECT_EQ(m_wakes.load(), 1);
  replace(120);  // before the window drew the first change
  EXPECT_EQ(m_wakes.load(), 1);
  build_paint(m_fixture.window);
  EXPECT_EQ(drawn_level(m_fixture), 120);
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 120, 1);
  replace(200);
  EXPECT_EQ(m_wakes.load(), 2);
}

TEST_F(PixelsWatchTest, ABufferTheWindowNoLongerShowsWakesNobody) {
  show(true);
  show(false);
  ASSERT_EQ(drawn_level(m_fixture), 0) << "the image still shows";
  replace(90);
  EXPECT_EQ(m_wakes.load(), 0);
  // Shown again, it is watched again, and only once.
  show(true);
  replace(120);
  EXPECT_EQ(m_wakes.load(), 1);
  EXPECT_EQ(m_pixels.listeners->registrations.size(), 1u);
}

TEST_F(PixelsWatchTest, APictureInsideAKeptLayerWakesTheWindowAndRedrawsTheLayer) {
  test::GpuWindow gpu(32, 32);
  show_in_kept_card();
  ASSERT_EQ(cache_stats().redrawn, 1u);
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 40, 1);
  build_paint(m_fixture.window);
  ASSERT_EQ(cache_stats().elided, 1u) << "the kept picture is not reused";
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 40, 1);

  replace(90);
  EXPECT_EQ(m_wakes.load(), 1);
  build_paint(m_fixture.window);
  EXPECT_EQ(cache_stats().elided, 0u);
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 90, 1);
  // Kept again, and still watched while it is not painted.
  build_paint(m_fixture.window);
  EXPECT_EQ(cache_stats().elided, 1u);
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 90, 1);
  replace(150);
  EXPECT_EQ(m_wakes.load(), 2);
  build_paint(m_fixture.window);
  EXPECT_NEAR(drawn_on_screen(gpu, m_fixture), 150, 1);
}

}  // namespace
}  // namespace oskel
