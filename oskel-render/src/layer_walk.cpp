// The scope walk: one pass over the records that checks that scopes balance
// and bounds every scope in window pixels.

#include <algorithm>
#include <cmath>
#include <optional>

#include "oskel-render/clip_rect.h"
#include "oskel-render/layers.h"

namespace oskel {

namespace {

Vec4 grow(const Vec4& a, float m) {
  return {a.x - m, a.y - m, a.z + m, a.w + m};
}

// The comparisons are negated so that a box with a NaN edge also counts as empty.
bool empty(const Vec4& a) {
  return !(a.x < a.z) || !(a.y < a.w);
}

}  // namespace

// Bounding box of a rectangle's corners turned by `angle` about `pivot`.
Vec4 turned_bounds(const Vec4& r, float angle, std::array<float, 2> pivot) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Starts inverted, so the first corner sets all four edges. A 10 by 4 rectangle at the origin,
  // turned 90 degrees about the origin, ends up as x from -4 to 0 and y from 0 to 10.
  Vec4 out{1e30f, 1e30f, -1e30f, -1e30f};
  for (const auto& [x, y] : {std::pair{r.x, r.y}, {r.z, r.y}, {r.x, r.w}, {r.z, r.w}}) {
    const float dx = x - pivot[0];
    const float dy = y - pivot[1];
    const float tx = pivot[0] + c * dx - s * dy;
    const float ty = pivot[1] + s * dx + c * dy;
    out = {std::min(out.x, tx), std::min(out.y, ty), std::max(out.z, tx), std::max(out.w, ty)};
  }
  return out;
}

// Bounds of one ordinary record, grown by what its kind draws beyond it.
Vec4 record_bounds(const Instance& r) {
  const std::optional<InstanceKind> kind = r.kind();
  Vec4 box{r.rect.x, r.rect.y, r.rect.x + r.rect.z, r.rect.y + r.rect.w};
  float g = 1;
  if (kind == InstanceKind::shadow) {
    // Covers three sigmas and one pixel more: a shadow with sigma 4 grows by 13 on each side.
    g = 3 * r.sigma() + 1;
  } else if (kind == InstanceKind::glyph) {
    g = 0;
    if (r.glyph_rotation() != 0) {
      const float c = std::fabs(std::cos(r.glyph_rotation()));
      const float s = std::fabs(std::sin(r.glyph_rotation()));
      // Half extents of the turned glyph box about its centre. A 20 by 10 glyph turned 90 degrees
      // gets hx = 5 and hy = 10.
      const float hx = c * r.rect.z / 2 + s * r.rect.w / 2;
      const float hy = s * r.rect.z / 2 + c * r.rect.w / 2;
      const float cx = r.rect.x + r.rect.z / 2;
      const float cy = r.rect.y + r.rect.w / 2;
      box = {cx - hx, cy - hy, cx + hx, cy + hy};
    }
  } else if (kind == InstanceKind::effect_slot) {
    g = r.effect_size() + 1;
  } else if (kind == InstanceKind::rounded_rect || kind == InstanceKind::vertical_gradient ||
             kind == InstanceKind::dashed_border || kind == InstanceKind::stop_gradient) {
    g = 2 * r.softness() + 1;
  }
  // The clip comes after the growth, so the added margin cannot reach outside it.
  return clip_overlap(grow(box, g), r.clip);
}

namespace {

// Starts a record with the composite's own rectangle as its content bounds. Children and ordinary
// records widen those bounds later, and close_layer turns them into the final rectangle.
void open_layer(LayerState& state, const Instance& r, std::uint32_t index, float width,
                float height, const std::vector<LayerSlot>& pool) {
  LayerRecord layer;
  const LayerRecord* parent = nullptr;
  if (!state.stack.empty()) {
    layer.parent = state.stack.back();
    // This points into the records vector, so it is valid only until the push_back at the end,
    // which may move the storage.
    parent = &state.records[state.stack.back()];
  }
  layer.open_index = index;
  layer.needs_render = true;
  layer.content_lo = {r.rect.x, r.rect.y};
  layer.content_hi = {r.rect.x + r.rect.z, r.rect.y + r.rect.w};
  layer.clip = r.clip;
  layer.fade = r.fade;
  layer.dissolve = r.dissolve();
  layer.cached = r.is_cache_layer();
  layer.cache_key = r.cache_key();
  layer.fingerprint = r.fingerprint();
  layer.turned = r.is_turned();
  layer.angle = r.turn_angle();
  layer.pivot = {r.pivot_x(), r.pivot_y()};
  layer.sigma = std::clamp(r.blur_sigma(), 0.0f, 64.0f);
  // std::clamp lets NaN through because its comparisons are false, so NaN is handled separately
  // here and for the opacity.
  if (std::isnan(layer.sigma)) layer.sigma = 0;

  bool parent_from_pool = false;
  if (parent && parent->cached) {
    // If the pool holds the parent's exact image, the parent need not be rendered and neither do
    // its children. Their opacity becomes 0, and deeper layers inherit that through the test
    // below.
    for (const auto& slot : pool) {
      if (slot.cached && slot.cache_key == parent->cache_key &&
          slot.fingerprint == parent->fingerprint) {
        parent_from_pool = true;
      }
    }
  }
  if ((parent && parent->opacity == 0) || parent_from_pool) {
    layer.opacity = 0;
  } else {
    layer.opacity = std::clamp(r.opacity(), 0.0f, 1.0f);
    if (std::isnan(layer.opacity)) layer.opacity = 0;
  }
  // Adds up the blur reach of this layer and its ancestors. Under a parent with margin 6, a sigma
  // of 1.5 adds ceil(4.5) = 5 and gives 11.
  layer.margin = std::ceil(3 * layer.sigma) + (parent ? parent->margin : 0);

  // A top layer, or one inside a view, is bounded by nothing it inherits.
  layer.limit = parent && !parent->view
                    ? grow(clip_overlap(parent->clip, parent->limit), std::ceil(3 * parent->sigma))
                    : kUnboundedClip;

  Vec4 view;
  if (parent && parent->view) {
    view = *parent->view;
  } else {
    const float m = parent ? parent->margin : 0;
    view = {-m, -m, width + m, height + m};
  }
  view = clip_overlap(view, layer.clip);
  // Turns the visible area back by the layer's angle, into the coordinates its content is laid out
  // in. An empty area is left alone, since the bounds of its turned corners could look non-empty.
  if (layer.turned && !empty(view)) view = turned_bounds(view, -layer.angle, layer.pivot);
  if (layer.turned || (parent && parent->view)) layer.view = view;

  state.records.push_back(layer);
  state.stack.push_back(static_cast<std::uint32_t>(state.records.size() - 1));
}

// Scopes close from the inside out, so each child has added its bounds to its parent before the
// parent is closed. The stack must not be empty.
void close_layer(LayerState& state, std::uint32_t end, float width, float height) {
  const std::uint32_t index = state.stack.back();
  state.stack.pop_back();
  LayerRecord& l = state.records[index];
  l.end_index = end;
  const float m = std::ceil(3 * l.sigma);
  float lo[2] = {l.content_lo[0] - m, l.content_lo[1] - m};
  float hi[2] = {l.content_hi[0] + m, l.content_hi[1] + m};
  // Inside a turned layer, window edges mean nothing along these axes, so only the view bounds the
  // content. Otherwise the clip, the inherited limit and the window with its margin all apply.
  if (l.view) {
    lo[0] = std::max(lo[0], l.view->x - m);
    lo[1] = std::max(lo[1], l.view->y - m);
    hi[0] = std::min(hi[0], l.view->z + m);
    hi[1] = std::min(hi[1], l.view->w + m);
  } else {
    lo[0] = std::max({lo[0], l.clip.x - m, l.limit.x - m, -l.margin});
    lo[1] = std::max({lo[1], l.clip.y - m, l.limit.y - m, -l.margin});
    hi[0] = std::min({hi[0], l.clip.z + m, l.limit.z + m, width + l.margin});
    hi[1] = std::min({hi[1], l.clip.w + m, l.limit.w + m, height + l.margin});
  }
  // Rounds outward to whole pixels, so partly covered edge pixels are kept: -2.3 to 7.1 becomes -3
  // to 8.
  l.visible_lo = {std::floor(lo[0]), std::floor(lo[1])};
  l.visible_hi = {std::ceil(hi[0]), std::ceil(hi[1])};
  const bool visible_empty =
      !(l.visible_lo[0] < l.visible_hi[0]) || !(l.visible_lo[1] < l.visible_hi[1]);
  Vec4 final_rect;
  // A cached layer keeps its full rectangle, so its image stays usable when a different part comes
  // into view. Visibility only decides whether it is drawn at all.
  if (l.cached) {
    if (visible_empty) l.opacity = 0;
    final_rect = {std::floor(l.content_lo[0]), std::floor(l.content_lo[1]),
                  std::ceil(l.content_hi[0]), std::ceil(l.content_hi[1])};
  } else {
    final_rect = {l.visible_lo[0], l.visible_lo[1], l.visible_hi[0], l.visible_hi[1]};
  }
  l.lo = {final_rect.x, final_rect.y};
  l.size = {final_rect.z - final_rect.x, final_rect.w - final_rect.y};
  Vec4 bounds = final_rect;
  if (l.turned && !empty(final_rect)) bounds = turned_bounds(final_rect, l.angle, l.pivot);
  if (l.parent && !empty(bounds)) {
    LayerRecord& p = state.records[*l.parent];
    // A cached parent's bounds come from its own rectangle alone and are not widened by its
    // children.
    if (!p.cached) {
      p.content_lo = {std::min(p.content_lo[0], bounds.x), std::min(p.content_lo[1], bounds.y)};
      p.content_hi = {std::max(p.content_hi[0], bounds.z), std::max(p.content_hi[1], bounds.w)};
    }
  }
}

}  // namespace

// Moves cached targets into the pool, where layers_allocate looks them up by key, because a
// layer's index can change between frames. Uncached targets stay in place and are reused by index.
void layers_frame_start(LayerState& state) {
  state.previous_count = state.records.size();
  state.records.clear();
  state.stack.clear();
  for (auto& slot : state.slots) {
    if (slot.has_target() && slot.cached) {
      state.pool.push_back(std::move(slot));
      slot = LayerSlot{};
    }
  }
}

// Relies on records being in drawing order. The innermost open layer is at the top of the stack
// and takes the bounds of each ordinary record; records outside any layer are passed over.
void walk_layer_scopes(LayerState& state, std::span<const Instance> instances, float width,
                       float height) {
  for (std::uint32_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    const std::optional<InstanceKind> kind = r.kind();
    if (state.stack.empty()) {
      if (kind == InstanceKind::layer_composite)
        open_layer(state, r, i, width, height, state.pool);
      else if (kind == InstanceKind::scope_end)
        render_stop("unbalanced layer end");
      continue;
    }
    if (kind == InstanceKind::layer_composite) {
      open_layer(state, r, i, width, height, state.pool);
    } else if (kind == InstanceKind::scope_end) {
      close_layer(state, i, width, height);
    } else {
      LayerRecord& top = state.records[state.stack.back()];
      if (top.cached) continue;
      const Vec4 b = record_bounds(r);
      // A record that is clipped away has inverted edges, which would still stretch the layer's
      // bounds if merged.
      if (empty(b)) continue;
      top.content_lo = {std::min(top.content_lo[0], b.x), std::min(top.content_lo[1], b.y)};
      top.content_hi = {std::max(top.content_hi[0], b.z), std::max(top.content_hi[1], b.w)};
    }
  }
  if (!state.stack.empty()) render_stop("unclosed layer scope");
}

}  // namespace oskel
