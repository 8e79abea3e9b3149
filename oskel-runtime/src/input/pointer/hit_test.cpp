#include "oskel-runtime/hit_test.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/props.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/hit_regions.h"
#include "paint/paint_builders.h"

namespace oskel {

namespace {

float scale_of(const WindowRuntimeCore& runtime) {
  return runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
}

// Max and min that ignore a NaN operand, as the clip arithmetic wants.
std::array<float, 4> intersect(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  return {std::fmax(a[0], b[0]), std::fmax(a[1], b[1]), std::fmin(a[2], b[2]),
          std::fmin(a[3], b[3])};
}

std::array<float, 4> clip_points(const Vec4& clip, float s) {
  return {clip.x / s, clip.y / s, clip.z / s, clip.w / s};
}

constexpr std::array<float, 4> kUnbounded{-1e6f, -1e6f, 1e6f, 1e6f};

// The turn in effect for a node, when the window has turns.
const Turn* turn_of(const WindowRuntimeCore& runtime, uint32_t index) {
  const PaintFrame& paint = runtime.paint;
  if (paint.turns.empty() || index >= paint.states.size()) return nullptr;
  const uint32_t t = paint.states[index].turn_index;
  if (t == 0 || t - 1 >= paint.turns.size()) return nullptr;
  return &paint.turns[t - 1];
}

// A window point in a turn's own space (points): the inverse of its map.
std::array<float, 2> into_turn(const Turn& turn, float x, float y, float s) {
  const auto& m = turn.matrix;
  const float px = x * s - turn.offset[0], py = y * s - turn.offset[1];
  const float det = m[0] * m[3] - m[1] * m[2];
  if (!(std::abs(det) > 1e-12f)) return {NAN, NAN};
  return {(m[3] * px - m[1] * py) / det / s, (-m[2] * px + m[0] * py) / det / s};
}

// The node's painted rectangle in points, or its layout rectangle when the
// build did not paint it.
std::array<float, 4> painted_rect(const WindowRuntimeCore& runtime, uint32_t index) {
  const PaintFrame& paint = runtime.paint;
  if (index < paint.painted.size() && paint.painted[index] && index < paint.rects.size()) {
    const float s = scale_of(runtime);
    const Vec4& r = paint.rects[index];
    return {r.x / s, r.y / s, (r.x + r.z) / s, (r.y + r.w) / s};
  }
  return runtime.tree.nodes[index].window_rect;
}

// A pressed element shrinks only to the eye: its hit area stays the size it
// had, so a press near its edge does not flip between pressed and released
// as the element shrinks away from the pointer and back.
std::array<float, 4> without_press_scale(const WindowRuntimeCore& runtime, uint32_t index,
                                         std::array<float, 4> r) {
  const MotionWorld& world = runtime.motion;
  const auto scene_index = scene_node_index(world, runtime.tree.nodes[index].node_id);
  if (!scene_index) return r;
  const auto pressed = prop_current_scalar(world, *scene_index, prop::kPressScale);
  if (!pressed) return r;
  const float s = *pressed;
  if (!(s > 0) || s == 1) return r;
  // Scaling keeps the pivot at the same fraction of the box.
  const auto& pivot = world.scene.nodes[*scene_index].pivot;
  const float px = r[0] + (r[2] - r[0]) * pivot[0], py = r[1] + (r[3] - r[1]) * pivot[1];
  return {px + (r[0] - px) / s, py + (r[1] - py) / s, px + (r[2] - px) / s, py + (r[3] - py) / s};
}

// The clip the node was painted with: its parent's clip for children.
std::array<float, 4> parent_clip(const WindowRuntimeCore& runtime, uint32_t index) {
  const auto parent = runtime.tree.nodes[index].parent;
  if (!parent || *parent >= runtime.paint.states.size()) return kUnbounded;
  return clip_points(runtime.paint.states[*parent].clip, scale_of(runtime));
}

bool excluded_or_missing(const WindowRuntimeCore& runtime, NodeId id, uint32_t& index) {
  const auto found = runtime.tree.id_to_index.find(id);
  if (!found || *found >= runtime.tree.nodes.size()) return true;
  index = *found;
  return node_excluded(runtime, index);
}

bool node_focusable(const RetainedNode& node) {
  return node.callbacks && node.callbacks->focus_flags.focusable;
}

bool node_editable(const RetainedNode& node) {
  return node_edits_text(node) && node_is_focusable(node);
}

bool plain_selectable_text(const RetainedNode& node) {
  return !node_edits_text(node) && node.text && node.text->selectable && !node.text->secure;
}

}  // namespace

bool node_excluded(const WindowRuntimeCore& runtime, uint32_t index) {
  if (runtime.tree.nodes[index].inert) return true;
  if (runtime.focus.modal_scope_start && !(index < runtime.focus.modal_scope_mask.size() &&
                                           runtime.focus.modal_scope_mask[index] == 1))
    return true;
  return is_in_exiting_subtree(runtime, index);
}

bool node_edits_text(const RetainedNode& node) {
  return node.edit || node.edit_binding;
}

bool node_has_pointer_slots(const RetainedNode& node) {
  if (!node.props) return false;
  const ElementProps& p = *node.props;
  return p.on_press || p.on_double_press || p.on_hover || p.on_drag || p.drag_out;
}

bool hit_test_node(const WindowRuntimeCore& runtime, uint32_t index, float x, float y) {
  const float s = scale_of(runtime);
  if (const Turn* turn = turn_of(runtime, index)) {
    if (!point_in_rect(x, y, clip_points(turn->clip, s))) return false;
    const auto q = into_turn(*turn, x, y, s);
    std::array<float, 4> clip = kUnbounded;
    const auto parent = runtime.tree.nodes[index].parent;
    if (parent && turn_of(runtime, *parent) == turn) clip = parent_clip(runtime, index);
    return point_in_rect(q[0], q[1], intersect(painted_rect(runtime, index), clip));
  }
  const auto rect = without_press_scale(runtime, index, painted_rect(runtime, index));
  return point_in_rect(x, y, intersect(rect, parent_clip(runtime, index)));
}

bool rect_hit_in_node_space(const WindowRuntimeCore& runtime, NodeId id,
                            const std::array<float, 4>& rect, float x, float y) {
  const auto index = runtime.tree.id_to_index.find(id);
  const Turn* turn =
      index && *index < runtime.tree.nodes.size() ? turn_of(runtime, *index) : nullptr;
  if (!turn) return point_in_rect(x, y, rect);
  const float s = scale_of(runtime);
  if (!point_in_rect(x, y, clip_points(turn->clip, s))) return false;
  const auto q = into_turn(*turn, x, y, s);
  return point_in_rect(q[0], q[1], rect);
}

std::array<float, 4> node_rect_to_window(const WindowRuntimeCore& runtime, NodeId id,
                                         const std::array<float, 4>& rect) {
  const auto index = runtime.tree.id_to_index.find(id);
  const Turn* turn =
      index && *index < runtime.tree.nodes.size() ? turn_of(runtime, *index) : nullptr;
  if (!turn) return rect;
  const float s = scale_of(runtime);
  const Vec4 hull =
      transform_rect_bounds(*turn, {rect[0] * s, rect[1] * s, rect[2] * s, rect[3] * s});
  return intersect({hull.x / s, hull.y / s, hull.z / s, hull.w / s}, clip_points(turn->clip, s));
}

std::array<float, 2> pointer_local_position(const WindowRuntimeCore& runtime, uint32_t index,
                                            float x, float y) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const PaintFrame& paint = runtime.paint;
  if (index >= paint.painted.size() || !paint.painted[index]) {
    return {x - node.window_rect[0], y - node.window_rect[1]};
  }
  // A node shrunk to nothing still gives finite coordinates.
  const float k = std::fmax(node.scale, 0.0001f);
  std::array<float, 4> r = painted_rect(runtime, index);
  if (const Turn* turn = turn_of(runtime, index)) {
    const auto q = into_turn(*turn, x, y, scale_of(runtime));
    x = q[0];
    y = q[1];
  } else if (!runtime.paint.turns.empty() && (r[2] == r[0] || r[3] == r[1])) {
    // Among turns a node painted without a size measures from its layout.
    r = node.window_rect;
  }
  return {(x - r[0]) / k, (y - r[1]) / k};
}

std::optional<uint32_t> hit_target_at(const WindowRuntimeCore& runtime, float x, float y) {
  const auto& regions = runtime.paint.hit_regions;
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    if (!region_contains(runtime, *it, x, y)) continue;
    uint32_t index = 0;
    if (excluded_or_missing(runtime, it->node_id, index)) continue;
    const RetainedNode& node = runtime.tree.nodes[index];
    const bool scope_root = node.props && node.props->modal();
    const bool move_area = node.props && node.props->window_move_area;
    // A control without a press handler of its own still takes the press, so
    // it never falls through to what lies beneath.
    if (node_has_pointer_slots(node) || node_edits_text(node) || node_is_control(node) ||
        move_area || node_focusable(node) || scope_root || plain_selectable_text(node)) {
      return index;
    }
  }
  return std::nullopt;
}

bool region_contains(const WindowRuntimeCore& runtime, const HitRegion& region, float x, float y) {
  if (runtime.paint.turns.empty()) return point_in_rect(x, y, region.rect);
  return rect_hit_in_node_space(runtime, region.node_id, region.rect, x, y);
}

std::optional<uint32_t> press_target_at(const WindowRuntimeCore& runtime, float x, float y) {
  const auto hit = hit_target_at(runtime, x, y);
  if (!hit) return std::nullopt;
  const RetainedNode& text = runtime.tree.nodes[*hit];
  if (!plain_selectable_text(text) || node_has_pointer_slots(text) ||
      link_at_point(runtime, *hit, x, y))
    return hit;
  // A label inside a button presses the button.
  for (auto at = text.parent; at; at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& node = runtime.tree.nodes[*at];
    if (node_excluded(runtime, *at) || (node.props && node.props->modal())) return hit;
    if (node_has_pointer_slots(node) || node_focusable(node)) return at;
  }
  return hit;
}

std::optional<uint32_t> link_at_point(const WindowRuntimeCore& runtime, uint32_t index, float x,
                                      float y) {
  const NodeId id = runtime.tree.nodes[index].node_id;
  for (const LinkRegion& region : runtime.paint.link_regions) {
    if (region.node_id == id && point_in_rect(x, y, region.rect)) return region.link;
  }
  return std::nullopt;
}

std::optional<uint32_t> edit_target_of(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (node_edits_text(node)) {
    if (node_editable(node) && node_can_focus(runtime, index)) return index;
    return std::nullopt;
  }
  if (node.kind != "textbox") return std::nullopt;
  std::optional<uint32_t> found;
  for (uint32_t i = index + 1; i < runtime.tree.nodes.size(); ++i) {
    // Descendants follow their ancestor in the list; the subtree ends at the
    // first node whose parent chain leaves it.
    auto p = runtime.tree.nodes[i].parent;
    while (p && *p > index) p = runtime.tree.nodes[*p].parent;
    if (!p || *p != index) break;
    if (!node_editable(runtime.tree.nodes[i]) || !node_can_focus(runtime, i)) continue;
    if (found) return std::nullopt;  // two fields: which one is meant is unclear
    found = i;
  }
  return found;
}

std::optional<std::string> secondary_press_target(const WindowRuntimeCore& runtime, float x,
                                                  float y) {
  const auto& regions = runtime.paint.hit_regions;
  const auto top = std::find_if(regions.rbegin(), regions.rend(), [&](const HitRegion& region) {
    return region_contains(runtime, region, x, y);
  });
  if (top == regions.rend()) return std::nullopt;
  const auto found = runtime.tree.id_to_index.find(top->node_id);
  if (!found || *found >= runtime.tree.nodes.size()) return std::nullopt;
  // Plain text under the pointer takes the press (for its selection menu)
  // unless an element around it has a secondary action of its own.
  std::optional<uint32_t> text;
  for (std::optional<uint32_t> i = found; i; i = runtime.tree.nodes[*i].parent) {
    if (node_excluded(runtime, *i)) break;
    const RetainedNode& node = runtime.tree.nodes[*i];
    if (node.props && node.props->on_secondary_press) return node.path;
    if (node.text && !node.text->links.empty() && link_at_point(runtime, *i, x, y))
      return node.path;
    if (!text && plain_selectable_text(node)) text = i;
  }
  if (!text) return std::nullopt;
  return runtime.tree.nodes[*text].path;
}

}  // namespace oskel
