/*
 * Decides how a viewport behaves while the rows of its growth child change height. In each motion
 * step growth_tail_step runs before the vertical move and may start a spring to the tail, and
 * step_scroll_compensation runs after it and updates the paint offset in compensation_follower.
 * Both work on the child's GrowthState and the viewport's ViewportScroll. The frame_settling flag,
 * first set by begin_frame_compensation, keeps frame motion out of the compensation until the
 * animated frame meets the layout.
 */
#include "scroll/scroll_growth.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/scene.h"
#include "oskel-runtime/scroll_motion.h"
#include "scroll/growth_rows.h"

namespace oskel {
namespace {

// Seconds per follower step. Steps are of fixed length so that the easing does not depend on the
// paint rate: 0.010 s of paint time makes two steps and carries about 0.0017 s over.
constexpr float kFollowerStep = 1.0f / 240.0f;
constexpr float kRestGap = 1.0f / 128.0f;
// Seconds without growth before the compensation starts easing to zero, so that it does not start
// and stop between rows that arrive close together.
constexpr double kQuietBeforeEase = 0.12;

GrowthState* growth_state_of(WindowRuntimeCore& runtime, uint32_t node) {
  auto& states = runtime.scroll.growth.states;
  const auto found = states.find(runtime.tree.nodes[node].node_id);
  return found == states.end() ? nullptr : &found->second;
}

// Leaves compensation_enabled alone, as that follows from the viewport's mode. With
// compensation_has_prev false, the next step only records the frame's edges and adds no frame
// motion.
void reset_compensation(ViewportScroll& s) {
  s.compensation_follower = ScrollFollower{};
  s.compensation_stamp = 0;
  s.compensation_has_prev = false;
  s.prev_frame_top = s.prev_frame_bottom = 0;
  s.compensation_time = 0;
  s.compensation_running = false;
  s.compensation_changed = false;
  s.frame_settling = false;
}

// The animated frame of a node: (top, height) in window points.
std::optional<std::pair<float, float>> scene_frame(const WindowRuntimeCore& runtime, NodeId id) {
  const auto index = scene_node_index(runtime.motion, id);
  if (!index) return std::nullopt;
  const auto& composed = runtime.motion.scene.nodes[*index].composed;
  if (!composed) return std::nullopt;
  return std::pair{composed->rect[1], composed->rect[3]};
}

// The viewport's animated frame lies within 0.01 of its laid-out frame on
// both edges; a viewport without an animated frame has nothing to wait for.
bool frame_meets_layout(const RetainedNode& v,
                        const std::optional<std::pair<float, float>>& frame) {
  return !frame || (std::fabs(frame->first - v.window_rect[1]) <= 0.01f &&
                    std::fabs(frame->first + frame->second - v.window_rect[3]) <= 0.01f);
}

}  // namespace

void begin_frame_compensation(const WindowRuntimeCore& runtime, uint32_t index, ViewportScroll& s) {
  const RetainedNode& v = runtime.tree.nodes[index];
  s.compensation_enabled =
      v.rare_or_empty().scroll_mode == ScrollMode::pinned && is_vertical_viewport(v);
  // A viewport mounted in this very frame has no animated frame yet: it
  // may be about to enter, so it waits for its first one too.
  const auto frame = scene_frame(runtime, v.node_id);
  s.frame_settling = s.compensation_enabled && (!frame || !frame_meets_layout(v, frame));
}

bool viewport_has_pending_request(const WindowRuntimeCore& runtime, uint32_t viewport) {
  const std::string& path = runtime.tree.nodes[viewport].path;
  return std::ranges::any_of(runtime.scroll.requests,
                             [&](const ScrollRequest& r) { return r.viewport == path; }) ||
         std::ranges::any_of(runtime.scroll.key_requests,
                             [&](const ScrollToKeyRequest& r) { return r.viewport == path; });
}

GrowthTail growth_tail_step(WindowRuntimeCore& runtime, uint32_t index, ViewportScroll& s,
                            std::optional<double> range) {
  GrowthTail out;
  // Most windows have no growth elements: skip the walk over the children.
  if (runtime.scroll.growth.states.empty()) return out;
  const auto child = growth_child(runtime, index);
  GrowthState* g = child ? growth_state_of(runtime, *child) : nullptr;
  const bool requested = viewport_has_pending_request(runtime, index);
  // Decided before the early return below. While a request is to move the viewport and rows grow,
  // the caller must not pin it, or the next step would set y to the end instead.
  out.hold_pin = requested && g && g->growing;
  if (!range || !g) return out;

  const bool stack_busy = g->busy || !g->scheduled_collapses.empty();
  const RetainedNode& v = runtime.tree.nodes[index];
  double bottom = -INFINITY;
  direct_children(runtime, index, [&](uint32_t c) {
    bottom = std::fmax(bottom, double{runtime.tree.nodes[c].window_rect[3]});
  });
  // fmax passes over NaN bottoms, so without one usable child the value is still minus infinity
  // and the growth child's own bottom stands in.
  if (!std::isfinite(bottom)) bottom = runtime.tree.nodes[*child].window_rect[3];
  // Content that ends at 850 in a viewport that ends at 600 gives a tail of 250, the offset that
  // brings the content's end to the viewport's bottom. Content that ends higher gives 0.
  const double tail = std::max(0.0, bottom - v.window_rect[3]);

  // Latches: once the viewport has moved while the stack is busy, it counts as moving until the
  // stack is idle, so no return spring pulls against that scroll.
  s.stack_moving =
      stack_busy && (s.stack_moving || s.offset_changed || std::fabs(s.momentum_y) > 1);
  const bool blocked = requested || runtime.scroll.growth.suppress || s.stack_moving;
  // tail_return marks the running spring as one started here. When that spring has settled or was
  // stopped elsewhere, the mark must go, or a later spring with another goal would be retargeted
  // to the tail.
  if (!s.spring_y_running) s.tail_return = false;
  if (s.tail_return) {
    // The goal follows the tail on each step, as layout may move it. If something blocks the
    // return, or the tail is no longer above the offset, the spring stops where it is.
    if (!blocked && tail < s.y) {
      s.goal_y = tail;
    } else {
      s.spring_y_running = false;
      s.goal_y.reset();
      s.tail_return = false;
    }
  } else if (stack_busy && !blocked && !s.spring_y_running && !s.pinned_to_end && s.y <= *range &&
             s.y - tail > 0.5) {
    // With a range of 400 and a tail of 250, a resting y of 300 glides back to 250, while 250.4 is
    // near enough to stay.
    s.spring_y_running = true;
    s.spring_y_velocity = 0;
    s.goal_y = tail;
    s.custom_spring = false;
    s.tail_return = true;
  }
  if (stack_busy) out.tail = tail;
  return out;
}

// Gathers how far the viewport's bottom edge moved since the last step, less the growth already
// consumed, then eases the sum to zero once growth has been quiet. The first step after a reset
// has no earlier edges and adds no frame motion.
bool step_scroll_compensation(WindowRuntimeCore& runtime, uint32_t index, ViewportScroll& s,
                              float elapsed) {
  ScrollFollower& f = s.compensation_follower;
  const RetainedNode& v = runtime.tree.nodes[index];
  if (!s.pinned_to_end && !(f.value > 0) && !s.compensation_changed) {
    s.compensation_has_prev = false;
    // An unpinned viewport does not step its compensation, but its reads
    // must not wait for ever on a frame that has arrived.
    if (s.frame_settling && frame_meets_layout(v, scene_frame(runtime, v.node_id)))
      s.frame_settling = false;
    return false;
  }
  const auto child = end_child(runtime, index);
  const GrowthSpec* spec = child ? (runtime.tree.nodes[*child].rare_or_empty().growth
                                        ? &*runtime.tree.nodes[*child].rare_or_empty().growth
                                        : nullptr)
                                 : nullptr;
  GrowthState* g = spec ? growth_state_of(runtime, *child) : nullptr;
  const auto frame = scene_frame(runtime, v.node_id);
  if (!g || spec->mode == GrowthMode::uncompensated || !frame || runtime.scroll.growth.suppress) {
    reset_compensation(s);
    return false;
  }

  const float before = f.value;
  const float top = frame->first;
  const float frame_bottom = frame->first + frame->second;
  // Cleared as it is read, so that the next step does not subtract the same growth again.
  const float consumed = g->consumed_growth;
  g->consumed_growth = 0;
  const RetainedNode& c = runtime.tree.nodes[*child];
  // Rows the growth element lost are not painted any more: its laid-out
  // bottom overstates the content by what it shrank since it was measured.
  const float shrink = std::max(0.0f, g->base - c.growth_shrink_reference);
  const auto child_frame =
      live_scene_child(runtime, *child) ? scene_frame(runtime, c.node_id) : std::nullopt;
  const float child_top = child_frame ? child_frame->first : top;
  const float child_bottom = child_top + (c.window_rect[3] - c.window_rect[1] - shrink);
  // The empty space below the content: a viewport bottom of 600, a child bottom of 560 and a
  // shrink of 10 leave 50.
  const float gap = v.window_rect[3] - (c.window_rect[3] - shrink);

  // Growth restarts the quiet time and halts an easing under way, so the value holds until the
  // rows have come to rest.
  if (g->growing) {
    s.compensation_stamp = runtime.frame.frame_clock;
    s.compensation_running = false;
    f.velocity = 0;
  }
  float value = f.value;
  if (s.pinned_to_end) {
    value -= consumed;
    if (s.compensation_has_prev && s.compensation_enabled && !s.frame_settling) {
      float lo = s.prev_frame_bottom;
      float hi = frame_bottom;
      // Where the content ends above the viewport's bottom, both edges are cut to the content's
      // end, as an edge moving through empty space uncovers no rows.
      if (gap > 0.5f) {
        lo = std::min(s.prev_frame_bottom, child_bottom);
        hi = std::min(frame_bottom, child_bottom);
      }
      // A bottom edge moving from 600 to 620 adds 20 if the top stays. If the top also moves down
      // by 20, the frame only travelled and nothing is added. A top moving up counts as 0.
      value += hi - lo - std::max(0.0f, top - s.prev_frame_top);
    }
    value = std::max(value, 0.0f);
  }
  f.value = value;
  s.prev_frame_top = top;
  s.prev_frame_bottom = frame_bottom;
  s.compensation_has_prev = true;
  if (frame_meets_layout(v, frame)) s.frame_settling = false;

  if (f.value <= kRestGap) {
    f = ScrollFollower{};
    s.compensation_running = false;
  } else {
    if (!s.compensation_running) {
      if (!g->growing && runtime.frame.frame_clock - s.compensation_stamp >= kQuietBeforeEase) {
        s.compensation_running = true;
        f.velocity = 0;
        f.elapsed = 0;
        s.compensation_time = elapsed;
      }
    } else {
      s.compensation_time += elapsed;
    }
    if (s.compensation_running) {
      f.goal = 0;
      while (s.compensation_time >= kFollowerStep) {
        scroll_follow_step(f, *spec, false);
        s.compensation_time -= kFollowerStep;
      }
      if (growth_follower_at_rest(f)) {
        f = ScrollFollower{};
        s.compensation_running = false;
      }
    }
  }
  // Also true in the step that drops the value to 0, so that this last change still counts as
  // movement.
  s.compensation_changed = std::fabs(f.value - before) > 1e-5f;
  return f.value != 0 || s.compensation_changed;
}

}  // namespace oskel
