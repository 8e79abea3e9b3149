#pragma once
// "--chrome": the three window-control marks drawn where a title bar would
// put them, and the elements of the window that sit under them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "oskel-tooling/trace_elements.h"

namespace oskel {

// The marks' origin when the window asks for marks without giving one.
inline constexpr std::array<float, 2> kDefaultMarksOrigin{7, 6};

// "[x, y, w, h]", each to hundredths, whole numbers with ".0".
std::string chrome_rect_text(const std::array<float, 4>& rect);

// One line per element that overlaps the marks (grown by 4 points), then the
// summary line; each line ends with a newline.
std::string chrome_check_lines(const std::vector<TraceElement>& elements,
                               std::array<float, 2> origin);

// The three 14-point squares of the marks at x, x + 23 and x + 46 (points).
using MarkRects = std::array<std::array<float, 4>, 3>;
MarkRects traffic_light_rects(std::array<float, 2> origin);

// Red, yellow and green discs, each filling its rectangle's width around its
// centre, blended over the RGBA pixels with a one-pixel soft edge.
void draw_traffic_lights(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                         const MarkRects& rects, float scale);

}  // namespace oskel
