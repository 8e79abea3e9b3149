// The input-help bubble and a hovered link drawn end to end on the software
// driver: the bubble sits under its button on a light window, lighter than
// the window's grey and with dark text; the hovered link turns red.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

TEST(InputHelpRender, BubbleUnderItsButtonAndAHoveredLink) {
  CommitFixture f(240, 120, 1);
  f.window.frame.view = [](Cx&) {
    Element link = text_element("Open the manual").key("t").selectable().color(Color{0, 0, 0, 1});
    TextSpan span{"https://example.org", std::nullopt, "link", 5, 15};
    span.hover = LinkStyle{.color = Color{1, 0, 0, 1}, .underline = Color{1, 0, 0, 1}};
    element_text_make_mut(link.text).links.push_back(span);
    return Element()
        .key("root")
        .fill()
        .background(Color{0.8f, 0.8f, 0.8f, 1})
        .padding(10)
        .gap(10)
        .column()
        .child(Element()
                   .key("copy")
                   .size(40, 20)
                   .background(kWhite)
                   .tooltip("Copy the note")
                   .on_press(EventHandler(
                       [](const StateAccess&, HandlerContext&, Point) { return true; })))
        .child(std::move(link));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  f.window.pointer.pointer_position = std::array<float, 2>{20, 15};
  f.window.pointer.hover_target = "root/copy";
  frame_tick(f.window, 0, 1.0 / 60);  // the help target is taken
  frame_tick(f.window, 0, 0.6);       // and due
  ASSERT_TRUE(f.window.input_help.shown);

  test::GpuWindow gpu(240, 120);
  const test::RgbaImage bubble = gpu.draw(f.window);
  test::write_rgba_png("input_help_render.png", bubble);
  const auto px = [](const test::RgbaImage& image, float x, float y, int channel) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4 + size_t(channel);
    return int(image.bytes[i]);
  };
  // Below the button (y 30 .. ) on the left: the bubble's light grey beside
  // its text, lighter than the window.
  const int window_grey = px(bubble, 230, 5, 0);
  EXPECT_GT(px(bubble, 8, 38, 0), window_grey);

  // The link: the pointer over its pieces turns its glyphs red.
  ASSERT_FALSE(f.window.paint.link_regions.empty());
  const auto r = f.window.paint.link_regions.front().rect;
  f.window.pointer.pointer_position = std::array<float, 2>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
  f.window.pointer.hover_target = "root/t";
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 0, 1.0 / 60);
  const test::RgbaImage link = gpu.draw(f.window);
  test::write_rgba_png("link_hover_render.png", link);
  int red = 0;
  for (float y = r[1]; y < r[3] + 3; ++y) {
    for (float x = r[0]; x < r[2]; ++x) {
      if (px(link, x, y, 0) > 150 && px(link, x, y, 1) < 80) ++red;
    }
  }
  EXPECT_GT(red, 20);
}

// A help text longer than the window is tall: the lines inside the window
// are drawn in dark glyphs over the bubble, the lines below its bottom edge
// make no glyph records at all.
TEST(InputHelpRender, LinesBelowTheWindowAreLeftOut) {
  constexpr float kHeight = 64;
  CommitFixture f(320, kHeight, 1);
  f.window.frame.view = [](Cx&) {
    return Element()
        .key("root")
        .fill()
        .background(Color{0.8f, 0.8f, 0.8f, 1})
        .padding(4)
        .child(Element()
                   .key("copy")
                   .size(40, 12)
                   .background(kWhite)
                   .tooltip("Copies the whole note to the clipboard together with its title, "
                            "its tags, its links and every picture it holds, ready to be pasted "
                            "into another program, a mail or a chat, and keeps the formatting "
                            "wherever the other program understands it.")
                   .on_press(EventHandler(
                       [](const StateAccess&, HandlerContext&, Point) { return true; })));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  f.window.pointer.pointer_position = std::array<float, 2>{20, 10};
  f.window.pointer.hover_target = "root/copy";
  frame_tick(f.window, 0, 1.0 / 60);
  frame_tick(f.window, 0, 0.6);
  ASSERT_TRUE(f.window.input_help.shown);

  size_t glyphs = 0;
  for (const Instance& record : f.window.paint.list.instances) {
    if (record.kind() != InstanceKind::glyph) continue;
    ++glyphs;
    EXPECT_LT(record.rect.y, kHeight);
  }
  EXPECT_GT(glyphs, 20u);

  test::GpuWindow gpu(320, kHeight);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("input_help_cut_render.png", image);
  // The bubble starts below the button; its text shows as dark pixels.
  int dark = 0;
  for (size_t y = 24; y < size_t(kHeight); ++y) {
    for (size_t x = 0; x < image.width; ++x) {
      if (image.bytes[(y * image.width + x) * 4] < 130) ++dark;
    }
  }
  EXPECT_GT(dark, 50);
}

}  // namespace
}  // namespace oskel
