#include "paint/rounded_clip.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "oskel-render/clip_rect.h"
#include "paint/paint_builders.h"

namespace oskel {
namespace {

bool has_corners(const Vec4& radii) {
  return radii.x != 0 || radii.y != 0 || radii.z != 0 || radii.w != 0;
}

bool unbounded(const Vec4& clip) {
  return clip == kUnboundedClip;
}

// Whether point (x, y) of a rectangle's corner lies inside the corner of
// signed radius `r` whose rounding starts `r` in from (cx, cy) towards
// (dx, dy). A continuous corner reaches further along its edges than a
// circular one, so a point in its reach counts as outside.
bool inside_corner(float x, float y, float cx, float cy, float dx, float dy, float r) {
  if (r == 0) return true;
  const float e = corner_extent(r);
  const float ox = cx + dx * e;
  const float oy = cy + dy * e;
  const bool in_square = (x - ox) * dx < 0 && (y - oy) * dy < 0;
  if (!in_square) return true;
  if (r < 0) return false;
  return std::hypot(x - ox, y - oy) <= e;
}

}  // namespace

ClipInput clip_of(const NodePaintState& state) {
  ClipInput clip{state.clip, state.fade, state.fade_rect};
  if (state.rounded && state.rounded->rect == state.clip) {
    const Vec4& r = state.rounded->radii;
    clip.corners = pack_clip_radii(state.clip, r.x, r.y, r.z, r.w);
  }
  return clip;
}

bool inside_rounded(const Vec4& inner, const RoundedClip& outer) {
  const Vec4& o = outer.rect;
  if (!(inner.x >= o.x && inner.y >= o.y && inner.z <= o.z && inner.w <= o.w)) return false;
  const Vec4& r = outer.radii;
  return inside_corner(inner.x, inner.y, o.x, o.y, 1, 1, r.x) &&
         inside_corner(inner.z, inner.y, o.z, o.y, -1, 1, r.y) &&
         inside_corner(inner.z, inner.w, o.z, o.w, -1, -1, r.z) &&
         inside_corner(inner.x, inner.w, o.x, o.w, 1, -1, r.w);
}

void enter_node_clip(PaintList& list, std::vector<LayerScopeEntry>& scopes, uint32_t node,
                     const Vec4& rect, const Vec4& radii, bool emit, NodePaintState& state) {
  const RoundedClip own{rect, has_corners(radii) ? radii : Vec4{}};
  const bool outer_rounded = state.rounded && state.rounded->rect == state.clip;
  const bool own_rounded = has_corners(radii);
  if (outer_rounded && *state.rounded == own) return;
  const RoundedClip outer = outer_rounded ? *state.rounded : RoundedClip{state.clip, Vec4{}};
  const bool composes =
      (outer_rounded || own_rounded) && !unbounded(state.clip) && !inside_rounded(own.rect, outer);
  if (composes) {
    if (emit) {
      // The layer keeps the outer clip, corners and edge fades for the
      // whole subtree; its own rectangle is the node's.
      Instance scope =
          Instance::layer_composite({rect.x, rect.y, rect.z - rect.x, rect.w - rect.y}, 1);
      const ClipInput kept = clip_of(state);
      scope.clip = kept.clip;
      scope.fade = kept.words();
      scopes.push_back({node, list.instances.size(), list.surfaces.size()});
      list.instances.push_back(scope);
    }
    state.clip = rect;
    state.fade = {};
    state.fade_rect = kUnboundedClip;
  } else {
    state.clip = clip_overlap(state.clip, rect);
  }
  if (own_rounded) {
    state.rounded = own;
  } else if (state.rounded && !(state.rounded->rect == state.clip)) {
    state.rounded.reset();
  }
}

}  // namespace oskel
