// A small view with real text painted end to end on the software driver:
// view -> run_frame -> render_layers -> render_frame -> read-back, compared
// with a golden image (validation layers on).

#include "oskel-runtime/frame_render.h"

#include <gtest/gtest.h>

#include <cstring>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-motion/color.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_model.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

using test::GpuWindow;

Color grey(float srgb, float a = 1) {
  return {srgb, srgb, srgb, a};
}

// Two boxes in a column, laid out on whole pixels for a 200 by 100 window. With a padding of 12
// and a gap of 8, the card covers x 12 to 188 and y 12 to 52, and the half-transparent box y 60 to
// 92. The pixel positions sampled in the test follow from these numbers.
Element sample_view() {
  return Element()
      .key("root")
      .fill()
      .background(grey(0.93f))
      .padding(12)
      .gap(8)
      .column()
      .child(Element()
                 .key("card")
                 .size(176, 40)
                 .padding(10)
                 .radius(8)
                 .border(Color{0.2f, 0.4f, 0.8f, 1}, 1)
                 .background(kWhite)
                 .drop_shadow(Color{0, 0, 0, 0.35f}, 2, 6)
                 .child(text_element("Kiv paints text").key("title").color(grey(0.1f))))
      .child(Element()
                 .key("faded")
                 .size(176, 32)
                 .padding(8)
                 .radius(6)
                 .background(Color{0.8f, 0.2f, 0.2f, 1})
                 .opacity(0.5f)
                 .child(text_element("half opacity").key("note").color(kWhite)));
}

TEST(FrameRender, SmallViewWithTextMatchesTheGolden) {
  CommitFixture f(200, 100, 1);
  f.window.frame.view = [](Cx&) { return sample_view(); };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  // Stops here if the view was not committed, since everything below reads what that commit
  // painted.
  ASSERT_EQ(f.window.frame.commit_count, 1u);

  const PaintList& list = f.window.paint.list;
  // The card: white with a one-pixel blue ring, on whole pixels.
  const Instance& card = list.instances.at(2);  // after its shadow
  EXPECT_EQ(card.kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(card.rect, (Vec4{12, 12, 176, 40}));
  EXPECT_EQ(card.fill, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(card.ring_width(), 1.0f);
  // Instances hold linear colour, so the border's blue is compared after decoding. The white fill
  // above needs no decoding, because 1 stays 1.
  EXPECT_NEAR(card.border.z, srgb_decode(0.8f), 1e-6f);
  size_t glyphs = 0, scopes = 0;
  for (const Instance& i : list.instances) {
    // Each comparison adds 0 or 1, which counts the instances of that kind.
    glyphs += i.kind() == InstanceKind::glyph;
    scopes += i.kind() == InstanceKind::layer_composite;
  }
  // Spaces give no glyph instance: 13 letters in the title and 11 in the note make 24.
  EXPECT_EQ(glyphs, std::string("Kivpaintstexthalfopacity").size());
  // The one composite belongs to the box with opacity 0.5, whose background and text fade as a
  // group.
  EXPECT_EQ(scopes, 1u);

  GpuWindow gpu(200, 100);
  const test::RgbaImage image = gpu.draw(f.window);
  // Background, card and the faded box blended over the background.
  const auto px = [&](uint32_t x, uint32_t y) {
    const size_t i = (size_t{y} * image.width + x) * 4;
    return std::array<int, 4>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2],
                              image.bytes[i + 3]};
  };
  // 0.93 * 255 = 237.15, stored as 237.
  EXPECT_EQ(px(2, 2), (std::array<int, 4>{237, 237, 237, 255}));
  EXPECT_EQ(px(180, 30), (std::array<int, 4>{255, 255, 255, 255}));
  // The card ends at y = 52 and the next box starts at 60, so row 54 shows background under the
  // shadow, darker than 237.
  EXPECT_LT(px(100, 54)[0], 230);  // the card's shadow below it
  // Three pixels inside the box's right edge at 188, away from the text.
  const auto faded = px(185, 70);
  EXPECT_NEAR(faded[0], 221, 2);  // linear mix of red and grey, encoded
  // Green tells linear mixing from mixing encoded values: 0.2 and 0.93 decode to about 0.033 and
  // 0.847, their mean 0.44 encodes to about 177, while averaging 51 and 237 would give 144. For
  // red both ways end near 221.
  EXPECT_NEAR(faded[1], 176, 2);
  EXPECT_EQ(test::golden_mismatches("frame_render_small_view.png", image, 2), 0u);
}

// Paints a paragraph straight into the paint list, with no view and no frame tick, so the picture
// depends on the layout and the paragraph painters alone.
TEST(FrameRender, ListsAndQuotesMatchTheGolden) {
  CommitFixture f(220, 120, 1);
  TextSystem& ts = *f.window.text;
  ElementText text;
  text.text = "First item\nSecond item\nNested point\nThird item\nQuoted line\nMore quote";
  // Packs two numbers into one entry, the first in the low byte and the level in the high byte:
  // kind(1, 1) is 1 | 256 = 257.
  const auto kind = [](uint8_t k, uint8_t level) { return uint16_t(k | (level << 8)); };
  // One entry for each of the six lines of text, in order.
  text.line_kinds = {kind(2, 0), kind(2, 0), kind(1, 1), kind(2, 0), kind(3, 0), kind(3, 0)};
  text.color = grey(0.1f);
  text.edit_colors.quote_bar_color = Color{0.2f, 0.4f, 0.8f, 1};
  TextLayoutRequest request;
  request.text = text.text;
  // The request points into `text`, which therefore has to outlive the layout call.
  request.line_kinds = &text.line_kinds;
  request.style = text.style;
  const TextLayout layout = cached_text_layout(ts, request);

  PaintList& list = f.window.paint.list;
  list.clear();
  // No view paints a background here, so a white rectangle goes in first and lies under everything
  // added later.
  list.instances.push_back(Instance::rounded_rect({0, 0, 220, 120}, {}, {1, 1, 1, 1}));
  ParagraphPaint p;
  p.origin = {8, 6};
  p.left = 8;
  // 220 - 8, the same margin as on the left.
  p.right = 212;
  p.text_color = linear_color(text.color);
  std::vector<GlyphQuad> quads;
  // Decorations go into the list before the glyphs, so that the text is drawn over them.
  paint_paragraph_decorations(list, ts, f.window.paint.images, f.window.paint.color_glyph_pixels,
                              quads, text, *layout, p);
  // The buffer was lent to the decorations; emptied, it holds just the paragraph's own glyphs for
  // the loop below.
  quads.clear();
  emit_layout_glyphs(ts, *layout, p.origin, false, quads, 1, -1e6f, 1e6f);
  for (const GlyphQuad& q : quads) {
    // A quad that yields no instance is skipped.
    if (auto r = text_glyph_instance(q, premultiplied_fill(p.text_color, false, 1), {})) {
      list.instances.push_back(*r);
    }
  }
  f.window.tree.nodes.clear();
  f.window.window.transparent_background = false;

  GpuWindow gpu(220, 120);
  const test::RgbaImage image = gpu.draw(f.window);
  EXPECT_EQ(test::golden_mismatches("frame_render_lists.png", image, 2), 0u);
}

// A text box paints its list markers, quote bars and code boxes in its own
// edit colours: the block's defaults, or those its view gives.
TEST(FrameRender, ATextBoxPaintsItsBlocksInItsEditColours) {
  EditModel model = edit_model_from_str("Point\nQuoted line\nx = 1");
  model.line_kinds = {line_entry(LineKind::bullet), line_entry(LineKind::quote),
                      line_entry(LineKind::code)};
  // Three different pure colours, so a rectangle found by its fill can belong to only one of the
  // blocks.
  EditColors given;
  given.marker_color = Color{1, 0, 0, 1};
  given.quote_bar_color = Color{0, 1, 0, 1};
  given.code_block_color = Color{0, 0, 1, 1};
  const struct {
    const char* name;
    EditColors colors;
    // The marker colour to expect, kept apart from `colors` because the default one is derived
    // from the box's text colour: the same grey at 68 % alpha.
    Color marker;
  } cases[] = {{"defaults", EditColors{}, with_alpha(grey(0.1f), 0.68f)},
               {"given", given, Color{1, 0, 0, 1}}};
  for (const auto& c : cases) {
    CommitFixture f(220, 120, 1);
    f.window.frame.view = [&](Cx&) {
      return Element().key("root").fill().background(kWhite).padding(8).child(
          text_box_element(model, TextStyle{}).key("box").color(grey(0.1f)).edit_colors(c.colors));
    };
    f.window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(f.window, 0, 1.0 / 120);
    ASSERT_EQ(f.window.frame.commit_count, 1u) << c.name;

    const auto fill_of = [&](Color colour) {
      // Takes the colour through the steps that lead to an instance's fill, linear and then
      // premultiplied by alpha, so that the two can be compared directly.
      const Color linear = linear_color(colour);
      return premultiplied_fill(linear, f.window.paint.encode_srgb, 1.0f);
    };
    // Finds the first rounded rectangle whose four fill channels lie within 1e-5 of the colour, or
    // null. The pointer leads into the paint list and holds only while that list is unchanged, so
    // no frame may run between finding and using it.
    const auto painted = [&](Color colour) -> const Instance* {
      const Vec4 want = fill_of(colour);
      for (const Instance& i : f.window.paint.list.instances) {
        const Vec4 d{i.fill.x - want.x, i.fill.y - want.y, i.fill.z - want.z, i.fill.w - want.w};
        if (i.kind() == InstanceKind::rounded_rect && std::abs(d.x) < 1e-5f &&
            std::abs(d.y) < 1e-5f && std::abs(d.z) < 1e-5f && std::abs(d.w) < 1e-5f)
          return &i;
      }
      return nullptr;
    };
    EXPECT_TRUE(painted(c.marker)) << c.name << ": the bullet";
    const Instance* bar = painted(c.colors.quote_bar_color);
    const Instance* code = painted(c.colors.code_block_color);
    // Fatal, unlike the bullet's check, because the bar is dereferenced below.
    ASSERT_TRUE(bar && code) << c.name;

    GpuWindow gpu(220, 120);
    const test::RgbaImage image = gpu.draw(f.window);
    // Samples the centre of the instance's rectangle, stored as x, y, width and height, which
    // keeps clear of blended edges and rounded corners.
    const auto px = [&](const Instance& i) {
      const size_t x = static_cast<size_t>(i.rect.x + i.rect.z / 2);
      const size_t y = static_cast<size_t>(i.rect.y + i.rect.w / 2);
      const size_t at = (y * image.width + x) * 4;
      return std::array<int, 3>{image.bytes[at], image.bytes[at + 1], image.bytes[at + 2]};
    };
    const auto [br, bg, bb] = px(*bar);
    // Tells the two cases apart by the bar's colour: given pure green, the pixel must be clearly
    // green.
    if (c.colors.quote_bar_color == Color{0, 1, 0, 1}) {
      EXPECT_GT(bg, 200) << c.name;
      EXPECT_LT(br, 60) << c.name;
    } else {
      // Slate at 45 % over white: a blue-grey, bluer than it is red.
      EXPECT_LT(bg, 230) << c.name;
      EXPECT_GT(bb, br) << c.name;
    }
  }
}

}  // namespace
}  // namespace oskel
