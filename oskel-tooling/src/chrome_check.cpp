/*
 * Lists the elements that come too close to the three window marks, and paints those marks into an
 * RGBA frame. Both halves start from the same origin, the top-left corner of the first mark in
 * points. The text half compares element rectangles with a zone around the marks, and the drawing
 * half uses the scale to turn points into pixels. No state is kept between calls.
 */
#include "oskel-tooling/chrome_check.h"

#include <algorithm>
#include <cmath>

#include "oskel-tooling/decimal_text.h"

namespace oskel {

namespace {

// Rounds in double, so 12.346 gives "12.35"; a result without a decimal point gets ".0".
std::string hundredths_text(float value) {
  std::string text = shortest_decimal(std::round(static_cast<double>(value) * 100.0) / 100.0);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string chrome_rect_text(const std::array<float, 4>& rect) {
  return "[" + hundredths_text(rect[0]) + ", " + hundredths_text(rect[1]) + ", " +
         hundredths_text(rect[2]) + ", " + hundredths_text(rect[3]) + "]";
}

std::string chrome_check_lines(const std::vector<TraceElement>& elements,
                               std::array<float, 2> origin) {
  // The marks span 2 × 23 + 14 = 60 points across and 14 down, so these bounds leave a margin of 4
  // on each side. For origin (20, 18) the zone is x 16 to 84, y 14 to 36.
  const float left = origin[0] - 4, top = origin[1] - 4;
  const float right = origin[0] + 64, bottom = origin[1] + 18;
  std::string lines;
  std::size_t count = 0;
  for (const TraceElement& e : elements) {
    const bool considered = e.key || e.role == "button" || e.role == "icon" || e.role == "textbox";
    if (!considered || e.hidden || !(e.opacity > 0.01f)) continue;
    const auto& r = e.rect;
    // The comparisons are strict: an element that merely touches the zone's edge is not reported.
    if (!(r[0] < right && r[0] + r[2] > left && r[1] < bottom && r[1] + r[3] > top)) continue;
    lines += "oskel: chrome: " + e.path + " overlaps the traffic lights at " + chrome_rect_text(r) +
             "\n";
    ++count;
  }
  lines += "oskel: chrome: traffic lights at " + chrome_rect_text({origin[0], origin[1], 14, 14}) +
           ", " + std::to_string(count) + " overlapping elements\n";
  return lines;
}

MarkRects traffic_light_rects(std::array<float, 2> origin) {
  MarkRects rects;
  for (std::size_t mark = 0; mark < 3; ++mark)
    rects[mark] = {origin[0] + 23.0f * static_cast<float>(mark), origin[1], 14, 14};
  return rects;
}

void draw_traffic_lights(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                         const MarkRects& rects, float scale) {
  static constexpr std::array<std::array<std::uint8_t, 3>, 3> kColours = {
      {{255, 95, 87}, {254, 188, 46}, {40, 200, 64}}};
  for (std::size_t mark = 0; mark < 3; ++mark) {
    const std::array<float, 4>& r = rects[mark];
    const double cx = (static_cast<double>(r[0]) + r[2] / 2.0) * scale;
    const double cy = (static_cast<double>(r[1]) + r[3] / 2.0) * scale;
    const double radius = r[2] / 2.0 * scale;
    const auto x0 = static_cast<std::int64_t>(std::floor(cx - radius - 1));
    const auto x1 = static_cast<std::int64_t>(std::ceil(cx + radius + 1));
    const auto y0 = static_cast<std::int64_t>(std::floor(cy - radius - 1));
    const auto y1 = static_cast<std::int64_t>(std::ceil(cy + radius + 1));
    // Clipping to the frame keeps the byte index below inside `pixels`, which must hold width ×
    // height × 4 bytes without row padding.
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, height);
         ++y)
      for (std::int64_t x = std::max<std::int64_t>(x0, 0); x < std::min<std::int64_t>(x1, width);
           ++x) {
        const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        // Full up to radius - 0.5, none from radius + 0.5, linear between: with radius 14, a pixel
        // centre 14 away gets 0.5.
        const double coverage = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
        if (coverage <= 0) continue;
        std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        for (int c = 0; c < 3; ++c)
          p[c] =
              static_cast<std::uint8_t>(std::lround(p[c] + (kColours[mark][c] - p[c]) * coverage));
        p[3] = static_cast<std::uint8_t>(std::lround(p[3] + (255 - p[3]) * coverage));
      }
  }
}

}  // namespace oskel
