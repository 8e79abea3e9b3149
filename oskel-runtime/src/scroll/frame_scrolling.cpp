/*
 * Carries out the scrolling a frame was asked for: reveals, the caret, scrolls to the end, page
 * scrolls and scrolls to an offset, in that order. A new offset can uncover rows or text that have
 * not been built yet, so scroll_settle_pass commits again within the same frame, and the helpers
 * write their targets anew against the new layout. Such a commit can change the node list, so what
 * is kept across it must be checked or looked up again. apply_frame_scrolling is the entry and
 * takes the lists out of the requests before it works on them.
 */
#include "scroll/frame_scrolling.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "commit/commit_text.h"
#include "input/fields/caret_reveal.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/bottom_pinning.h"
#include "scroll/reveal.h"
#include "scroll/scroll_requests.h"

namespace oskel {
namespace {

// Every commit may move the end and uncover more, so the passes are capped to keep one frame's
// work bounded.
constexpr int kSettlePasses = 3;

float viewport_height(const RetainedNode& node) {
  return node.window_rect[3] - node.window_rect[1];
}
float viewport_width(const RetainedNode& node) {
  return node.window_rect[2] - node.window_rect[0];
}
bool pins(const RetainedNode& node) {
  return node.rare_or_empty().scroll_mode == ScrollMode::pinned;
}

// Remembers the state from before the jump to the end, from which an animation has to start.
struct EndTarget {
  uint32_t index;
  double offset;
  bool animate;
  float velocity;  // what the viewport was moving at, 0 when still
};

// All viewports jump to their end first, so that the rows there are built and y_max is known; only
// then is it decided for each whether to go back and animate the way.
void scroll_to_ends(WindowRuntimeCore& runtime, std::vector<ScrollToEndRequest>& list) {
  std::vector<EndTarget> targets;
  for (const ScrollToEndRequest& request : list) {
    const auto index = nearest_vertical_viewport(runtime, request.key);
    if (!index) continue;
    ViewportScroll& s = viewport_scroll_entry(runtime, *index);
    // A running spring's speed takes precedence over momentum. It must be read before stop_y ends
    // the motion.
    const float velocity = s.spring_y_running ? s.spring_y_velocity : s.momentum_y;
    targets.push_back({*index, s.y, request.animate, velocity});
    s.stop_y();
    s.y = s.y_max;
    s.pinned_to_end = true;
  }
  if (targets.empty()) return;
  // Ends early once a pass finds nothing to build. Each commit can change y_max, hence the end is
  // written again.
  for (int pass = 0; pass < kSettlePasses && scroll_settle_pass(runtime); ++pass) {
    for (const EndTarget& t : targets) {
      ViewportScroll& s = viewport_scroll_entry(runtime, t.index);
      s.y = s.y_max;
    }
  }
  for (const EndTarget& t : targets) {
    // The commits above may have left a shorter node list.
    if (t.index >= runtime.tree.nodes.size()) continue;
    const RetainedNode& node = runtime.tree.nodes[t.index];
    ViewportScroll& s = viewport_scroll_entry(runtime, t.index);
    const std::optional<double> start =
        scroll_to_end_start(t.offset, s.y_max, viewport_height(node), t.animate,
                            runtime.window.reduce_motion, runtime.frame.settling);
    if (start) {
      // The animation carries on at the speed the viewport already had.
      s.y = *start;
      s.goal_y.reset();
      s.spring_y_running = true;
      s.spring_y_velocity = t.velocity;
      s.custom_spring = false;
      s.exact_y = false;
      s.pinned_to_end = false;
    } else {
      s.y = s.y_max;
      // Without an animation the viewport rests at its end, but stays pinned only if its node has
      // the pinned mode.
      s.pinned_to_end = pins(node);
    }
  }
  // An animated start lies away from the end, where rows may be missing as well.
  scroll_settle_pass(runtime);
}

// The requests share one settle pass after the loop, which is skipped when no key led to a
// viewport.
void page_scrolls(WindowRuntimeCore& runtime, std::vector<PageScrollRequest>& list) {
  bool any = false;
  for (const PageScrollRequest& request : list) {
    const auto index = nearest_vertical_viewport(runtime, request.key);
    if (!index) continue;
    // As a page key does: scrolling under running motion keeps hover from
    // following the content until the motion ends.
    if (runtime.moves.scene_busy) runtime.pointer.input_motion = true;
    runtime.pointer.hover_frozen = false;
    clear_sticky_entries(runtime);
    scroll_viewport_by_pages(runtime, *index, request.count);
    any = true;
  }
  if (any) scroll_settle_pass(runtime);
}

// Holds a node id rather than an index, because indexes may shift with a settle commit.
struct InstantTarget {
  NodeId node;
  bool vertical;
  double offset;
  // The align-to-top request it was resolved from, found again after each
  // settle commit; none for a plain offset.
  std::optional<size_t> aligned;
};

// Each axis either gets a spring to its target or joins the `instant` list, which is written in
// one go at the end. An animated request for a place no more than half a point away counts as
// instant too.
void scroll_tos(WindowRuntimeCore& runtime, std::vector<ScrollToRequest>& list) {
  std::vector<InstantTarget> instant;
  const bool animations = !runtime.window.reduce_motion && !runtime.frame.settling;
  for (size_t r = 0; r < list.size(); ++r) {
    const ScrollToRequest& request = list[r];
    if (request.align_top) {
      const auto place = scroll_offset_for_key(runtime, request.key, request.y.value_or(0));
      if (!place) continue;
      ViewportScroll& s = viewport_scroll_entry(runtime, place->first);
      s.stop_y();
      instant.push_back({s.node, true, place->second, r});
      continue;
    }
    // A request with both axes accepts a viewport that scrolls either way; the blocks below then
    // use only the axes it really has.
    const ScrollAxisNeed need = request.x && request.y ? ScrollAxisNeed::either
                                : request.x            ? ScrollAxisNeed::horizontal
                                                       : ScrollAxisNeed::vertical;
    const auto index = find_node_matching_key(runtime, request.key, need);
    if (!index) continue;
    const RetainedNode& node = runtime.tree.nodes[*index];
    ViewportScroll& s = viewport_scroll_entry(runtime, *index);
    const bool animate = request.animate && animations;
    if (animate) {
      s.custom_spring = true;
      s.spring_duration = request.duration;
      s.spring_bounce = request.bounce;
    }
    if (request.x && is_horizontal_viewport(node)) {
      const double target = std::max(double{*request.x}, 0.0);
      const double t = std::min(target, s.x_max);
      if (animate && std::fabs(t - s.x) > 0.5) {
        const double w = viewport_width(node);
        s.x = std::clamp(s.x, t - 2 * w, t + 2 * w);
        s.goal_x = target;
        s.spring_x_running = true;
        s.momentum_x = 0;
        s.spring_x_velocity = limit_scroll_velocity(s.spring_x_velocity, s.x, t, request.duration);
      } else {
        s.stop_x();
        instant.push_back({s.node, false, target, std::nullopt});
      }
    }
    if (request.y && is_vertical_viewport(node)) {
      const double target = std::max(double{*request.y}, 0.0);
      // The goal keeps the offset asked for, while start and speed are worked out from the one
      // within range: asked for 900 with y_max 500, t is 500 and the goal 900.
      const double t = std::min(target, s.y_max);
      if (animate && std::fabs(t - s.y) > 0.5) {
        const double h = viewport_height(node);
        // A long way is shortened to two viewport heights: from 0 to 5000 with a height of 400 the
        // motion starts at 4200.
        s.y = std::clamp(s.y, t - 2 * h, t + 2 * h);
        s.goal_y = target;
        s.spring_y_running = true;
        s.momentum_y = 0;
        s.exact_y = false;
        s.spring_y_velocity = limit_scroll_velocity(s.spring_y_velocity, s.y, t, request.duration);
        s.pinned_to_end = false;
      } else {
        s.stop_y();
        instant.push_back({s.node, true, target, std::nullopt});
      }
    }
  }
  // Used again after every settle commit, so it must give the same result when repeated. A
  // viewport that is gone is not marked.
  const auto apply = [&] {
    std::vector<ScrollOffsetUpdate> updates;
    for (const InstantTarget& t : instant) updates.push_back({t.node, t.vertical, t.offset});
    for (const InstantTarget& t : instant) {
      if (auto at = runtime.scroll.viewports.find(t.node); at != runtime.scroll.viewports.end()) {
        at->second.offset_changed = true;
      }
    }
    apply_scroll_offsets(runtime, updates);
  };
  apply();
  if (instant.empty()) return;
  // A commit may realise the rows a target lies in and so move the end or
  // the row itself: every target is written again against the new layout.
  for (int pass = 0; pass < kSettlePasses && scroll_settle_pass(runtime); ++pass) {
    for (InstantTarget& t : instant) {
      // A plain offset does not depend on where rows lie, so it is written again as it is.
      if (!t.aligned) continue;
      const ScrollToRequest& request = list[*t.aligned];
      const auto place = scroll_offset_for_key(runtime, request.key, request.y.value_or(0));
      // When the key is no longer found, the last known place stays in use.
      if (place) {
        t.node = runtime.tree.nodes[place->first].node_id;
        t.offset = place->second;
      }
    }
    apply();
  }
}

// Rows the views named for their lists to show become reveals of this
// frame, scoped to the list's own place; a frame the pointer hovered in
// drops them, so that a list does not jump under the pointer.
void take_keyed_scroll_targets(WindowRuntimeCore& runtime, WindowRequests& requests) {
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    // The target is cleared even when hover drops it, so it does not come back in a later frame.
    std::optional<std::string> target = std::exchange(state.scroll_target, std::nullopt);
    if (!target || runtime.frame.hover_dispatched) continue;
    RevealRequest reveal;
    reveal.key = keyed_target_path(path, *target);
    requests.reveals.push_back(std::move(reveal));
  }
}

}  // namespace

// Leaves out segments that begin with '#': "#a/main/#b/list" with target "row7" gives
// "main/list/row7". When nothing is left of the container path, the target stands alone.
std::string keyed_target_path(std::string_view container_path, std::string_view target) {
  std::string out;
  bool first = true;
  size_t start = 0;
  while (true) {
    const size_t end = container_path.find('/', start);
    const std::string_view segment = container_path.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!segment.starts_with('#')) {
      // Uses `first` rather than testing for empty output, so that a leading slash survives: "/a"
      // stays "/a".
      if (!first) out += '/';
      out += segment;
      first = false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (out.empty()) return std::string(target);
  out += '/';
  out += target;
  return out;
}

// True when a commit was made, which callers use to decide on another pass. Without a view nothing
// can be committed, so it returns false even if rows are missing.
bool scroll_settle_pass(WindowRuntimeCore& runtime) {
  // A long text scrolled into text it has not shaped is laid out again too.
  const bool needed = virtual_lists_need_rows(runtime) ||
                      long_texts_need_pieces(runtime.tree.nodes, runtime.tree.live_node_count,
                                             runtime.scroll.viewports, runtime.window.device_scale);
  if (!needed || !runtime.frame.view) return false;
  // What the view asks for during this extra commit is discarded.
  WindowRequests dropped;
  // Rows are reused only while the tree is not dirty. The flag is lowered right after the commit
  // so that it holds for this one alone.
  runtime.scroll.reuse_rows = !runtime.tree.dirty;
  run_commit(runtime, runtime.frame.view, dropped);
  runtime.scroll.reuse_rows = false;
  step_scroll_motion(runtime, 0);
  return true;
}

// Paging moves at once, without a spring, and the pin is decided anew from the offset reached. The
// caller runs the settle pass.
void scroll_viewport_by_pages(WindowRuntimeCore& runtime, uint32_t index, int count) {
  const RetainedNode& node = runtime.tree.nodes[index];
  ViewportScroll& s = viewport_scroll_entry(runtime, index);
  s.y = page_offset(s.y, viewport_height(node), count, s.y_max);
  s.stop_y();
  s.offset_changed = true;
  s.pinned_to_end = pinned_after_scroll(pins(node), s.y, s.y_max);
  runtime.frame.needs_frame = true;
}

// Returns true only if the offset really changed; a rectangle already in view, or a viewport that
// can go no further, asks for no frame.
bool scroll_axis_into_view(WindowRuntimeCore& runtime, uint32_t index, bool vertical,
                           const std::array<float, 4>& rect, float margin) {
  const RetainedNode& node = runtime.tree.nodes[index];
  ViewportScroll& s = viewport_scroll_entry(runtime, index);
  // A reference into the viewport's entry, so assigning to it below scrolls the viewport.
  double& offset = vertical ? s.y : s.x;
  const double max = vertical ? s.y_max : s.x_max;
  const int a = vertical ? 1 : 0;
  // The rectangle's place on screen: its layout place less the offset.
  const float start = node.window_rect[a];
  const float extent = node.window_rect[a + 2] - start;
  // A rectangle at 700 in a viewport that starts at 100 and is scrolled by 450 lies 150 from the
  // viewport's edge.
  const float position = rect[a] - start - static_cast<float>(offset);
  const auto delta = caret_reveal_delta(position, rect[a + 2], extent, margin);
  if (!delta) return false;
  const double next = std::min(std::max(offset + *delta, 0.0), max);
  if (next == offset) return false;
  offset = next;
  if (vertical) {
    s.stop_y();
    s.pinned_to_end = pinned_after_scroll(pins(node), next, max);
  } else {
    s.stop_x();
  }
  s.offset_changed = true;
  runtime.frame.needs_frame = true;
  return true;
}

// True when it has asked for another frame. Requests that name unknown keys still count, since
// only the lists are looked at.
bool apply_frame_scrolling(WindowRuntimeCore& runtime, WindowRequests& requests) {
  // Must run first, because it adds reveals that the tests below have to see.
  take_keyed_scroll_targets(runtime, requests);
  const bool caret = take_caret_reveal_request(runtime);
  const bool outright = !requests.scroll_to_end.empty() || !requests.page_scrolls.empty() ||
                        !requests.scroll_to.empty();
  // Returning here leaves the sticky entries and the running motion untouched.
  if (!outright && requests.reveals.empty() && !caret) return false;
  if (requests.frame_flag_a) {  // a settle frame never animates
    for (ScrollToEndRequest& r : requests.scroll_to_end) r.animate = false;
    for (ScrollToRequest& r : requests.scroll_to) r.animate = false;
  }
  // Moved into a local so that the requests are empty when the work starts and nothing is carried
  // out twice.
  std::vector<RevealRequest> reveals = std::move(requests.reveals);
  requests.reveals.clear();
  clear_sticky_entries(runtime);
  for (const RevealRequest& reveal : reveals) apply_reveal(runtime, reveal, requests.frame_flag_a);
  if (outright || caret) step_scroll_motion(runtime, 0);
  const bool caret_moved = caret && reveal_caret(runtime);
  // Only a caret that really moved can have uncovered something to build.
  if (caret_moved) scroll_settle_pass(runtime);
  std::vector<ScrollToEndRequest> ends = std::move(requests.scroll_to_end);
  std::vector<PageScrollRequest> pages = std::move(requests.page_scrolls);
  std::vector<ScrollToRequest> tos = std::move(requests.scroll_to);
  requests.scroll_to_end.clear();
  requests.page_scrolls.clear();
  requests.scroll_to.clear();
  // Scrolling asked for outright ends the reveals still on their way.
  if (outright) runtime.scroll.key_requests.clear();
  // Each kind works from the offset the one before it left, so for the same viewport a scroll to
  // an offset has the last word.
  scroll_to_ends(runtime, ends);
  page_scrolls(runtime, pages);
  scroll_tos(runtime, tos);
  // A caret already in view asks for nothing more.
  if (!outright && reveals.empty() && !caret_moved) return false;
  runtime.frame.needs_frame = true;
  return true;
}

}  // namespace oskel
