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

// Red, yellow and green discs of 14 points at x, x + 23, x + 46, blended
// over the RGBA pixels with a one-pixel soft edge.
void draw_traffic_lights(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                         std::array<float, 2> origin, float scale);

}  // namespace oskel
