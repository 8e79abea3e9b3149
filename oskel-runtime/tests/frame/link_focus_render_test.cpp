// The link that has keyboard focus drawn end to end on the software driver:
// without a focus style of its own it gets an outline in the text's colour,
// and only that link changes.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

TEST(LinkFocusRender, TheCurrentLinkIsOutlined) {
  CommitFixture f(240, 80, 1);
  f.window.frame.view = [](Cx&) {
    Element text = text_element("Read the manual or the FAQ")
                       .key("t")
                       .selectable()
                       .focusable()
                       .color(Color{0, 0, 0, 1});
    auto& t = element_text_make_mut(text.text);
    t.links.push_back(TextSpan{"https://example.org/manual", std::nullopt, "link", 5, 15});
    t.links.push_back(TextSpan{"https://example.org/faq", std::nullopt, "link", 23, 26});
    return Element()
        .key("root")
        .fill()
        .background(Color{0.9f, 0.9f, 0.9f, 1})
        .padding(20)
        .child(std::move(text));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  // Tab onto the text (its first link), Tab again onto the second link.
  queue_key_input(f.window, KeyInput{KeyValue::of(KeyKind::tab), {}}, input::KeyRoute::window);
  queue_key_input(f.window, KeyInput{KeyValue::of(KeyKind::tab), {}}, input::KeyRoute::window);
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_TRUE(f.window.keys.link_focus);
  ASSERT_EQ(f.window.keys.current_link, 1u);

  test::GpuWindow gpu(240, 80);
  const test::RgbaImage focused = gpu.draw(f.window);
  test::write_rgba_png("link_focus_render.png", focused);
  f.window.focus.focus_visible = false;  // the same frame without the focus showing
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 0, 1.0 / 60);
  const test::RgbaImage plain = gpu.draw(f.window);

  // Pixels that differ around each link's pieces (2 px around them).
  auto changed_near = [&](uint32_t link) {
    int count = 0;
    for (const LinkRegion& region : f.window.paint.link_regions) {
      if (region.link != link) continue;
      for (int y = int(region.rect[1]) - 2; y < int(region.rect[3]) + 2; ++y) {
        for (int x = int(region.rect[0]) - 2; x < int(region.rect[2]) + 2; ++x) {
          const size_t i = (size_t(y) * focused.width + size_t(x)) * 4;
          if (focused.bytes[i] != plain.bytes[i]) ++count;
        }
      }
    }
    return count;
  };
  EXPECT_GT(changed_near(1), 10);
  EXPECT_EQ(changed_near(0), 0);
}

}  // namespace
}  // namespace oskel
