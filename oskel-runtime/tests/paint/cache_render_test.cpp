// Cache layers end to end on the software driver: a cached card shows the
// pixels the same card shows painted directly, when its layer is first drawn
// and when a later frame reuses the layer's texture, and a change inside it
// shows at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/paint_build.h"

namespace oskel {
namespace {

using test::GpuWindow;
using test::RgbaImage;

Element card_view(const std::string& title, bool cached) {
  return Element()
      .key("root")
      .fill()
      .background(Color{0.93f, 0.93f, 0.93f, 1})
      .padding(12)
      .child(Element()
                 .key("card")
                 .size(176, 72)
                 .padding(10)
                 .gap(6)
                 .column()
                 .radius(8)
                 .border(Color{0.2f, 0.4f, 0.8f, 1}, 1)
                 .background(kWhite)
                 .drop_shadow(Color{0, 0, 0, 0.35f}, 2, 6)
                 .cache_root(cached)
                 .child(text_element(title).key("title").color(Color{0.1f, 0.1f, 0.1f, 1}))
                 .child(Element().key("bar").size(120, 12).radius(6).background(
                     Color{0.3f, 0.5f, 0.9f, 1})));
}

struct Window {
  CommitFixture fixture{200, 100, 1};
  GpuWindow gpu{200, 100};
  bool cached;
  explicit Window(bool c) : cached(c) {}
  RgbaImage frame(const std::string& title) {
    fixture.commit([this, title](Cx&) { return card_view(title, cached); });
    build_paint(fixture.window);
    return gpu.draw(fixture.window);
  }
  RgbaImage again() {
    build_paint(fixture.window);
    return gpu.draw(fixture.window);
  }
  const CacheLayerStats& stats() const { return fixture.window.paint.cache_stats; }
};

// The largest difference of one channel between two images of one size.
int max_difference(const RgbaImage& a, const RgbaImage& b) {
  int most = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i)
    most = std::max(most, std::abs(a.bytes[i] - b.bytes[i]));
  return most;
}

TEST(CacheRender, CachedCardShowsWhatThePlainCardShowsAndReusesItsTexture) {
  Window plain(false), cached(true);
  const RgbaImage want = plain.frame("Cached once");
  const RgbaImage first = cached.frame("Cached once");
  ASSERT_EQ(cached.stats().redrawn, 1u);
  // The layer is composed at higher precision than the window's target:
  // at most one step of rounding apart.
  EXPECT_LE(max_difference(first, want), 1);

  const RgbaImage reused = cached.again();
  ASSERT_EQ(cached.stats().elided, 1u);
  EXPECT_FALSE(cached.gpu.renderer->layers().records.at(0).needs_render);
  EXPECT_EQ(reused.bytes, first.bytes);

  const RgbaImage changed = cached.frame("Changed text");
  EXPECT_EQ(cached.stats().elided, 0u);
  EXPECT_GT(max_difference(changed, first), 64);
  EXPECT_LE(max_difference(changed, plain.frame("Changed text")), 1);
  EXPECT_EQ(cached.again().bytes, changed.bytes);
  EXPECT_EQ(cached.stats().elided, 1u);
}

}  // namespace
}  // namespace oskel
