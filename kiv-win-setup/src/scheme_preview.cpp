/*
 * Draws a miniature of the app as SVG text in the colours of the chosen themes and puts it into a
 * selectable card. The card asks scheme_preview_svg for the picture; that function resolves the
 * light and dark palettes from the settings and has scheme_preview_scene append the shapes. For
 * the system scheme the same scene is appended twice, the dark one clipped to a slanted part over
 * the light one. Colours and numbers pass through palette_hex and svg_number before they enter the
 * markup.
 */
#include "kiv-win-setup/scheme_preview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kiv-ui/element_style.h"
#include "kiv-win-setup/named_images.h"

namespace kiv::setup {

namespace {

using oskel::Element;

// The picture is 2.5 times as wide as high. The SVG uses the same two numbers for its size and its
// viewBox, so one scene unit is one unit of the picture at its natural size.
constexpr float kWidth = 121.33333f;
constexpr float kHeight = 48.533333f;

struct Roles {
  std::string bg, border, surface, text, muted, accent;
};

std::string n(float value) {
  return svg_number(value);
}

// An absent x, y or rx is left out of the tag, and SVG then takes x and y as 0. The fill and
// stroke go in unescaped, so they must already be valid attribute text, as the output of
// palette_hex is.
void rect(std::string& svg, std::optional<float> x, std::optional<float> y, float width,
          float height, std::optional<float> rx, const std::string& fill,
          const std::string* stroke = nullptr) {
  svg += "<rect";
  if (x) svg += " x=\"" + n(*x) + "\"";
  if (y) svg += " y=\"" + n(*y) + "\"";
  svg += " width=\"" + n(width) + "\" height=\"" + n(height) + "\"";
  if (rx) svg += " rx=\"" + n(*rx) + "\"";
  svg += " fill=\"" + fill + "\"";
  if (stroke) svg += " stroke=\"" + *stroke + "\"";
  svg += "/>";
}

}  // namespace

// Drops alpha and writes #rrggbb. A channel of 0.5 becomes 127.5, rounds to 128 and prints as 80;
// 1.2 gives 306 and is clamped to 255.
std::string palette_hex(oskel::Color color) {
  auto channel = [](float c) {
    return static_cast<unsigned>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
  };
  // Exactly '#', six digits and the terminating zero. It fits because the clamp keeps each channel
  // to two hex digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(color.r), channel(color.g),
                channel(color.b));
  return text;
}

std::string svg_number(float value) {
  char text[32];
  // to_chars ignores the locale, so the decimal mark is always a point as SVG needs, and it writes
  // the shortest text that reads back as the same float: 13 stays "13" and 6.5 stays "6.5".
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Appends shapes only, with no svg element around them, so the caller can place the scene at the
// top level or inside a group. Later shapes cover earlier ones, which is why the background comes
// first.
void scheme_preview_scene(std::string& svg, const ui::Palette& palette) {
  const Roles c{palette_hex(palette.background), palette_hex(palette.border),
                palette_hex(palette.surface),    palette_hex(palette.text),
                palette_hex(palette.muted),      palette_hex(palette.accent)};
  rect(svg, std::nullopt, std::nullopt, kWidth, kHeight, std::nullopt, c.bg);
  // The width leaves 10.5 free on both sides: 121.33333 - 2 * 10.5 = 100.33333. A radius of half
  // the height, here 6.5 for 13 and 1.5 for the bars of 3, gives fully round ends.
  rect(svg, 10.5f, 10.5f, 100.33333f, 13, 6.5f, c.surface, &c.border);
  svg += "<circle cx=\"19\" cy=\"17\" r=\"2.5\" fill=\"none\" stroke=\"" + c.muted + "\"/>";
  rect(svg, 26, 15.5f, 31.733332f, 3, 1.5f, c.border);
  rect(svg, 10.5f, 29.5f, 100.33333f, 18, 5, c.surface, &c.border);
  rect(svg, 16, 34, 64.32f, 3, 1.5f, c.text);
  rect(svg, 16, 40, 32.16f, 3, 1.5f, c.muted);
  rect(svg, 16, 58, 48.239998f, 3, 1.5f, c.text);
  rect(svg, 16, 64, 32.16f, 3, 1.5f, c.muted);
  rect(svg, 10.5f, 77.5f, 100.33333f, 15, 5, c.surface, &c.border);
  rect(svg, 16, 83.5f, 35.086666f, 3, 1.5f, c.border);
  svg += "<circle cx=\"" + n(103.33333f) + "\" cy=\"85\" r=\"5\" fill=\"" + c.accent + "\"/>";
}

std::string scheme_preview_svg(std::string_view scheme, const core::Settings& settings) {
  const auto contrast = static_cast<float>(settings.contrast);
  const ui::Palette light =
      ui::palette_by_theme_name(settings.light_theme, settings.accent, false, contrast);
  const ui::Palette dark =
      ui::palette_by_theme_name(settings.dark_theme, settings.accent, true, contrast);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(kWidth) +
                    "\" height=\"" + n(kHeight) + "\" viewBox=\"0 0 " + n(kWidth) + " " +
                    n(kHeight) + "\">";
  scheme_preview_scene(svg, scheme == "dark" ? dark : light);
  if (scheme == "system") {
    // The dark part is everything right of a line from 62% of the width at the top (75.23) to 38%
    // at the bottom (46.11). The dark scene brings its own background, so it hides the light one
    // inside the clip.
    svg += "<clipPath id=\"d\"><polygon points=\"" + n(75.22666f) + " 0 " + n(kWidth) + " 0 " +
           n(kWidth) + " " + n(kHeight) + " " + n(46.106663f) + " " + n(kHeight) +
           "\"/></clipPath><g clip-path=\"url(#d)\">";
    scheme_preview_scene(svg, dark);
    svg += "</g>";
  }
  svg += "</svg>";
  return svg;
}

Element scheme_preview_card(std::string_view scheme, std::string_view caption, bool selected,
                            const core::Settings& settings, const ui::Palette& p, float weight) {
  const ui::Palette light = ui::palette_by_theme_name(settings.light_theme, settings.accent, false,
                                                      static_cast<float>(settings.contrast));
  const std::string_view image_name = scheme == "light"  ? "scheme-light"
                                      : scheme == "dark" ? "scheme-dark"
                                                         : "scheme-system";
  Element picture = ui::width_fraction(
      named_svg_picture(image_name, scheme_preview_svg(scheme, settings), kWidth, kHeight), 1);
  // The preview fills the card's width but keeps a fixed height. The inset shadow has no blur and
  // a spread of 1, which makes it a faint inner edge, visible even when the picture's background
  // matches the card.
  Element preview = ui::width_fraction(Element().key("preview"), 1)
                        .height(kHeight)
                        .radius(7)
                        .background(light.background)
                        .shadow({.x = 0,
                                 .y = 0,
                                 .blur = 0,
                                 .spread = 1,
                                 .color = oskel::with_alpha(oskel::Color{0, 0, 0, 1}, 0.06f),
                                 .inset = true})
                        .child(std::move(picture).radius(7));
  Element label =
      ui::text_line(caption, 12, selected ? 500 : weight, 18, selected ? p.text : p.muted)
          .single_line()
          .truncate();
  Element card = ui::flex_fill(Element().key("scheme-" + std::string(scheme)).column())
                     .min_width(0)
                     .padding(6)
                     .gap(6)
                     .background(p.surface)
                     .radius(12)
                     .cursor(oskel::CursorKind::Pointer)
                     .press_scale(0.96f)
                     .child(std::move(preview))
                     .child(std::move(label));
  // Selection is shown by two unblurred shadows, accent at spread 3 and surface at spread 1, in
  // place of the one-unit border that an unselected card gets.
  if (selected)
    return std::move(card)
        .shadow({.x = 0, .y = 0, .blur = 0, .spread = 3, .color = p.accent})
        .shadow({.x = 0, .y = 0, .blur = 0, .spread = 1, .color = p.surface});
  return std::move(card).border(p.border, 1);
}

}  // namespace kiv::setup
