/*
 * Converts colours between linear and sRGB and builds premultiplied fills, leaving alpha out of
 * the transfer curve.
 */
#include "oskel-runtime/paint_color.h"

#include "oskel-motion/color.h"

namespace oskel {

Vec4 premultiplied_fill(const Color& linear, bool encode_srgb, float opacity) {
  float r = linear.r, g = linear.g, b = linear.b;
  // Encoding comes before the multiplication by alpha: the curve is not linear, so encoding
  // premultiplied channels would give different colours.
  if (encode_srgb) {
    r = srgb_encode(r);
    g = srgb_encode(g);
    b = srgb_encode(b);
  }
  const float a = linear.a * opacity;
  return {r * a, g * a, b * a, a};
}

Color linear_color(const Color& srgb) {
  return {srgb_decode(srgb.r), srgb_decode(srgb.g), srgb_decode(srgb.b), srgb.a};
}

Color srgb_color(const Color& linear) {
  return {srgb_encode(linear.r), srgb_encode(linear.g), srgb_encode(linear.b), linear.a};
}

}  // namespace oskel
