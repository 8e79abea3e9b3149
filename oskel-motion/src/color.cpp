/*
 * Converts colours to and from four lanes of Oklab premultiplied by alpha, so that mixing lanes
 * weighs each colour by how opaque it is. One pair of functions takes and returns sRGB, the other
 * linear light, and both share the same matrices. Lanes written by one pair can be read by either,
 * since the lanes themselves are the same.
 */
#include "oskel-motion/color.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/stop.h"

namespace oskel {

namespace {

void require_four(std::size_t n) {
  if (n < 4) misuse_stop("index out of range: colour lanes need 4 entries");
}

void premultiply(const Lab& lab, float alpha, std::span<float> lanes) {
  lanes[0] = lab[0] * alpha;
  lanes[1] = lab[1] * alpha;
  lanes[2] = lab[2] * alpha;
  lanes[3] = alpha;
}

}  // namespace

// Values at or below the threshold, negative ones included, take the straight part, so pow does
// not see a negative base.
float srgb_decode(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float srgb_encode(float c) {
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// The cube root accepts negative input, so channels slightly below zero do not turn into NaN.
Lab oklab_from_linear(float r, float g, float b) {
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Lab oklab_from_srgb(float r, float g, float b) {
  return oklab_from_linear(srgb_decode(r), srgb_decode(g), srgb_decode(b));
}

// Cubing undoes the cube root of oklab_from_linear. Colours outside the RGB range are clipped per
// channel here, before any sRGB encoding, so they do not survive a round trip; alpha passes
// through as given.
Rgba linear_from_oklab(float l, float a, float b, float alpha) {
  const float l_ = l + 0.3963377774f * a + 0.2158037573f * b;
  const float m_ = l - 0.1055613458f * a - 0.0638541728f * b;
  const float s_ = l - 0.0894841775f * a - 1.2914855480f * b;
  const float l3 = l_ * l_ * l_;
  const float m3 = m_ * m_ * m_;
  const float s3 = s_ * s_ * s_;
  const float r = 4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3;
  const float g = -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3;
  const float bl = -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3;
  return {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(bl, 0.0f, 1.0f), alpha};
}

Rgba srgb_from_oklab(float l, float a, float b, float alpha) {
  const Rgba lin = linear_from_oklab(l, a, b, alpha);
  return {srgb_encode(lin[0]), srgb_encode(lin[1]), srgb_encode(lin[2]), alpha};
}

void color_to_lanes(const Rgba& c, std::span<float> lanes) {
  require_four(lanes.size());
  premultiply(oklab_from_srgb(c[0], c[1], c[2]), c[3], lanes);
}

void color_to_lanes_linear(const Rgba& c, std::span<float> lanes) {
  require_four(lanes.size());
  premultiply(oklab_from_linear(c[0], c[1], c[2]), c[3], lanes);
}

Rgba lanes_to_color(std::span<const float> lanes) {
  require_four(lanes.size());
  const float alpha = lanes[3];
  // Almost no alpha, or NaN, becomes transparent black, because dividing by it would blow up the
  // colour.
  if (!(alpha > 1e-6f)) return {0, 0, 0, 0};
  // The division uses the raw alpha and only the result is capped. Lanes {0.6, 0, 0, 1.2} give
  // lightness 0.5 with alpha 1.
  return srgb_from_oklab(lanes[0] / alpha, lanes[1] / alpha, lanes[2] / alpha,
                         std::min(alpha, 1.0f));
}

Rgba lanes_to_color_linear(std::span<const float> lanes) {
  require_four(lanes.size());
  const float alpha = lanes[3];
  if (!(alpha > 1e-6f)) return {0, 0, 0, 0};
  return linear_from_oklab(lanes[0] / alpha, lanes[1] / alpha, lanes[2] / alpha,
                           std::min(alpha, 1.0f));
}

}  // namespace oskel
