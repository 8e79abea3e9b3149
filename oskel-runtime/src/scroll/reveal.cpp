#include "oskel-runtime/reveal.h"

#include <cmath>

#include "oskel-runtime/commit.h"
#include "oskel-runtime/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/span_targets.h"
#include "oskel-runtime/sticky.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

constexpr float kDefaultSpringRate = 19.634954f;  // 2π / 0.32 s

struct Place {
  uint32_t viewport = 0;
  float top = 0;  // the target's top below the viewport's content top
  float height = 0;
  std::optional<uint32_t> node;  // none for an unrealised row
};

bool has_segment(std::string_view path, std::string_view name) {
  return element_path_has_segment<bool>(path, true, name).has_value();
}

std::optional<uint32_t> target_node(const WindowRuntimeCore& runtime, const RevealRequest& r) {
  for (uint32_t i = 0; i < runtime.nodes.size(); ++i) {
    const RetainedNode& node = runtime.nodes[i];
    if (node.taken || !node.key) continue;
    if (*node.key != r.key && !key_path_matches(r.key, node.path, node.key)) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    if (r.scope && node.parent && !has_segment(runtime.nodes[*node.parent].path, *r.scope)) {
      continue;
    }
    return i;
  }
  return std::nullopt;
}

std::optional<uint32_t> enclosing(const WindowRuntimeCore& runtime, uint32_t index,
                                  bool horizontal) {
  for (auto at = runtime.nodes[index].parent; at; at = runtime.nodes[*at].parent) {
    const RetainedNode& node = runtime.nodes[*at];
    if (horizontal ? is_horizontal_viewport(node) : is_vertical_viewport(node)) return at;
  }
  return std::nullopt;
}

std::optional<uint32_t> node_by_path(const WindowRuntimeCore& runtime, std::string_view path) {
  for (uint32_t i = 0; i < runtime.nodes.size(); ++i) {
    if (runtime.nodes[i].path == path) return i;
  }
  return std::nullopt;
}

// Where the target sits: a realised node, else a row of a virtual list
// found by the target's last key segments.
std::optional<Place> find_place(WindowRuntimeCore& runtime, const RevealRequest& r) {
  if (const auto node = target_node(runtime, r)) {
    const auto viewport = enclosing(runtime, *node, false);
    if (!viewport) return std::nullopt;
    const auto& t = runtime.nodes[*node].window_rect;
    return Place{*viewport, t[1] - runtime.nodes[*viewport].window_rect[1], t[3] - t[1], node};
  }
  // A key naming no element may name a keyed span inside a text.
  if (const auto span = find_keyed_span(runtime, r.key)) {
    if (const auto viewport = enclosing(runtime, span->node, false)) {
      return Place{*viewport, span->top - runtime.nodes[*viewport].window_rect[1], span->height,
                   span->node};
    }
  }
  const std::string_view key = std::string_view(r.key).substr(r.key.rfind('/') + 1);
  for (auto& [path, list] : runtime.virtual_lists) {
    if (r.scope && !has_segment(path, *r.scope)) continue;
    const auto row = list.row_map.find(std::string(key));
    if (row == list.row_map.end()) continue;
    const auto viewport = node_by_path(runtime, list.viewport_path);
    if (!viewport) continue;
    const auto& o = virtual_list_row_offsets(list);
    const size_t i = row->second.index;
    const float top = virtual_list_edge(list, i);
    const float bottom = o[i + 1] - list.gap;
    return Place{*viewport, list.list_top + list.pad_top + top, bottom - top, std::nullopt};
  }
  return std::nullopt;
}

bool viewport_holds_list(const WindowRuntimeCore& runtime, uint32_t viewport) {
  const std::string& path = runtime.nodes[viewport].path;
  for (const auto& [list_path, list] : runtime.virtual_lists) {
    if (list.viewport_path == path) return true;
  }
  return false;
}

struct Attempt {
  bool again = false;
  bool found = false;
  bool spring_running = false;
  float spring_velocity = 0;
  NodeId viewport = 0;
  double offset_before = 0;
  double height = 0;
};

void attempt(WindowRuntimeCore& runtime, const RevealRequest& r, bool first, Attempt& out) {
  const std::optional<Place> place = find_place(runtime, r);
  if (!place) return;
  const RetainedNode& v = runtime.nodes[place->viewport];
  ViewportScroll& s = viewport_scroll_entry(runtime, place->viewport);
  const double h = double{v.window_rect[3]} - v.window_rect[1];
  s.y_max = std::max(0.0, vertical_scroll_range(runtime, place->viewport));
  double top = place->top;
  double span = place->height;
  // The target lands below the headers stuck at the viewport's top, which
  // would cover it otherwise; one inside a stuck header that shows whole
  // stays where it is.
  const StuckInset stuck =
      place->node ? sticky_top_inset(runtime, place->viewport, *place->node) : StuckInset{};
  top -= stuck.inset;
  span += stuck.inset;
  double wanted;
  if (!stuck.needs_scroll) {
    wanted = s.y;
  } else if (r.center) {
    wanted = std::max(0.0, top - std::max(0.0, (h - span) / 2));
  } else {
    const double lo = top, hi = span + top;
    if (s.y >= lo && s.y + h <= hi) {
      wanted = s.y;
    } else if (s.y <= lo) {
      wanted = s.y + h < hi ? hi - h : s.y;
    } else {
      wanted = lo;
    }
  }
  const double z = std::min(s.y_max, std::max(0.0, wanted));
  if (first) {
    out.found = true;
    out.spring_running = s.spring_y_running;
    out.spring_velocity = s.spring_y_velocity;
    out.viewport = s.node;
    out.offset_before = s.y;
    out.height = h;
    s.stop_y();
  }
  if (std::fabs(z - s.y) < 0.5) {
    if (first) s.pinned_to_end = false;
    out.again = false;
    return;
  }
  s.y = z;
  s.pinned_to_end = false;
  s.offset_changed = true;
  s.stop_y();
  out.again = false;
  if (viewport_holds_list(runtime, place->viewport) && runtime.frame.view) {
    WindowRequests dropped;
    run_commit(runtime, runtime.frame.view, dropped);
    out.again = true;
  }
}

void reveal_across(WindowRuntimeCore& runtime, const RevealRequest& r) {
  const auto node = target_node(runtime, r);
  if (!node) return;
  const auto viewport = enclosing(runtime, *node, true);
  if (!viewport) return;
  const auto& v = runtime.nodes[*viewport].window_rect;
  const auto& t = runtime.nodes[*node].window_rect;
  ViewportScroll& s = viewport_scroll_entry(runtime, *viewport);
  s.x_max = std::max(0.0, horizontal_scroll_extent(runtime, *viewport));
  const double g = double{t[0]} - v[0];
  const double f = std::max(0.0, double{t[2]} - t[0]);
  const double w = double{v[2]} - v[0];
  const double left = g, right = f + g;
  double next = s.x;
  if (s.x >= left && right >= s.x + w) {
    next = s.x;
  } else if (s.x <= left) {
    next = right > s.x + w ? right - w : s.x;
  } else {
    next = left;
  }
  next = std::min(s.x_max, std::max(0.0, next));
  if (next != s.x) {
    s.x = next;
    s.stop_x();
    s.offset_changed = true;
  }
}

}  // namespace

void apply_reveal(WindowRuntimeCore& runtime, const RevealRequest& request, bool instant) {
  instant = instant || !request.animate || runtime.reduce_motion;
  Attempt first;
  attempt(runtime, request, true, first);
  Attempt last = first;
  for (int more = 1; last.again && more < kRevealAttempts; ++more) {
    last = Attempt{};
    attempt(runtime, request, false, last);
  }
  if (first.found && !instant) {
    const auto at = runtime.scroll.viewports.find(first.viewport);
    if (at != runtime.scroll.viewports.end()) {
      ViewportScroll& s = at->second;
      const double d = s.y, b = first.offset_before, h = first.height;
      if (std::fabs(d - b) > 0.5) {
        const double start = std::clamp(b, d - 2 * h, d + 2 * h);
        s.y = start;
        s.goal_y = d;
        float v = first.spring_running ? first.spring_velocity : 0.0f;
        const double gap = std::fabs(start - d);
        if (v * (start - d) < 0 && std::fabs(v) > gap * kDefaultSpringRate) {
          v = static_cast<float>(gap * kDefaultSpringRate) * (d > start ? 1.0f : -1.0f);
        }
        s.spring_y_running = true;
        s.spring_y_velocity = v;
        s.custom_spring = false;
        s.tail_return = false;
        s.pinned_to_end = false;
        s.offset_changed = true;
        for (uint32_t i = 0; i < runtime.nodes.size(); ++i) {
          if (runtime.nodes[i].node_id == first.viewport && viewport_holds_list(runtime, i) &&
              runtime.frame.view) {
            WindowRequests dropped;
            run_commit(runtime, runtime.frame.view, dropped);
            break;
          }
        }
      }
    }
  }
  reveal_across(runtime, request);
  runtime.needs_frame = true;
}

}  // namespace oskel
