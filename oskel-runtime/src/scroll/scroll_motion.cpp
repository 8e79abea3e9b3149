/*
 * Advances each viewport that has scroll state by dt: measures its range from the laid-out
 * children, moves each axis by a spring or a fling, clamps the offset and decides whether the
 * viewport is pinned to its end. On the vertical axis growth_tail_step comes first, because the
 * move uses its tail and the spring it may start, and step_scroll_compensation comes last. The
 * state is found by node id in runtime.scroll.viewports.
 */
#include "oskel-runtime/scroll_motion.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/scene.h"
#include "oskel-motion/spring.h"
#include "oskel-runtime/exit_mask.h"
#include "scroll/growth_rows.h"
#include "scroll/scroll_growth.h"
#include "scroll/scroll_states.h"

namespace oskel {
namespace {

constexpr float kDefaultDuration = 0.32f;
// Points, paired with points per second below: a spring within both limits jumps to its target and
// ends.
constexpr float kSettleDisplacement = 0.1f;
constexpr float kSettleVelocity = 4.0f;

struct SpringStep {
  double offset;
  float velocity;
  bool settled;
};

// Solves for the distance to the target, which the spring draws to 0. From offset 100 to target
// 300 it starts at -200, and a solved distance of -150 gives offset 250.
SpringStep spring_step(const ViewportScroll& s, double offset, double target, float velocity,
                       float dt) {
  const float duration = s.custom_spring ? s.spring_duration : kDefaultDuration;
  const float bounce = s.custom_spring ? s.spring_bounce : 0.0f;
  const float displacement = static_cast<float>(offset - target);
  const SpringState next = solve_spring(duration, bounce, displacement, velocity, 0.0f, dt);
  // Both must be small: a bouncing spring passes its target at speed, and a slow one may still be
  // far from it.
  if (std::fabs(next.value) < kSettleDisplacement && std::fabs(next.velocity) < kSettleVelocity) {
    return {target, 0, true};
  }
  return {target + next.value, next.velocity, false};
}

// One axis of a fling; true while it still moves. An exact fling hands over
// the last of its distance when it falls to 1 pt/s instead of dropping it.
bool fling_step(double& offset, float& velocity, bool& exact, double max, float dt) {
  const float v = velocity;
  if (!(std::fabs(v) > 1.0f)) {
    if (exact && v != 0) offset += double{v} / kFlingFriction;
    velocity = 0;
    exact = false;
    return false;
  }
  const float decay = std::exp(-kFlingFriction * dt);
  // Adds the integral of the decaying velocity rather than v * dt, so two steps of half the length
  // cover the same distance as one whole step.
  offset += double{v} * (1.0 - decay) / kFlingFriction;
  velocity = v * decay;
  // An edge ends the fling, and an exact one gives up its remaining distance. The offset may lie
  // past the edge here; the caller clamps it.
  if (offset >= max || offset <= 0) {
    velocity = 0;
    exact = false;
  }
  return true;
}

double clamp_offset(double value, double max) {
  return std::min(std::max(value, 0.0), max);
}

}  // namespace

// A node that scrolls on both axes passes this test and the horizontal one; one with scroll mode
// none passes neither.
bool is_vertical_viewport(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return rare.scroll_mode != ScrollMode::none && rare.scroll_axes != ScrollAxes::horizontal;
}

bool is_horizontal_viewport(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return rare.scroll_mode != ScrollMode::none && rare.scroll_axes != ScrollAxes::vertical;
}

// A child whose top is level with the viewport's and whose extent is 1500 gives, in a viewport 600
// high, a range of 900. The result is negative where the content is shorter than the viewport, so
// a caller that needs a limit must clamp it. NaN extents are passed over.
double vertical_scroll_range(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& v = runtime.tree.nodes[index];
  bool any = false;
  double bottom = -INFINITY;
  direct_children(runtime, index, [&](uint32_t c) {
    const double b = (double{runtime.tree.nodes[c].window_rect[1]} - v.window_rect[1]) +
                     child_scroll_extent(runtime, c);
    any = true;
    if (!std::isnan(b)) bottom = std::max(bottom, b);
  });
  if (!any) return 0;
  return bottom - (double{v.window_rect[3]} - v.window_rect[1]);
}

// Measured from the children's laid-out right edges. Without a usable edge the result is minus the
// viewport's width, which the motion step raises to 0.
double horizontal_scroll_extent(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& v = runtime.tree.nodes[index];
  double right = -INFINITY;
  direct_children(runtime, index, [&](uint32_t c) {
    const double r = runtime.tree.nodes[c].window_rect[2];
    if (!std::isnan(r)) right = std::max(right, r);
  });
  const double extent = std::isfinite(right) ? right - v.window_rect[0] : 0.0;
  return extent - (double{v.window_rect[2]} - v.window_rect[0]);
}

bool step_scroll_motion(WindowRuntimeCore& runtime, float dt) {
  bool moving = false;
  auto& viewports = runtime.scroll.viewports;
  if (viewports.empty()) {
    // No viewport has scrolled yet: none is pinned to glide to its end.
    for (auto& [id, state] : runtime.scroll.scroll_states) state.pending_adjust = false;
    runtime.scroll.elapsed = 0;
    return false;
  }
  for (size_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    const NodeRare& rare = node.rare_or_empty();
    if (node.taken || rare.scroll_mode == ScrollMode::none) continue;
    // Taken before the tests below, so the adjustment is used up even where the viewport has no
    // scroll state or is exiting, and cannot start a glide later.
    const bool glide = take_pending_adjust(runtime, node.node_id);
    const auto found = viewports.find(node.node_id);
    if (found == viewports.end()) continue;
    const auto index = static_cast<uint32_t>(i);
    if (is_in_exiting_subtree(runtime, index)) continue;
    ViewportScroll& s = found->second;

    if (rare.scroll_axes != ScrollAxes::vertical) {
      s.x_max = std::max(0.0, horizontal_scroll_extent(runtime, index));
      if (s.spring_x_running) {
        // The goal is held to the present limit: if the content shrinks so that x_max falls from
        // 500 to 400, a spring bound for 500 now ends at 400.
        const double target = std::min(s.goal_x, s.x_max);
        const SpringStep step = spring_step(s, s.x, target, s.spring_x_velocity, dt);
        s.x = step.offset;
        s.spring_x_velocity = step.velocity;
        s.spring_x_running = !step.settled;
        moving = moving || !step.settled;
      } else {
        // The step stands before the "or": the other way round, a viewport already moving would
        // keep the later ones from being stepped.
        moving = fling_step(s.x, s.momentum_x, s.exact_x, s.x_max, dt) || moving;
      }
      s.x = clamp_offset(s.x, s.x_max);
    }

    const bool vertical = rare.scroll_axes != ScrollAxes::horizontal;
    const double range = vertical ? vertical_scroll_range(runtime, index) : 0.0;
    const GrowthTail growth =
        growth_tail_step(runtime, index, s, vertical ? std::optional{range} : std::nullopt);
    const std::optional<double>& tail = growth.tail;
    s.recently_moved =
        s.offset_changed || std::fabs(s.momentum_y) > 1 || std::fabs(s.momentum_x) > 1;
    // Cleared only now, because growth_tail_step and recently_moved above both read it.
    s.offset_changed = false;
    s.y_max = std::max(0.0, range);
    const bool pin_mode = rare.scroll_mode == ScrollMode::pinned;
    if (glide && s.pinned_to_end && pin_mode && !runtime.window.reduce_motion &&
        s.y_max - s.y > 0.5) {
      // From the end it showed to the new one, on the default spring; it
      // pins again on arrival.
      s.pinned_to_end = false;
      s.stop_y();
      s.spring_y_running = true;
      s.custom_spring = false;
    }
    // With y_max 400 and a tail of 250, a y of 250 stays and a y of 260 goes to 400. Without a
    // tail both go to 400.
    if (s.pinned_to_end && pin_mode) {
      // While rows still animate, a pinned viewport at the laid-out end of
      // its content waits there instead of running ahead of the rows.
      s.y = tail && s.y <= *tail + 1e-6 ? std::min(s.y_max, *tail) : s.y_max;
      s.momentum_y = 0;
      s.exact_y = false;
      s.spring_y_running = false;
    } else if (s.spring_y_running) {
      // Without a goal the spring aims at the end, read anew on each step, so it keeps up with
      // content that grows on the way.
      const double target = s.goal_y ? std::min(*s.goal_y, s.y_max) : s.y_max;
      // Content may have shrunk past the offset. A spring bound for the end has then arrived and
      // stops without being solved.
      if (s.y >= s.y_max && target >= s.y_max) {
        s.y = s.y_max;
        s.spring_y_running = false;
        s.goal_y.reset();
      } else {
        const SpringStep step = spring_step(s, s.y, target, s.spring_y_velocity, dt);
        s.y = step.offset;
        s.spring_y_velocity = step.velocity;
        s.spring_y_running = !step.settled;
        if (step.settled) s.goal_y.reset();
        moving = moving || !step.settled;
      }
    } else {
      moving = fling_step(s.y, s.momentum_y, s.exact_y, s.y_max, dt) || moving;
    }
    s.y = clamp_offset(s.y, s.y_max);
    // A growth tail well above the end pins only at the very end, so that a
    // viewport resting on the tail does not pin while rows grow below it.
    const bool tail_above = tail && *tail < s.y_max - 0.5;
    const bool reached = tail_above ? s.y >= s.y_max - 0.001 : at_end(s.y, s.y_max);
    // A fling that hits the end has lost its momentum by now and pins. One that starts at the end
    // and leads away keeps its momentum, so its first short step does not pin it again.
    if (pin_mode && reached && !growth.hold_pin && !(std::fabs(s.momentum_y) > 1)) {
      s.pinned_to_end = true;
    }
    s.tail = tail;
    if (runtime.scroll.elapsed > 0 && vertical) {
      moving = step_scroll_compensation(runtime, index, s, runtime.scroll.elapsed) || moving;
    }
  }
  // Cleared after the loop, as each viewport's compensation needs the same paint time, and the
  // next call must not count it twice.
  runtime.scroll.elapsed = 0;
  return moving;
}

}  // namespace oskel
