#include "oskel-render/instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace oskel {

void render_stop(std::string_view message) {
  std::fprintf(stderr, "oskel: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

Instance Instance::turned(float angle, float pivot_x, float pivot_y) const {
  Instance out = *this;
  out.border = {0, angle, pivot_x, pivot_y};
  return out;
}

std::uint16_t float_to_half(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const std::uint32_t exponent = (bits >> 23) & 0xffu;
  std::uint32_t mantissa = bits & 0x7fffffu;
  if (exponent == 0xffu) {
    // Infinity stays infinite; NaN keeps a quiet payload bit.
    return static_cast<std::uint16_t>(sign | 0x7c00u | (mantissa ? 0x200u | (mantissa >> 13) : 0));
  }
  const int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7c00u);
  if (e <= 0) {
    if (e < -10) return static_cast<std::uint16_t>(sign);
    // Subnormal: shift the full significand, round to nearest even.
    mantissa |= 0x800000u;
    const int shift = 14 - e;
    const std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t midpoint = 1u << (shift - 1);
    std::uint32_t rounded = half;
    if (rest > midpoint || (rest == midpoint && (half & 1u))) ++rounded;
    return static_cast<std::uint16_t>(sign | rounded);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
  const std::uint32_t rest = mantissa & 0x1fffu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent
  return static_cast<std::uint16_t>(sign | half);
}

UVec4 pack_clip_fade(float left, float top, float right, float bottom, const Vec4& fade_rect,
                     const Vec4& clip) {
  const float widths[4] = {left, top, right, bottom};
  std::uint32_t halves[4];
  for (int i = 0; i < 4; ++i) {
    const float w = std::isnan(widths[i]) ? widths[i] : std::clamp(widths[i], 0.0f, 65504.0f);
    halves[i] = float_to_half(w);
  }
  const float gaps[4] = {clip.x - fade_rect.x, clip.y - fade_rect.y, fade_rect.z - clip.z,
                         fade_rect.w - clip.w};
  std::uint32_t offsets = 0;
  for (int i = 0; i < 4; ++i) {
    if (!(widths[i] > 0)) continue;
    const float ratio = std::clamp(gaps[i] / widths[i], 0.0f, 1.0f);
    const auto byte = static_cast<std::uint32_t>(std::floor(ratio * 255.0f + 0.5f));
    offsets |= byte << (8 * i);
  }
  return {halves[0] | (halves[1] << 16), halves[2] | (halves[3] << 16), offsets, 0};
}

std::uint32_t pack_clip_radii(const Vec4& clip, float tl, float tr, float br, float bl) {
  const float width = clip.z - clip.x;
  float height = clip.w - clip.y;
  if (std::isnan(height)) height = width;
  float limit = std::max(0.0f, 0.5f * std::min(width, height));
  if (std::isnan(limit)) limit = 0;
  const float radii[4] = {tl, tr, br, bl};
  float magnitude[4];
  float signed_value[4];
  bool any_negative = false;
  for (int i = 0; i < 4; ++i) {
    // std::min with NaN first keeps the limit, as a NaN radius should.
    const float m = std::min(std::min(std::fabs(radii[i]), limit), 3.6893486e19f);
    magnitude[i] = std::isnan(m) ? limit : m;
    signed_value[i] = (radii[i] < 0 && magnitude[i] > 0) ? -magnitude[i] : magnitude[i];
    any_negative = any_negative || signed_value[i] < 0;
  }
  if (signed_value[0] == signed_value[1] && signed_value[1] == signed_value[2] &&
      signed_value[2] == signed_value[3]) {
    if (magnitude[0] == 0) return 0;
    return std::bit_cast<std::uint32_t>(signed_value[0]);
  }
  const float greatest = std::max({magnitude[0], magnitude[1], magnitude[2], magnitude[3]});
  const bool large = greatest > 63.5f;
  const float scale = large ? 0.5f : 2.0f;
  std::uint32_t word = 0x60000000u;
  if (large) word |= 0x10000000u;
  if (any_negative) word |= 0x80000000u;
  for (int i = 0; i < 4; ++i) {
    const float count = std::min(std::round(magnitude[i] * scale), 127.0f);
    word |= static_cast<std::uint32_t>(count) << (7 * i);
  }
  return word;
}

namespace {

bool unclipped(const Vec4& clip, const UVec4& fade) {
  return clip == kUnboundedClip && fade == UVec4{};
}

void scale(Vec4& v, float o) {
  v.x *= o;
  v.y *= o;
  v.z *= o;
  v.w *= o;
}

}  // namespace

void close_layer_scope(PaintList& list, std::size_t open_index, std::size_t surfaces_at_open) {
  if (open_index >= list.instances.size()) render_stop("close_layer_scope: index out of range");
  if (surfaces_at_open > list.surfaces.size()) {
    render_stop("close_layer_scope: surface count out of range");
  }
  const Instance scope = list.instances[open_index];
  const std::size_t children = list.instances.size() - open_index - 1;
  const std::size_t surfaces = list.surfaces.size() - surfaces_at_open;
  const bool no_radius = scope.fade.w == 0;

  const auto keep = [&] {
    Instance end{};
    end.params.y = kind_value(InstanceKind::scope_end);
    list.instances.push_back(end);
    if (open_index < list.spring_ids.size()) {
      list.spring_ids.push_back(list.spring_ids[open_index]);
    }
  };

  bool movable = false;
  if (children == 1) {
    const Instance& child = list.instances[open_index + 1];
    movable = unclipped(child.clip, child.fade) && no_radius;
    if (child.params.y == kind_value(InstanceKind::effect_slot) && scope.fill.w != 1.0f) {
      keep();
      return;
    }
  } else {
    movable = ((surfaces == 1 && unclipped(list.surfaces.back().clip, list.surfaces.back().fade)) ||
               surfaces == 0) &&
              no_radius;
  }
  const bool empty = children + surfaces == 0;
  const bool foldable = children + surfaces <= 1 && (empty || scope.border.y == 0) &&
                        scope.params.x == 0 && scope.params.z == 0 && scope.params.w == 0 &&
                        (movable || unclipped(scope.clip, scope.fade));
  if (!foldable) {
    keep();
    return;
  }
  const float o = scope.fill.w;
  if (children == 1) {
    Instance& child = list.instances[open_index + 1];
    if (movable) {
      child.clip = scope.clip;
      child.fade = scope.fade;
    }
    scale(child.fill, o);
    scale(child.border, o);
    if (child.params.y == kind_value(InstanceKind::vertical_gradient)) scale(child.uv, o);
  } else if (surfaces == 1) {
    SurfacePlacement& placement = list.surfaces.back();
    if (movable) {
      placement.clip = scope.clip;
      placement.fade = scope.fade;
    }
    placement.opacity *= o;
    placement.index -= 1;
  }
  list.instances.erase(list.instances.begin() + static_cast<std::ptrdiff_t>(open_index));
  if (open_index < list.spring_ids.size()) {
    list.spring_ids.erase(list.spring_ids.begin() + static_cast<std::ptrdiff_t>(open_index));
  }
}

}  // namespace oskel
