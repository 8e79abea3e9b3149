#include "oskel-runtime/reveal_hold.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"
#include "scroll/span_targets.h"
#include "scroll/sticky.h"

namespace oskel {
namespace {

// Below this a goal or an offset counts as unchanged.
constexpr double kHoldSlack = 1.0 / 64;
constexpr double kDefaultSpringPeriod = 0.32;

// Laid out, not painted: painted places are snapped to whole pixels while
// the spring runs between them.
struct HeldTarget {
  uint32_t node = 0;
  float top = 0, height = 0;  // window points, as laid out
};

bool has_segment(std::string_view path, std::string_view name) {
  return element_path_has_segment<bool>(path, true, name).has_value();
}

std::optional<HeldTarget> painted_target(const WindowRuntimeCore& runtime,
                                         const ScrollToKeyRequest& r) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken) continue;
    if (node.path != r.target && !key_path_matches(r.target, node.path, node.key)) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    if (r.scope && node.parent && !has_segment(runtime.tree.nodes[*node.parent].path, *r.scope))
      continue;
    const auto& rect = node.window_rect;
    return HeldTarget{i, rect[1], rect[3] - rect[1]};
  }
  if (const auto span = find_keyed_span(runtime, r.target)) {
    if (is_in_exiting_subtree(runtime, span->node)) return std::nullopt;
    return HeldTarget{span->node, span->top, std::max(0.0f, span->height)};
  }
  return std::nullopt;
}

std::optional<uint32_t> vertical_viewport_of(const WindowRuntimeCore& runtime, uint32_t index) {
  for (auto at = runtime.tree.nodes[index].parent; at; at = runtime.tree.nodes[*at].parent)
    if (is_vertical_viewport(runtime.tree.nodes[*at])) return at;
  return std::nullopt;
}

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

}  // namespace

bool hold_reveal_targets(WindowRuntimeCore& runtime) {
  bool moved = false;
  for (const ScrollToKeyRequest& r : runtime.scroll.key_requests) {
    const auto target = painted_target(runtime, r);
    if (!target) continue;
    const auto viewport = vertical_viewport_of(runtime, target->node);
    if (!viewport || runtime.tree.nodes[*viewport].path != r.viewport) continue;
    const RetainedNode& v = runtime.tree.nodes[*viewport];
    const auto found = runtime.scroll.viewports.find(v.node_id);
    if (found == runtime.scroll.viewports.end()) continue;
    ViewportScroll& s = found->second;
    const StuckInset stuck = sticky_top_inset(runtime, *viewport, target->node);
    if (!stuck.needs_scroll) continue;
    const double view = double{v.window_rect[3]} - v.window_rect[1];
    // The target's top below the viewport's content top.
    const double top = double{target->top} - v.window_rect[1] - stuck.inset;
    const double span = double{target->height} + stuck.inset;
    const float padding = v.appearance.extras ? v.appearance.extras->scroll_margin : 0.0f;
    const double goal =
        std::clamp(held_goal(r, s.y, view, top, span, padding), 0.0, std::max(0.0, s.y_max));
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
    if (std::fabs(goal - s.y) < kHoldSlack) continue;
    s.y = goal;
    s.stop_y();
    s.pinned_to_end = v.rare_or_empty().scroll_mode == ScrollMode::pinned && goal >= s.y_max - 0.5;
    s.offset_changed = true;
    moved = true;
  }
  return moved;
}

}  // namespace oskel
