/*
 * Formats a colour as hex text: red, green and blue are sRGB-encoded first, alpha is scaled as it
 * stands.
 */
#include "oskel/color_hex.h"

#include <cmath>
#include <cstdio>

#include "oskel-motion/color.h"

namespace oskel {

namespace {

unsigned to_byte(float v) {
  // Halves round away from zero: 0.5 gives 127.5, then 128.
  const float scaled = std::round(v * 255.0f);
  if (!(scaled > 0)) return 0;  // also NaN
  return scaled >= 255 ? 255 : static_cast<unsigned>(scaled);
}

}  // namespace

std::string color_hex(const Color& c) {
  // Exactly '#', eight digits and the terminating null.
  char text[10];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", to_byte(srgb_encode(c.r)),
                to_byte(srgb_encode(c.g)), to_byte(srgb_encode(c.b)), to_byte(c.a));
  return text;
}

}  // namespace oskel
