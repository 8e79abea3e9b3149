/*
 * Builds the instance records that need more than one plain append. The two banded entry points
 * work out an inner window and hand it to push_banded, which depends on the piece order of
 * rect_subtract. The backdrop and turned-layer builders intersect clips before storing them in a
 * record's clip and fade. Groups and layer scopes are tied to list positions, so their pushes must
 * keep their order. A record from an earlier frame passes through scale_instance_about first and
 * then takes the opacity and clip of its new placement.
 */
#include "paint/paint_builders.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/color.h"
#include "oskel-runtime/paint_color.h"

namespace oskel {

namespace {

constexpr float kContinuousExtent = 1.5286648f;
// Tested on each axis separately: a window of 400 by 90 leaves the record whole.
constexpr float kMinBandWindow = 96;

// NaN-safe: a NaN bound never replaces a defined one.
float max_of(float a, float b) {
  // std::max would return its first argument whenever either one is NaN, so a NaN clip edge could
  // win.
  return std::fmax(a, b);
}
float min_of(float a, float b) {
  return std::fmin(a, b);
}

// One inset serves all four sides, so it is taken from the corner that reaches furthest.
float largest_extent(const Vec4& radii) {
  return std::max({corner_extent(radii.x), corner_extent(radii.y), corner_extent(radii.z),
                   corner_extent(radii.w), 0.0f});
}

}  // namespace

float corner_extent(float r) {
  // A radius of 10 reaches 10 pixels, while -10 reaches about 15.29.
  return r > 0 ? r : std::max(kContinuousExtent * std::fabs(r), 0.0f);
}

void push_banded(PaintList& list, const Instance& record, const Vec4& window, float margin) {
  const float w = record.rect.z, h = record.rect.w;
  const float x0 = window.x, y0 = window.y, x1 = window.z, y1 = window.w;
  // The left band ends at x0, so x0 >= 1 keeps that edge positive and its negated form below zero,
  // which the band marker needs. A record that already uses uv stays whole because the bands would
  // overwrite it. A NaN edge fails these comparisons and also leaves the record whole.
  const bool splits = x1 - x0 >= kMinBandWindow && y1 - y0 >= kMinBandWindow && x0 >= 1 &&
                      y0 > -margin && x1 < w + margin && y1 < h + margin &&
                      record.uv == Vec4{0, 0, 0, 0};
  // The bands are what the record reaches outside the window: a window so
  // placed leaves all four sides.
  const std::vector<Vec4> around =
      splits ? rect_subtract({-margin, -margin, w + margin, h + margin}, window)
             : std::vector<Vec4>{};
  if (around.size() != 4) {
    list.instances.push_back(record);
    return;
  }
  // Drawn top, left, right, bottom; uv holds a band's edges, its right one
  // negated as the band marker.
  for (const size_t side : {0, 2, 3, 1}) {
    const Vec4& band = around[side];
    // Each piece keeps the full rect, radii and params, so the shape is still that of the whole
    // record; only uv differs between bands.
    Instance piece = record;
    piece.uv = {band.x, band.y, -band.z, band.w};
    list.instances.push_back(piece);
  }
}

void push_ring_banded(PaintList& list, const Instance& record) {
  const float softness = record.params.z;
  // The inset has to clear the corners, the ring's params.x and the soft edge. With softness 0,
  // radius 10 and params.x 2 it is 0.5 + 1 + 10 + 2 + 1 = 14.5, so a 300 by 200 ring gets the
  // window (14.5, 14.5, 285.5, 185.5) and a margin of 1.
  const float d = std::max(softness, 0.5f) + 1 + largest_extent(record.radii) + record.params.x + 1;
  push_banded(list, record, {d, d, record.rect.z - d, record.rect.w - d}, 2 * softness + 1);
}

void push_shadow_banded(PaintList& list, const Instance& shadow, const Vec4& box,
                        const Vec4& radii) {
  const float j = 1 + largest_extent(radii);
  // The window must be relative to the shadow's origin, not the box's. For a 300 by 200 box with
  // radius 12 whose shadow sits 10 lower, hx is 0, hy is -10 and j is 13, which gives the window
  // (13, 3, 287, 177). A shadow shifted right by 20 would put the left edge at -7, and push_banded
  // would keep it whole.
  const float hx = box.x - shadow.rect.x, hy = box.y - shadow.rect.y;
  const float sigma = shadow.params.z;
  push_banded(list, shadow, {hx + j, hy + j, hx + box.z - j, hy + box.w - j}, 3 * sigma + 1);
}

float push_backdrop_record(PaintList& list, const Vec4& rect, const Vec4& radii, bool continuous,
                           const ClipInput& clip, const std::optional<RoundedClip>& rounded,
                           float radius, float scale, float opacity) {
  Vec4 bounds = clip.clip;
  std::optional<Vec4> corner_radii;
  if (rounded) {
    const Vec4 cut{max_of(bounds.x, rounded->rect.x), max_of(bounds.y, rounded->rect.y),
                   min_of(bounds.z, rounded->rect.z), min_of(bounds.w, rounded->rect.w)};
    // The narrowed bounds apply even when the rounding is dropped. A clip of (0, 0, 200, 200) with
    // a rounded clip of (150, 0, 250, 100) leaves (150, 0, 200, 100) with square corners.
    bounds = cut;
    // The rounding holds only while the rounded clip lies inside the clip.
    if (cut == rounded->rect) corner_radii = rounded->radii;
  }
  const Vec4 signed_radii = continuous ? Vec4{-radii.x, -radii.y, -radii.z, -radii.w} : radii;
  Instance record = Instance::backdrop_blur(rect, signed_radii, opacity, radius * scale, scale);
  ClipInput words = clip;
  words.clip = bounds;
  // Corners packed for the incoming clip would not fit the new bounds, so they are cleared before
  // the words are made; fade.w is filled again below if the rounding holds.
  words.corners = 0;
  record.clip = bounds;
  record.fade = words.words();
  if (corner_radii) {
    record.fade.w =
        pack_clip_radii(bounds, corner_radii->x, corner_radii->y, corner_radii->z, corner_radii->w);
  }
  list.instances.push_back(record);
  const float largest = std::max({0.0f, radii.x, radii.y, radii.z, radii.w});
  // The returned radius is capped at half the shorter side: a 100 by 40 box with radius 30 returns
  // 20, or -20 when continuous. The record itself keeps the uncapped radii.
  const float r = std::max(std::min(0.5f * std::min(rect.z, rect.w), largest), 0.0f);
  return continuous ? -r : r;
}

std::pair<bool, size_t> push_effect_slot(PaintList& list, const EffectSpec& effect,
                                         const Vec4& rect, const Vec4& radii, const ClipInput& clip,
                                         float scale, float opacity) {
  Instance slot = Instance::effect_slot(rect, radii, effect.word, effect.reads_backdrop,
                                        effect.radius * scale, scale, effect.data);
  slot.clip = clip.clip;
  slot.fade = clip.words();
  // At full opacity no group is needed. In a list of five records the slot lands at index 5 and
  // the result is {false, 5}.
  if (opacity >= 1) {
    list.instances.push_back(slot);
    return {false, list.instances.size() - 1};
  }
  Instance group = Instance::layer_composite(rect, std::max(opacity, 0.0f));
  group.clip = clip.clip;
  group.fade = clip.words();
  list.instances.push_back(group);
  // The group already cuts to the clip rectangle, so the slot inside it is left unbounded.
  slot.clip = kUnboundedClip;
  list.instances.push_back(slot);
  // Taken before the scope end is pushed, so it names the slot and not the last record. Starting
  // from five records, the group is 5, the slot 6 and the end 7.
  const size_t at = list.instances.size() - 1;
  list.instances.push_back(Instance::scope_end());
  return {true, at};
}

void open_turned_layer(PaintList& list, std::vector<LayerScopeEntry>& scopes, uint32_t node,
                       const Vec4& rect, float angle, std::array<float, 2> pivot, ClipInput& clip,
                       const std::optional<RoundedClip>& rounded) {
  if (rounded) {
    const auto cut_by = [](const Vec4& a, const Vec4& b) {
      return Vec4{max_of(a.x, b.x), max_of(a.y, b.y), min_of(a.z, b.z), min_of(a.w, b.w)};
    };
    if (!(cut_by(clip.clip, rounded->rect) == rounded->rect)) {
      // The turned layer can carry one clip with corners; the outer square
      // clip that cuts into them goes on a plain layer of its own.
      Instance outer = Instance::layer_composite(rect, 1);
      ClipInput square = clip;
      square.corners = 0;
      outer.clip = square.clip;
      outer.fade = square.words();
      // The scope stores the index its record is about to get, so it has to be pushed before the
      // record. On this path the node gets two scopes, the plain one outside the turned one, and
      // both are still open on return.
      scopes.push_back({node, list.instances.size(), list.surfaces.size()});
      list.instances.push_back(outer);
      // The outer layer now applies this clip, so the turned layer starts afresh and carries just
      // the rounded one.
      clip = ClipInput{};
    }
    clip.clip = cut_by(clip.clip, rounded->rect);
    const Vec4& r = rounded->radii;
    // Packed after the intersection, because the radii are packed against the final clip
    // rectangle.
    clip.corners = pack_clip_radii(clip.clip, r.x, r.y, r.z, r.w);
  }
  Instance layer = Instance::layer_composite(rect, 1).turned(angle, pivot[0], pivot[1]);
  layer.clip = clip.clip;
  layer.fade = clip.words();
  scopes.push_back({node, list.instances.size(), list.surfaces.size()});
  list.instances.push_back(layer);
  clip = ClipInput{};
}

Instance scale_instance_about(Instance record, std::array<float, 2> to, std::array<float, 2> from,
                              float factor) {
  const auto [fx, fy] = from;
  const auto [tx, ty] = to;
  if (factor == 1 && fx == tx && fy == ty) return record;
  // The size must be saved before rect is scaled. A non-zero uv.z means an earlier scaling already
  // saved it, and overwriting it would lose the original footprint.
  if (record.kind() == InstanceKind::glyph && record.uv.z == 0) {
    record.uv.z = record.rect.z;
    record.uv.w = record.rect.w;
  }
  // With from (100, 50), to (200, 50) and factor 2, a rect of (110, 60, 8, 12) becomes (220, 70,
  // 16, 24).
  record.rect = {tx + (record.rect.x - fx) * factor, ty + (record.rect.y - fy) * factor,
                 record.rect.z * factor, record.rect.w * factor};
  return record;
}

void paint_quad_from_frame(PaintList& list, size_t slot, Instance record,
                           const StoredQuadPlacement& placement) {
  // The floor of 0.01 prevents a division by zero. A record stored at scale 1 and shown at scale 2
  // with size_factor 0.5 ends up with factor 1 and keeps its size.
  const float ratio = placement.scale / std::max(placement.stored_scale, 0.01f);
  record =
      scale_instance_about(record, placement.to, placement.from, ratio * placement.size_factor);
  const float k = placement.opacity;
  // The fill is premultiplied, so colour and alpha are scaled together.
  record.fill = {record.fill.x * k, record.fill.y * k, record.fill.z * k, record.fill.w * k};
  record.clip = placement.clip.clip;
  record.fade = placement.clip.words();
  if (slot >= list.instances.size()) {
    list.instances.push_back(record);
  } else {
    list.instances[slot] = record;
  }
}

Vec4 gradient_stop_colour(const Color& linear, float opacity, bool encode_srgb,
                          const std::optional<Vec4>& backdrop) {
  if (!backdrop) return premultiplied_fill(linear, encode_srgb, opacity);
  // Built at opacity 1 so that a is the stop's own alpha, which decides how much backdrop shows
  // through.
  const Vec4 own = premultiplied_fill(linear, encode_srgb, 1);
  const float a = own.w;
  // Opacity weights only the stop's part. With opacity 0.5 and a backdrop fill that already has
  // alpha 0.5, the result has alpha 0.5 whatever a is.
  return {opacity * own.x + (1 - a) * backdrop->x, opacity * own.y + (1 - a) * backdrop->y,
          opacity * own.z + (1 - a) * backdrop->z, opacity * a + (1 - a) * backdrop->w};
}

std::vector<Vec4> rect_subtract(const Vec4& a, const Vec4& b) {
  // Rectangles that merely touch do not overlap, and a NaN edge counts as no overlap; both return
  // a unchanged.
  if (!(a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w)) return {a};
  const float il = max_of(a.x, b.x), it = max_of(a.y, b.y);
  const float ir = min_of(a.z, b.z), ib = min_of(a.w, b.w);
  std::vector<Vec4> out;
  out.reserve(4);
  // Top and bottom take the full width, left and right just the rows between, so no pixel is
  // covered twice. Taking (2, 3, 6, 7) from (0, 0, 10, 10) leaves areas 30, 30, 8 and 16.
  // push_banded indexes these by position.
  for (const Vec4& piece : {Vec4{a.x, a.y, a.z, it}, Vec4{a.x, ib, a.z, a.w}, Vec4{a.x, it, il, ib},
                            Vec4{ir, it, a.z, ib}}) {
    if (piece.x < piece.z && piece.y < piece.w) out.push_back(piece);
  }
  return out;
}

Vec4 transform_rect_bounds(const Turn& turn, const Vec4& rect) {
  // Starts inside out so that the first mapped corner sets all four edges.
  Vec4 hull{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : {std::array<float, 2>{rect.x, rect.y},
                             {rect.z, rect.y},
                             {rect.x, rect.w},
                             {rect.z, rect.w}}) {
    const auto p = turn.map(x, y);
    hull = {min_of(hull.x, p[0]), min_of(hull.y, p[1]), max_of(hull.z, p[0]), max_of(hull.w, p[1])};
  }
  return hull;
}

}  // namespace oskel
