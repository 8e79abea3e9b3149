/*
 * Builds the fixed-size records that describe what is drawn, and packs clip fades and corner radii
 * into integer words. The kinds share the same float fields and give them different meanings, with
 * the kind itself stored in params.y, so a reader must know the kind before it interprets the
 * rest. close_layer_scope works on the finished list: it folds a simple layer into its single
 * child or surface, or else closes it with an end record.
 */
#include "oskel-render/instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace oskel {

void render_stop(std::string_view message) {
  // A string_view need not end in a null byte, so its length is passed as the precision.
  std::fprintf(stderr, "oskel: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

namespace {

// Starts from zeros with an unbounded clip. Builders that later assign params as a whole must
// carry params.y through, or the kind is lost.
Instance unclipped_record(InstanceKind kind, const Vec4& rect) {
  Instance r{};
  r.rect = rect;
  r.clip = kUnboundedClip;
  r.set_kind(kind);
  return r;
}

// Whole numbers carried in float slots, saturated to their width.
std::uint32_t saturating_u32(float v) {
  // Written as a negated comparison so that NaN gives 0 as well.
  if (!(v > 0)) return 0;
  // The literal rounds to 2^32 as a float, so values at or above that are caught before a cast
  // that would be undefined.
  if (v >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

std::uint16_t saturating_u16(float v) {
  if (!(v > 0)) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(v);
}

// Splits the value into 16-bit pieces, lowest first, since a float holds whole numbers of that
// size exactly. 0x0001000200030004 becomes {4, 3, 2, 1}, and from_quarters reverses it.
Vec4 quarters_of(std::uint64_t value) {
  return {static_cast<float>(value & 0xffff), static_cast<float>((value >> 16) & 0xffff),
          static_cast<float>((value >> 32) & 0xffff), static_cast<float>(value >> 48)};
}

std::uint64_t from_quarters(const Vec4& v) {
  return std::uint64_t{saturating_u16(v.x)} | (std::uint64_t{saturating_u16(v.y)} << 16) |
         (std::uint64_t{saturating_u16(v.z)} << 32) | (std::uint64_t{saturating_u16(v.w)} << 48);
}

}  // namespace

Instance Instance::rounded_rect(const Vec4& rect, const Vec4& radii, const Vec4& fill,
                                const Vec4& ring_color, float ring_width, float softness) {
  Instance r = unclipped_record(InstanceKind::rounded_rect, rect);
  r.radii = radii;
  r.fill = fill;
  r.border = ring_color;
  r.params.x = ring_width;
  r.params.z = softness;
  return r;
}

Instance Instance::shadow(const Vec4& rect, float radius, const Vec4& color, float sigma) {
  Instance r = unclipped_record(InstanceKind::shadow, rect);
  r.radii = {radius, radius, radius, radius};
  r.fill = color;
  r.params.z = sigma;
  return r;
}

// The page sits in params.z here, but in params.x for images, hence the separate glyph_page and
// image_page readers.
Instance Instance::glyph(const Vec4& rect, const Vec4& color, std::uint32_t page, float texel_x,
                         float texel_y, float coverage_exponent, float rotation) {
  Instance r = unclipped_record(InstanceKind::glyph, rect);
  r.fill = color;
  r.params.x = rotation;
  r.params.z = static_cast<float>(page);
  r.params.w = coverage_exponent;
  r.uv = {texel_x, texel_y, 0, 0};
  return r;
}

Instance Instance::inset_shadow(const Vec4& rect, const Vec4& radii, const Vec4& color,
                                float spread, float sigma, float offset_x, float offset_y) {
  Instance r = unclipped_record(InstanceKind::inset_shadow, rect);
  r.radii = radii;
  r.fill = color;
  r.params.x = spread;
  r.params.z = sigma;
  r.uv = {offset_x, offset_y, 0, 0};
  return r;
}

// Reuses the rounded rectangle's layout with top as the fill, and puts the bottom colour in uv.
// close_layer_scope therefore has to fade uv too for this kind.
Instance Instance::vertical_gradient(const Vec4& rect, const Vec4& radii, const Vec4& top,
                                     const Vec4& bottom, const Vec4& ring_top, float ring_width,
                                     float softness) {
  Instance r = rounded_rect(rect, radii, top, ring_top, ring_width, softness);
  r.set_kind(InstanceKind::vertical_gradient);
  r.uv = bottom;
  return r;
}

// The segment's end points travel in radii, so this kind has no corner radii.
Instance Instance::stroke_segment(const Vec4& bounds, float x0, float y0, float x1, float y1,
                                  const Vec4& color, float half_width, bool round_caps) {
  Instance r = unclipped_record(InstanceKind::stroke_segment, bounds);
  r.radii = {x0, y0, x1, y1};
  r.fill = color;
  r.params.x = half_width;
  r.params.z = round_caps ? 1.0f : 0.0f;
  r.params.w = 1;
  return r;
}

// Corners a and b share radii, and c goes in uv. The mask keeps three outline bits, one for each
// edge.
Instance Instance::triangle(const Vec4& bounds, float ax, float ay, float bx, float by, float cx,
                            float cy, const Vec4& color, std::uint32_t outline_edges) {
  Instance r = unclipped_record(InstanceKind::triangle, bounds);
  r.radii = {ax, ay, bx, by};
  r.uv = {cx, cy, 0, 0};
  r.fill = color;
  r.params.x = static_cast<float>(outline_edges & 7u);
  r.params.w = 1;
  return r;
}

Instance Instance::image(const Vec4& rect, const Vec4& radii, float opacity, std::uint32_t page,
                         const Vec4& texels, bool premultiplied) {
  Instance r = unclipped_record(InstanceKind::image, rect);
  r.radii = radii;
  r.fill = {0, 0, 0, opacity};
  r.params.x = static_cast<float>(page);
  r.params.z = premultiplied ? 1.0f : 0.0f;
  r.uv = texels;
  return r;
}

// close_layer_scope reads these same slots: a nonzero dissolve or blur keeps the layer from being
// folded away.
Instance Instance::layer_composite(const Vec4& rect, float opacity, bool dissolve,
                                   float blur_sigma) {
  Instance r = unclipped_record(InstanceKind::layer_composite, rect);
  r.fill = {0, 0, 0, opacity};
  r.params.x = dissolve ? 1.0f : 0.0f;
  r.params.z = blur_sigma;
  return r;
}

// Unlike the other builders this leaves the clip at zero rather than unbounded.
Instance Instance::scope_end() {
  Instance r{};
  r.set_kind(InstanceKind::scope_end);
  return r;
}

// The bottom colour takes the border slot through rounded_rect's ring colour argument, which
// leaves uv free for the dash pattern.
Instance Instance::dashed_border(const Vec4& rect, const Vec4& radii, const Vec4& top,
                                 const Vec4& bottom, float ring_width, float dash, float gap,
                                 float phase, float softness) {
  Instance r = rounded_rect(rect, radii, top, bottom, ring_width, softness);
  r.set_kind(InstanceKind::dashed_border);
  r.uv = {dash, gap, phase, 0};
  return r;
}

Instance Instance::stop_gradient(const Vec4& rect, const Vec4& radii, const Vec4& from, float t0,
                                 const Vec4& to, float t1, const Vec4& geometry, float softness) {
  Instance r = unclipped_record(InstanceKind::stop_gradient, rect);
  r.radii = radii;
  r.fill = from;
  r.border = to;
  r.params = {t0, r.params.y, softness, t1};
  r.uv = geometry;
  return r;
}

Instance Instance::effect_slot(const Vec4& rect, const Vec4& radii, std::uint32_t effect_id,
                               bool reads_backdrop, float size, float window_scale,
                               const Vec4& parameters) {
  Instance r = unclipped_record(InstanceKind::effect_slot, rect);
  r.radii = radii;
  r.fill = {0, 0, 0, 1};
  // Two 16-bit halves stay exact as floats, where a full 32-bit id might not. 0x00020003 is stored
  // as {3, 2}, and effect_id() joins them again.
  r.border = {static_cast<float>(effect_id & 0xffff), static_cast<float>(effect_id >> 16), 0, 0};
  r.params = {reads_backdrop ? 1.0f : 0.0f, r.params.y, size, window_scale};
  r.uv = parameters;
  return r;
}

Instance Instance::backdrop_blur(const Vec4& rect, const Vec4& radii, float opacity, float radius,
                                 float window_scale) {
  Instance r = unclipped_record(InstanceKind::backdrop_blur, rect);
  r.radii = radii;
  r.fill = {0, 0, 0, opacity};
  r.params = {radius, r.params.y, 0, window_scale};
  return r;
}

// Replaces the whole border field, so a ring colour or effect id stored there is lost in the copy.
Instance Instance::turned(float angle, float pivot_x, float pivot_y) const {
  Instance out = *this;
  out.border = {0, angle, pivot_x, pivot_y};
  return out;
}

// Overwrites radii and uv with the two numbers. The 1 in params.w marks the record as cached, and
// close_layer_scope does not fold a scope that carries it.
Instance Instance::cached(std::uint64_t key, std::uint64_t fingerprint) const {
  Instance out = *this;
  out.params.w = 1;
  out.radii = quarters_of(key);
  out.uv = quarters_of(fingerprint);
  return out;
}

std::optional<InstanceKind> Instance::kind() const {
  const float k = params.y;
  // NaN, negative, fractional and too large values all give nullopt; 2.5, for example, fails the
  // floor test. The upper bound names the last kind accepted, so a kind added after it needs this
  // bound moved.
  if (!(k >= 0 && k <= static_cast<float>(InstanceKind::backdrop_blur)) || k != std::floor(k)) {
    return std::nullopt;
  }
  return static_cast<InstanceKind>(static_cast<std::uint8_t>(k));
}

std::uint32_t Instance::glyph_page() const {
  return saturating_u32(params.z);
}

std::uint32_t Instance::image_page() const {
  return saturating_u32(params.x);
}

// Meaningful only on a record made by cached(); otherwise radii holds whatever its kind put there.
std::uint64_t Instance::cache_key() const {
  return from_quarters(radii);
}

std::uint64_t Instance::fingerprint() const {
  return from_quarters(uv);
}

std::uint32_t Instance::effect_id() const {
  return std::uint32_t{saturating_u16(border.x)} | (std::uint32_t{saturating_u16(border.y)} << 16);
}

// Converts to a 16-bit float, rounding to nearest with ties to even. For 1.0 the exponent 127
// becomes 15, which gives 0x3c00.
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
  // From 65536 upward the exponent no longer fits, and the result is infinity with the sign kept.
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7c00u);
  if (e <= 0) {
    // Values below 2^-25 would round to zero anyway, so just the sign is kept.
    if (e < -10) return static_cast<std::uint16_t>(sign);
    // Subnormal: shift the full significand, round to nearest even.
    mantissa |= 0x800000u;
    // For 2^-24, e is -9 and the shift is 23, which leaves 1, the smallest subnormal.
    const int shift = 14 - e;
    const std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t midpoint = 1u << (shift - 1);
    std::uint32_t rounded = half;
    if (rest > midpoint || (rest == midpoint && (half & 1u))) ++rounded;
    return static_cast<std::uint16_t>(sign | rounded);
  }
  // The exponent and mantissa are adjacent, so a rounding carry moves up correctly: 65520 starts
  // as 0x7bff, ties, and becomes 0x7c00, which is infinity.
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
    // 65504 is the largest finite half, so wide fades do not turn into infinity. NaN is passed on
    // as NaN.
    const float w = std::isnan(widths[i]) ? widths[i] : std::clamp(widths[i], 0.0f, 65504.0f);
    halves[i] = float_to_half(w);
  }
  // The distance by which the clip lies inside the fade rectangle on each side, in the order left,
  // top, right, bottom.
  const float gaps[4] = {clip.x - fade_rect.x, clip.y - fade_rect.y, fade_rect.z - clip.z,
                         fade_rect.w - clip.w};
  std::uint32_t offsets = 0;
  for (int i = 0; i < 4; ++i) {
    // A zero, negative or NaN width leaves its byte at 0 and avoids the division.
    if (!(widths[i] > 0)) continue;
    // The offset is stored as a share of the fade width: a gap of 5 with width 20 gives 0.25, so
    // 63.75 rounds to 64.
    const float ratio = std::clamp(gaps[i] / widths[i], 0.0f, 1.0f);
    const auto byte = static_cast<std::uint32_t>(std::floor(ratio * 255.0f + 0.5f));
    offsets |= byte << (8 * i);
  }
  return {halves[0] | (halves[1] << 16), halves[2] | (halves[3] << 16), offsets, 0};
}

// Returns one of two forms. Equal corners are stored as the bits of a plain float, and unequal
// ones as four 7-bit counts under a tag. Zero radii give the word 0, which close_layer_scope takes
// as no radius.
std::uint32_t pack_clip_radii(const Vec4& clip, float tl, float tr, float br, float bl) {
  const float width = clip.z - clip.x;
  float height = clip.w - clip.y;
  if (std::isnan(height)) height = width;
  // A radius may reach at most half the shorter side: 20 for a clip of 100 by 40.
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
  // Small radii count in halves, up to 127 / 2 = 63.5. Once the largest exceeds that, all four
  // count in steps of two, up to 254, and a flag bit records it.
  const bool large = greatest > 63.5f;
  const float scale = large ? 0.5f : 2.0f;
  std::uint32_t word = 0x60000000u;
  if (large) word |= 0x10000000u;
  // The packed form has a single sign bit, so one negative corner marks the whole word.
  if (any_negative) word |= 0x80000000u;
  for (int i = 0; i < 4; ++i) {
    const float count = std::min(std::round(magnitude[i] * scale), 127.0f);
    // Radii 4, 8, 0, 0 give counts 8 and 16, so the word is 0x60000000 + 8 + (16 << 7) =
    // 0x60000808.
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

// open_index is the layer's opening record, and all instances after it are its children;
// surfaces_at_open is the surface count at that moment. Both must still be in range, or the
// process stops.
void close_layer_scope(PaintList& list, std::size_t open_index, std::size_t surfaces_at_open) {
  if (open_index >= list.instances.size()) render_stop("close_layer_scope: index out of range");
  if (surfaces_at_open > list.surfaces.size()) {
    render_stop("close_layer_scope: surface count out of range");
  }
  // A copy, because the list may reallocate or lose this record below.
  const Instance scope = list.instances[open_index];
  const std::size_t children = list.instances.size() - open_index - 1;
  const std::size_t surfaces = list.surfaces.size() - surfaces_at_open;
  const bool no_radius = scope.fade.w == 0;

  const auto keep = [&] {
    list.instances.push_back(Instance::scope_end());
    // spring_ids may be shorter than the instance list. Where it covers the opening record, the
    // end record gets the same id.
    if (open_index < list.spring_ids.size()) {
      list.spring_ids.push_back(list.spring_ids[open_index]);
    }
  };

  // True when the scope's clip and fade can be handed over whole: the receiver has none of its own
  // and the scope has no corner radius.
  bool movable = false;
  if (children == 1) {
    const Instance& child = list.instances[open_index + 1];
    movable = unclipped(child.clip, child.fade) && no_radius;
    // Folding multiplies the border by the opacity, and an effect slot keeps its id there, so a
    // faded one keeps its layer.
    if (child.kind() == InstanceKind::effect_slot && scope.opacity() != 1.0f) {
      keep();
      return;
    }
  } else {
    movable = ((surfaces == 1 && unclipped(list.surfaces.back().clip, list.surfaces.back().fade)) ||
               surfaces == 0) &&
              no_radius;
  }
  const bool empty = children + surfaces == 0;
  // Nothing but opacity and clip: no turn, dissolve, blur or cache mark.
  const bool foldable = children + surfaces <= 1 && (empty || !scope.is_turned()) &&
                        scope.params.x == 0 && scope.params.z == 0 && scope.params.w == 0 &&
                        (movable || unclipped(scope.clip, scope.fade));
  if (!foldable) {
    keep();
    return;
  }
  const float o = scope.opacity();
  if (children == 1) {
    Instance& child = list.instances[open_index + 1];
    if (movable) {
      child.clip = scope.clip;
      child.fade = scope.fade;
    }
    // All four components are scaled, not just alpha: at opacity 0.5, {0.8, 0.4, 0, 1} becomes
    // {0.4, 0.2, 0, 0.5}.
    scale(child.fill, o);
    scale(child.border, o);
    // Other kinds use uv for coordinates or parameters, which opacity must not change.
    if (child.kind() == InstanceKind::vertical_gradient) scale(child.uv, o);
  } else if (surfaces == 1) {
    SurfacePlacement& placement = list.surfaces.back();
    if (movable) {
      placement.clip = scope.clip;
      placement.fade = scope.fade;
    }
    placement.opacity *= o;
    // The opening record is about to be erased, so the placement's index moves down by one with
    // it.
    placement.index -= 1;
  }
  list.instances.erase(list.instances.begin() + static_cast<std::ptrdiff_t>(open_index));
  // Erases the matching id as well, so the ids stay lined up with the instances.
  if (open_index < list.spring_ids.size()) {
    list.spring_ids.erase(list.spring_ids.begin() + static_cast<std::ptrdiff_t>(open_index));
  }
}

}  // namespace oskel
