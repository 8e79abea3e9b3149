/*
 * Builds the table of named look channels, where each entry pairs a function that turns a look
 * into a six-lane vector with one that weighs the channel for a rectangle. Colour channels share
 * one conversion, scalar ones fill the first lane and leave the rest zero, and an image identity
 * is hashed into lanes. Weights come from an area, from an edge length or from a plain 0 or 1.
 * None of these functions keeps state, so they can run in any order.
 */
#include "oskel-motion/check_channels.h"

#include <algorithm>
#include <cmath>

namespace oskel {

namespace {

constexpr float kK1 = 0.206f;
constexpr float kK3 = 1.1708738f;
constexpr float k4K2K3 = 0.14050485f;
constexpr float kUnit = 0.11313708f;

// Bends Oklab lightness through a toe curve that keeps 0 at 0 and 1 at 1, then scales both chroma
// lanes by the same lr / l so hue is unchanged. Lightness near zero, or NaN, returns zero chroma
// instead of dividing by it.
std::array<float, 3> toe_lab(float r, float g, float b) {
  const Lab lab = oklab_from_linear(r, g, b);
  const float l = lab[0];
  const float t = kK3 * l - kK1;
  const float lr = 0.5f * (t + std::sqrt(std::max(t * t + k4K2K3 * l, 0.0f)));
  if (!(l > 1e-4f)) return {lr, 0.0f, 0.0f};
  return {lr, lab[1] * lr / l, lab[2] * lr / l};
}

float positive(float v) {
  return v < 0.0f ? 0.0f : v;
}
// Sides are clamped one by one, since two negative sides would otherwise multiply to a positive
// area.
float area_of(const Rect& r) {
  return positive(r.width) * positive(r.height);
}
CheckVector single(float v) {
  return {v, 0, 0, 0, 0, 0};
}

CheckVector mean(const CheckVector& a, const CheckVector& b) {
  CheckVector out;
  for (std::size_t i = 0; i < 6; ++i) out[i] = (a[i] + b[i]) * 0.5f;
  return out;
}

// The smaller of area and edge length counts, so a thin rectangle is not weighed above what it
// covers. With multiplier 2, a 100 by 50 rectangle gives min(5000, 300) = 300, and 6 * 300 = 1800
// weighs about 1.03.
float edge_weight(float multiplier, const Rect& r) {
  const float area = r.width * r.height;
  const float perimeter = multiplier * (r.width + r.height);
  const float v = std::isnan(area) ? perimeter : std::min(area, perimeter);
  return check_area_weight(6.0f * v);
}

std::uint64_t murmur_mix(std::uint64_t x) {
  const std::uint64_t y = x ^ (x >> 29);
  return (y ^ (y >> 33)) * 0xff51afd7ed558ccdull;
}

}  // namespace

// The colour is laid over black and over white, so alpha shows up as a gap between the two halves.
// An opaque colour gives two equal halves, and fully transparent colours share one vector whatever
// their RGB. The channels go in as linear light.
CheckVector check_color_vector(const Rgba& c) {
  const float a = c[3];
  const auto black = toe_lab(a * c[0], a * c[1], a * c[2]);
  const auto white = toe_lab(a * c[0] + 1.0f - a, a * c[1] + 1.0f - a, a * c[2] + 1.0f - a);
  return {black[0] / kUnit, black[1] / kUnit, black[2] / kUnit,
          white[0] / kUnit, white[1] / kUnit, white[2] / kUnit};
}

float check_area_weight(float v) {
  // Written as a negated test so that NaN also weighs 0. From 16 up to 100 the result sits at the
  // 0.5 floor, 1600 gives 1, and 62500 and above stay at 2.5.
  if (!(v >= 16.0f)) return 0.0f;
  return std::clamp(std::pow(v / 1600.0f, 0.25f), 0.5f, 2.5f);
}

CheckVector check_image_vector(bool present, std::uint64_t id0, std::uint64_t id1) {
  if (!present) return {};
  const std::uint64_t key = id0 * 31 + id1;
  const std::uint64_t x0 = key ^ 0x9e3779b97f4a7c15ull;
  std::uint64_t h = (x0 ^ (x0 >> 33)) * 0xff51afd7ed558ccdull;
  CheckVector out;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) h = murmur_mix(h);
    // The top 24 bits fit a float exactly, which keeps top in [0, 1) with no rounding up to 1.
    const float top = static_cast<float>(h >> 40) * (1.0f / 16777216.0f);
    out[i] = (2.0f * top - 1.0f) / 1.41f;
  }
  return out;
}

const std::array<CheckChannel, kCheckChannelCount>& check_channels() {
  // Built once on the first call. The entry count has to match kCheckChannelCount: too few would
  // leave blank entries at the end, too many would not compile.
  static const std::array<CheckChannel, kCheckChannelCount> table = {{
      {"fill", [](const CheckLook& l) { return check_color_vector(l.fill); },
       [](const CheckLook&, const Rect& r) { return check_area_weight(area_of(r)); }},
      {"border", [](const CheckLook& l) { return check_color_vector(l.border); },
       [](const CheckLook& l, const Rect& r) {
         return edge_weight(std::max(l.border_width, 1.0f) * 2.0f, r);
       }},
      {"text-color", [](const CheckLook& l) { return check_color_vector(l.text); },
       [](const CheckLook&, const Rect& r) { return check_area_weight(0.4f * area_of(r)); }},
      {"shadow", [](const CheckLook& l) { return check_color_vector(l.shadow); },
       [](const CheckLook&, const Rect& r) { return check_area_weight(0.5f * area_of(r)); }},
      {"gradient",
       [](const CheckLook& l) {
         return mean(check_color_vector(l.gradient0), check_color_vector(l.gradient1));
       },
       [](const CheckLook&, const Rect& r) { return check_area_weight(area_of(r)); }},
      {"outline", [](const CheckLook& l) { return check_color_vector(l.outline); },
       [](const CheckLook&, const Rect& r) { return edge_weight(4.0f, r); }},
      {"radius", [](const CheckLook& l) { return single(l.corner_radius / 3.0f); },
       [](const CheckLook& l, const Rect&) {
         // A corner radius can be seen only where something is painted up to the corner, so it
         // weighs nothing without a visible fill, border, gradient or backdrop blur.
         const bool used = l.fill[3] > 0.02f || (l.border[3] > 0.02f && l.border_width > 0.0f) ||
                           l.gradient0[3] > 0.02f || l.backdrop_blur > 0.0f;
         return used ? 1.0f : 0.0f;
       }},
      {"border-width", [](const CheckLook& l) { return single(l.border_width); },
       [](const CheckLook& l, const Rect&) { return l.border[3] > 0.05f ? 1.0f : 0.0f; }},
      {"blur", [](const CheckLook& l) { return single(l.blur * 0.5f); },
       [](const CheckLook&, const Rect&) { return 1.0f; }},
      {"backdrop-blur", [](const CheckLook& l) { return single(l.backdrop_blur * 0.25f); },
       [](const CheckLook&, const Rect&) { return 1.0f; }},
      {"shadow-blur", [](const CheckLook& l) { return single(l.shadow_blur * 0.25f); },
       [](const CheckLook& l, const Rect&) { return l.shadow[3] > 0.05f ? 1.0f : 0.0f; }},
      {"effect",
       [](const CheckLook& l) -> CheckVector {
         // The constant 2 in the last lane keeps a present effect with all-zero parameters apart
         // from an absent one, which is all zeros.
         if (!l.effect_present) return {};
         return {l.effect[0] * 2.0f,
                 l.effect[1] * 2.0f,
                 l.effect[2] * 2.0f,
                 l.effect[3] * 2.0f,
                 0.0f,
                 2.0f};
       },
       [](const CheckLook&, const Rect& r) { return area_of(r) >= 16.0f ? 1.0f : 0.0f; }},
      {"image",
       [](const CheckLook& l) {
         return check_image_vector(l.image_present, l.image[0], l.image[1]);
       },
       [](const CheckLook&, const Rect& r) { return area_of(r) >= 16.0f ? 1.0f : 0.0f; }},
  }};
  return table;
}

}  // namespace oskel
