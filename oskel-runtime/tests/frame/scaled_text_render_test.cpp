// A text under an element scale, drawn end to end on the software driver:
// its glyphs, list label, quote bar and a field's hint shrink with the box
// and land where the scaled layout puts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-motion/color.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_model.h"

namespace oskel {
namespace {

using test::GpuWindow;

constexpr uint32_t kWidth = 240, kHeight = 140;

Element zoomed_view(float scale) {
  EditModel model = edit_model_from_str("First item\nQuoted line");
  model.line_kinds = {line_entry(LineKind::numbered), line_entry(LineKind::quote)};
  EditColors colors;
  colors.marker_color = Color{1, 0, 0, 1};
  colors.quote_bar_color = Color{0, 1, 0, 1};
  Element field = text_box_element(edit_model_from_str(""), TextStyle{});
  field = std::move(field).key("field").hint("Blue hint");
  field.edit_binding->hint_color = Color{0, 0, 1, 1};
  return Element().key("root").fill().background(kWhite).padding(10).child(
      Element()
          .key("zoomed")
          .size(220, 120)
          .column()
          .element_scale(scale)
          .child(text_box_element(model, TextStyle{})
                     .key("box")
                     .color(Color{0, 0, 0, 1})
                     .edit_colors(colors))
          .child(text_element("Plain words").key("plain").color(Color{0, 0, 0, 1}))
          .child(std::move(field)));
}

// How much of each ink a pixel shows, from its linear colour over white:
// black glyphs darken every channel, the red label leaves red at full, the
// green bar green and the blue hint blue.
struct Ink {
  const char* name;
  float (*amount)(float r, float g, float b);
};

// Where an ink lies: its centre and its spread (the standard deviation of
// its pixels about the centre, weighted by how much ink each shows).
struct InkPlace {
  float x = 0, y = 0, spread_x = 0, spread_y = 0, mass = 0;
};

InkPlace ink_place(const test::RgbaImage& image, const Ink& ink) {
  const auto linear = [](uint8_t v) { return srgb_decode(float(v) / 255); };
  double m = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const size_t i = (size_t{y} * image.width + x) * 4;
      const float w = ink.amount(linear(image.bytes[i]), linear(image.bytes[i + 1]),
                                 linear(image.bytes[i + 2]));
      if (!(w > 0.05f)) continue;
      const double cx = x + 0.5, cy = y + 0.5;
      m += w;
      sx += w * cx;
      sy += w * cy;
      sxx += w * cx * cx;
      syy += w * cy * cy;
    }
  }
  if (m == 0) return {};
  const double x = sx / m, y = sy / m;
  return {float(x), float(y), float(std::sqrt(std::max(sxx / m - x * x, 0.0))),
          float(std::sqrt(std::max(syy / m - y * y, 0.0))), float(m)};
}

struct Drawn {
  test::RgbaImage image;
  Vec4 zoomed;             // the scaled box, device pixels
  bool stretched = false;  // some glyph was rasterised at another scale than drawn
};

// With `moving`, the scale is changed on a shown box and drawn part way.
Drawn draw_at(float scale, bool moving) {
  CommitFixture f(kWidth, kHeight, 1);
  float shown = moving ? 1 : scale;
  f.window.frame.view = [&shown](Cx&) { return zoomed_view(shown); };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  if (moving) {
    shown = scale;
    f.window.tree.dirty = 1;
    for (int i = 0; i < 3; ++i) frame_tick(f.window, 0, 1.0 / 60);
  }
  Drawn drawn;
  for (size_t i = 0; i < f.window.tree.nodes.size(); ++i) {
    if (f.window.tree.nodes[i].path == "root/zoomed") drawn.zoomed = f.window.paint.rects.at(i);
  }
  for (const Instance& i : f.window.paint.list.instances)
    drawn.stretched |= i.kind() == InstanceKind::glyph && i.uv.z != 0;
  GpuWindow gpu(kWidth, kHeight);
  drawn.image = gpu.draw(f.window);
  return drawn;
}

// The glyphs, the "1." label, the quote bar and an empty field's hint each keep their place in the
// box and shrink with it: their centres land where the scaled box puts
// them, their spread and ink shrink by the scale.
TEST(ScaledTextRender, AScaledTextDrawsItsGlyphsLabelAndBarScaledInPlace) {
  const Drawn full = draw_at(1, false);
  const Ink inks[] = {
      {"glyphs",
       [](float r, float g, float b) {
         return 1 - std::max({r, g, b});
       }},
      {"label", [](float r, float g, float b) { return r - std::max(g, b); }},
      {"bar", [](float r, float g, float b) { return g - std::max(r, b); }},
      {"hint", [](float r, float g, float b) { return b - std::max(r, g); }},
  };
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "on its way to half size" : "held at half size");
    const Drawn half = draw_at(0.5f, moving);
    const float k = half.zoomed.z / full.zoomed.z;
    if (moving) {
      ASSERT_TRUE(k > 0.55f && k < 0.95f) << k;
      EXPECT_TRUE(half.stretched);
    } else {
      ASSERT_NEAR(k, 0.5f, 0.005f);
    }
    const auto mapped_x = [&](float x) { return half.zoomed.x + (x - full.zoomed.x) * k; };
    const auto mapped_y = [&](float y) { return half.zoomed.y + (y - full.zoomed.y) * k; };
    for (const Ink& ink : inks) {
      const InkPlace one = ink_place(full.image, ink);
      const InkPlace scaled = ink_place(half.image, ink);
      ASSERT_GT(one.mass, 0) << ink.name;
      ASSERT_GT(scaled.mass, 0) << ink.name;
      EXPECT_NEAR(scaled.x, mapped_x(one.x), 1.0f) << ink.name;
      EXPECT_NEAR(scaled.y, mapped_y(one.y), 1.0f) << ink.name;
      EXPECT_NEAR(scaled.spread_x, one.spread_x * k, 0.1f * one.spread_x + 0.3f) << ink.name;
      EXPECT_NEAR(scaled.spread_y, one.spread_y * k, 0.1f * one.spread_y + 0.3f) << ink.name;
      EXPECT_NEAR(scaled.mass, one.mass * k * k, 0.15f * one.mass) << ink.name;
    }
  }
}

}  // namespace
}  // namespace oskel
