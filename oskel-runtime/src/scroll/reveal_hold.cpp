#include "scroll/reveal_hold.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "oskel-runtime/scroll_motion.h"
#include "scroll/growth_rows.h"
#include "scroll/reveal_target.h"
#include "scroll/sticky.h"

namespace oskel {
namespace {

// Below this a goal or an offset counts as unchanged.
constexpr double kHoldSlack = 1.0 / 64;
constexpr double kDefaultSpringPeriod = 0.32;
// A container shrunk below this shows nothing to hold a target in.
constexpr float kMinContainerScale = 1e-4f;

// Where the viewport should stand for the target, as the reveal placed it:
// centred, or the least move that shows it with the viewport's margin.
double held_goal(const ScrollToKeyRequest& r, double current, double view, double top, double span,
                 float padding) {
  const double half = std::max((view - span) * 0.5, 0.0);
  if (r.center) return std::max(top - half, 0.0);
  const double margin = std::isnan(padding) ? half : std::min(double{padding}, half);
  const double lo = top - margin, hi = top + span + margin;
  if (current >= lo && current + view <= hi) return current;
  if (current > lo) return lo;
  if (current + view < hi) return hi - view;
  return current;
}

// The zoom a node was last painted with; none before its first paint.
PaintZoom painted_zoom(const WindowRuntimeCore& runtime, uint32_t node) {
  const PaintFrame& paint = runtime.paint;
  if (node < paint.painted.size() && paint.painted[node] && node < paint.states.size())
    return paint.states[node].zoom;
  return {};
}

// A child pinned to the viewport's end holds the viewport there while the
// viewport follows it; the held target then decides the offset alone.
bool end_pin_holds(const WindowRuntimeCore& runtime, uint32_t viewport, const ViewportScroll& s) {
  return s.pinned_to_end &&
         runtime.tree.nodes[viewport].rare_or_empty().scroll_mode == ScrollMode::pinned &&
         end_child(runtime, viewport).has_value();
}

}  // namespace

bool hold_reveal_targets(WindowRuntimeCore& runtime) {
  const NodeList& nodes = runtime.tree.nodes;
  bool moved = false;
  for (const ScrollToKeyRequest& r : runtime.scroll.key_requests) {
    const auto target = find_reveal_target(runtime, r.target, r.scope, TargetMatch::key_or_path);
    if (!target) continue;
    const auto viewport = enclosing_viewport(runtime, target->node, false);
    if (!viewport || nodes[*viewport].path != r.viewport) continue;
    const RetainedNode& v = nodes[*viewport];
    const PaintZoom zv = painted_zoom(runtime, *viewport);
    if (!(zv.scale > kMinContainerScale)) continue;
    const auto found = runtime.scroll.viewports.find(v.node_id);
    if (found == runtime.scroll.viewports.end()) continue;
    ViewportScroll& s = found->second;
    const StuckInset stuck = sticky_top_inset(runtime, *viewport, target->node);
    if (!stuck.needs_scroll) continue;
    // Laid out, not painted: painted places are snapped to whole pixels
    // while the spring runs between them. A zoom between the viewport and
    // the target still moves where it shows; the viewport's own cancels.
    const PaintZoom zt = painted_zoom(runtime, target->node);
    const double view = double{v.window_rect[3]} - v.window_rect[1];
    const double shown_top = double{target->top} * zt.scale + zt.shift[1];
    const double view_top = double{v.window_rect[1]} * zv.scale + zv.shift[1];
    // The target's top below the viewport's content top.
    const double top = (shown_top - view_top) / zv.scale - stuck.inset;
    const double span = double{target->height} * zt.scale / zv.scale + stuck.inset;
    const double goal = std::clamp(held_goal(r, s.y, view, top, span, scroll_margin_of(v)), 0.0,
                                   std::max(0.0, s.y_max));
    const bool pin_holds = end_pin_holds(runtime, *viewport, s);
    if (s.spring_y_running) {
      if (s.goal_y && std::fabs(goal - *s.goal_y) < kHoldSlack) continue;
      s.goal_y = goal;
      // A velocity toward the new goal never carries the spring past it in
      // one period's worth of motion.
      const double period =
          s.custom_spring && s.spring_duration > 0 ? s.spring_duration : kDefaultSpringPeriod;
      const double cap = std::fabs(s.y - goal) * 2 * std::numbers::pi / period;
      if (s.spring_y_velocity * (goal - s.y) > 0 && std::fabs(s.spring_y_velocity) > cap)
        s.spring_y_velocity = static_cast<float>(std::copysign(cap, goal - s.y));
      continue;
    }
    if (std::fabs(goal - s.y) < kHoldSlack) {
      if (pin_holds) s.pinned_to_end = false;
      continue;
    }
    s.y = goal;
    s.stop_y();
    s.pinned_to_end =
        !pin_holds && v.rare_or_empty().scroll_mode == ScrollMode::pinned && goal >= s.y_max - 0.5;
    s.offset_changed = true;
    moved = true;
  }
  return moved;
}

}  // namespace oskel
