/*
 * Produces the tray icon as SVG text from a style name and a colour. A stored setting is first
 * matched to a known style, the colour is mixed from the palette's text and surface, and the
 * chosen shape is then wrapped in a 32 by 32 drawing whose stroke and fill the shapes inherit.
 */
#include "kiv-win-settings/tray_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kiv::settings_window {

namespace {

// Shapes inherit the stroke and the absent fill from the outer element, so the colour is repeated
// only for parts that are filled or set their own stroke. A style without a branch here gets the
// shape at the end.
std::string body(std::string_view style, std::string_view colour) {
  const std::string c(colour);
  if (style == "dot")
    return "<circle cx=\"16\" cy=\"16\" r=\"7.6\"/><circle cx=\"16\" cy=\"16\" fill=\"" + c +
           "\" r=\"2.4\"/>";
  if (style == "pin")
    return "<circle cx=\"16\" cy=\"11.2\" r=\"5.6\"/><path d=\"M16 16.6v9.8\"/>"
           "<circle cx=\"16\" cy=\"10.8\" fill=\"" +
           c + "\" r=\"1.3\"/>";
  if (style == "inbox")
    return "<path d=\"M6.5 14h4.7l2 4.2h5.6l2-4.2h4.7l-2.1 10.2H8.6L6.5 "
           "14Zm9.5-6.8v9.2m-3.4-5.2L16 "
           "7.2l3.4 4\"/>";
  if (style == "shift") return "<path d=\"M8.2 16.6 16 11.2l7.8 5.4M8.2 24 16 18.6 23.8 24\"/>";
  // Drawn on a 22 unit grid, and 22 times 1.454545 gives the 32 of the view box. In the mask white
  // keeps and black hides, so the rotated black bar and circle are cut out of both paths in the
  // group.
  if (style == "drov")
    return "<g transform=\"scale(1.454545)\"><mask id=\"cut\" maskUnits=\"userSpaceOnUse\">"
           "<rect fill=\"white\" height=\"22\" width=\"22\"/>"
           "<g fill=\"black\" transform=\"translate(15 12) rotate(-45)\">"
           "<rect height=\"6.5\" width=\"1.2\" x=\"-0.6\" y=\"-6.5\"/><circle "
           "r=\"0.9\"/></g></mask>"
           "<g mask=\"url(#cut)\"><path d=\"M4 4H15V16L12 19H4ZM12 19V16H15\" fill=\"none\" "
           "stroke=\"" +
           c +
           "\" stroke-linejoin=\"miter\" stroke-width=\"2\"/>"
           "<path d=\"M0-6L3-1L1.8 5.2Q1.8 5.7 1.3 5.7H-1.3Q-1.8 5.7-1.8 5.2L-3-1Z\" fill=\"" +
           c + "\" stroke=\"none\" transform=\"translate(15 12) rotate(-45)\"/></g></g>";
  return "<path d=\"M9 6.5h9.6L23 11.2V25.5H9V6.5Zm9.6 0V11.2H23\"/>";
}

}  // namespace

// The result refers to a table entry or a literal and not to the argument, so it stays usable
// after the setting string is gone.
std::string_view tray_style_of(std::string_view setting) {
  for (std::string_view style : kTrayGlyphStyles)
    if (style == setting) return style;
  return "drov";
}

std::string tray_glyph_svg(std::string_view style, std::string_view colour) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
         "viewBox=\"0 0 32 32\" fill=\"none\" stroke=\"" +
         std::string(colour) +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-width=\"1.8\">" +
         body(style, colour) + "</svg>";
}

std::string tray_glyph_colour(const ui::Palette& palette, bool selected) {
  // The palette's channels are sRGB-encoded already, the space the mix is
  // made in: encoding them once more would lighten every glyph, and the
  // selected one would no longer be the text colour.
  const oskel::Color t = palette.text;
  const oskel::Color s = palette.surface;
  // With text 0.2 and surface 1.0, an unselected channel is 0.2 * 0.75 + 1.0 * 0.25 = 0.4, which
  // is 102 or 66 in hex. Selected with full alpha it stays 0.2, which is 51 or 33.
  const float w = selected ? t.a : 0.75f;
  const float text[3] = {t.r, t.g, t.b};
  const float surface[3] = {s.r, s.g, s.b};
  char out[8];
  int channel[3];
  for (int i = 0; i < 3; ++i) {
    const float mixed = std::clamp(text[i] * w + surface[i] * (1 - w), 0.0f, 1.0f);
    channel[i] = std::clamp(static_cast<int>(std::lround(mixed * 255.0f)), 0, 255);
  }
  // The clamp to 0..255 keeps each channel at two digits, so seven characters and the terminator
  // fill the buffer exactly.
  std::snprintf(out, sizeof out, "#%02x%02x%02x", channel[0], channel[1], channel[2]);
  return out;
}

}  // namespace kiv::settings_window
