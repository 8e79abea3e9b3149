#include "scroll/reveal.h"

#include <cmath>

#include "commit/element_path.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/growth_rows.h"
#include "scroll/reveal_target.h"
#include "scroll/sticky.h"

namespace oskel {
namespace {

constexpr float kDefaultSpringRate = 19.634954f;  // 2π / 0.32 s

struct Place {
  uint32_t viewport = 0;
  float top = 0;  // the target's top below the viewport's content top
  float height = 0;
  std::optional<uint32_t> node;  // none for an unrealised row
  // Where the target's top sits as laid out, before growing rows are taken
  // into account; and where the viewport's content ends.
  float laid_out_top = 0;
  float laid_out_height = 0;
  float content_end = 0;
};

std::optional<uint32_t> node_by_path(const WindowRuntimeCore& runtime, std::string_view path) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    if (runtime.tree.nodes[i].path == path) return i;
  }
  return std::nullopt;
}

std::optional<uint32_t> live_node_by_path(const WindowRuntimeCore& runtime, std::string_view path) {
  const auto node = node_by_path(runtime, path);
  if (!node || is_in_exiting_subtree(runtime, *node)) return std::nullopt;
  return node;
}

// The row of `list` that a '/'-separated tail of the target names, the
// longest tail first.
const VirtualRowEntry* row_named_by_tail(const VirtualListState& list, std::string_view target) {
  for (size_t from = 0; from <= target.size();) {
    const auto row = list.row_map.find(std::string(target.substr(from)));
    if (row != list.row_map.end()) return &row->second;
    const size_t slash = target.find('/', from);
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  return nullptr;
}

// The largest bottom of the viewport's children, below its top.
float content_end_of(const WindowRuntimeCore& runtime, uint32_t viewport) {
  const float top = runtime.tree.nodes[viewport].window_rect[1];
  float end = 0;
  direct_children(runtime, viewport, [&](uint32_t c) {
    end = std::max(end, runtime.tree.nodes[c].window_rect[3] - top);
  });
  return end;
}

// A target inside a growth element's row sits where the rows' animated
// extents put it, not where the layout already has it.
void place_in_growing_rows(const WindowRuntimeCore& runtime, uint32_t target, Place& place) {
  const auto& growth = runtime.scroll.growth;
  if (growth.states.empty()) return;
  uint32_t row = target;
  for (auto at = runtime.tree.nodes[target].parent; at && *at != place.viewport;
       row = *at, at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& g = runtime.tree.nodes[*at];
    if (!g.rare_or_empty().growth) continue;
    const auto state = growth.states.find(g.node_id);
    if (state == growth.states.end()) continue;
    const GrowthState& gs = state->second;
    const NodeId row_id = runtime.tree.nodes[row].node_id;
    const auto extent = [&](NodeId id) {
      const auto f = growth.followers.find(id);
      return f == growth.followers.end() ? 0.0f : f->second.value;
    };
    float top = g.window_rect[1] - runtime.tree.nodes[place.viewport].window_rect[1] + gs.lead;
    bool found = false;
    for (const NodeId id : gs.member_rows) {
      if (id == row_id) {
        found = true;
        break;
      }
      top += extent(id) + gs.spacing;
    }
    if (!found) return;
    if (row != target)
      top += runtime.tree.nodes[target].window_rect[1] - runtime.tree.nodes[row].window_rect[1];
    place.top = top;
    place.height = extent(row_id);
    return;
  }
}

// Where the target sits: a realised node, else a row of a virtual list
// found by the target's last key segments.
std::optional<Place> find_place(WindowRuntimeCore& runtime, const std::optional<std::string>& scope,
                                const std::string& target_key) {
  // A key naming no element may name a keyed span inside a text.
  if (const auto target = find_reveal_target(runtime, target_key, scope, TargetMatch::key)) {
    const auto viewport = enclosing_viewport(runtime, target->node, false);
    if (viewport) {
      const float top = target->top - runtime.tree.nodes[*viewport].window_rect[1];
      Place place{*viewport,
                  top,
                  target->height,
                  target->node,
                  top,
                  target->height,
                  content_end_of(runtime, *viewport)};
      if (!target->span) place_in_growing_rows(runtime, target->node, place);
      return place;
    }
    if (!target->span) return std::nullopt;
  }
  // A row not realised yet: the lists are looked for in node order.
  for (uint32_t n = 0; n < runtime.tree.nodes.size(); ++n) {
    const std::string& path = runtime.tree.nodes[n].path;
    if (!key_path_has_segment(path, scope)) continue;
    VirtualListState* found = virtual_list_state_get(runtime, path);
    if (!found) continue;
    VirtualListState& list = *found;
    const VirtualRowEntry* row = row_named_by_tail(list, target_key);
    if (!row) continue;
    const auto viewport = node_by_path(runtime, list.viewport_path);
    if (!viewport) continue;
    const auto& o = virtual_list_row_offsets(list);
    const size_t i = row->index;
    const float top = virtual_list_edge(list, i);
    const float bottom = o[i + 1];
    const float start = list.list_top + list.pad_top;
    const float end = start + list.pad_bottom + o.values().back();
    return Place{*viewport,   start + top,  bottom - top, std::nullopt,
                 start + top, bottom - top, end};
  }
  return std::nullopt;
}

// Neither the list nor its viewport is gone or leaving, so a commit pass
// can realise the list's rows.
bool list_and_viewport_live(const WindowRuntimeCore& runtime, std::string_view list_key,
                            const VirtualListState& list) {
  return live_node_by_path(runtime, list_key) && live_node_by_path(runtime, list.viewport_path);
}

size_t lists_in_viewport(const WindowRuntimeCore& runtime, uint32_t viewport) {
  const std::string& path = runtime.tree.nodes[viewport].path;
  size_t lists = 0;
  for (const auto& [list_path, list] : runtime.scroll.virtual_lists) {
    if (list.viewport_path == path && list_and_viewport_live(runtime, list_path, list)) lists += 1;
  }
  return lists;
}

bool viewport_holds_list(const WindowRuntimeCore& runtime, uint32_t viewport) {
  return lists_in_viewport(runtime, viewport) > 0;
}

// The least move that shows [top, top + span] with `margin` around it in a
// viewport `size` long at `offset`; a target larger than the viewport that
// already covers it stays.
double least_move(double offset, double size, double top, double span, float margin) {
  const double half = std::max(0.0, (size - span) / 2);
  const double pad = std::isnan(margin) ? half : std::min(double{margin}, half);
  const double lo = top - pad, hi = span + top + pad;
  if (offset >= lo && offset + size <= hi) return offset;
  if (offset <= lo) return offset + size < hi ? hi - size : offset;
  return lo;
}

double wanted_offset(bool center, double offset, double size, double top, double span,
                     float margin) {
  if (center) return std::max(0.0, top - std::max(0.0, (size - span) / 2));
  return least_move(offset, size, top, span, margin);
}

ScrollToKeyRequest* key_request_of(WindowRuntimeCore& runtime, const std::string& viewport) {
  for (ScrollToKeyRequest& k : runtime.scroll.key_requests) {
    if (k.viewport == viewport) return &k;
  }
  return nullptr;
}

}  // namespace

void reveal_target_offsets(RevealAttempt& out, WindowRuntimeCore& runtime,
                           const std::optional<std::string>& scope, const std::string& target,
                           bool center, bool first, bool commit) {
  out.again = false;
  out.spring_state = kRevealNothingFound;
  const std::optional<Place> place = find_place(runtime, scope, target);
  if (!place) return;
  const RetainedNode& v = runtime.tree.nodes[place->viewport];
  // A viewport nothing scrolled yet has no record; it gets one here, or a
  // reveal in a fresh window would never move it.
  ViewportScroll& s = viewport_scroll_entry(runtime, place->viewport);
  const double h = double{v.window_rect[3]} - v.window_rect[1];
  s.y_max = std::max(0.0, vertical_scroll_range(runtime, place->viewport));
  const float margin = scroll_margin_of(v);
  double top = place->top;
  double span = place->height;
  // The target lands below the headers stuck at the viewport's top, which
  // would cover it otherwise; one inside a stuck header that shows whole
  // stays where it is.
  const StuckInset stuck =
      place->node ? sticky_top_inset(runtime, place->viewport, *place->node) : StuckInset{};
  top -= stuck.inset;
  span += stuck.inset;
  const double wanted = stuck.needs_scroll ? wanted_offset(center, s.y, h, top, span, margin) : s.y;
  const double z = std::min(s.y_max, std::max(0.0, wanted));
  // A reveal whose destination is the end of the content keeps a pinned
  // viewport following that end.
  bool at_end = false;
  if (v.rare_or_empty().scroll_mode == ScrollMode::pinned &&
      (s.pinned_to_end || z >= s.y_max - 0.5)) {
    const double end = std::max(0.0, double{place->content_end} - h);
    const double laid_out =
        std::max(0.0, wanted_offset(center, s.y, h, place->laid_out_top - stuck.inset,
                                    place->laid_out_height + stuck.inset, margin));
    at_end = std::min(end, laid_out) >= end - 0.5;
  }
  double from = s.y;
  if (first) {
    out.spring_state = s.spring_y_running ? 1 : 0;
    out.spring_velocity = s.spring_y_velocity;
    out.viewport = s.node;
    out.offset_before = s.y;
    out.viewport_height = h;
    s.stop_y();
    std::erase_if(runtime.scroll.key_requests,
                  [&](const ScrollToKeyRequest& k) { return k.viewport == v.path; });
    runtime.scroll.key_requests.push_back({v.path, target, scope, center, at_end});
    if (std::fabs(z - s.y) < 0.5) {
      s.pinned_to_end = false;
      return;
    }
  } else {
    ScrollToKeyRequest* record = key_request_of(runtime, v.path);
    if (record) record->at_end = record->at_end || at_end;
    from = record ? s.y : out.offset_before;
    if (std::fabs(z - from) < 0.5) return;
  }
  s.y = z;
  s.pinned_to_end = false;
  s.offset_changed = true;
  s.stop_y();
  // Each list of the viewport gets its pass to realise its rows there.
  const size_t lists = commit ? lists_in_viewport(runtime, place->viewport) : 0;
  for (size_t i = 0; i < lists; ++i) {
    WindowRequests dropped;
    run_commit(runtime, runtime.frame.view, dropped);
  }
  if (lists > 0) {
    s.y_max = std::max(0.0, vertical_scroll_range(runtime, place->viewport));
    out.again = true;
  }
}

namespace {

void reveal_across(WindowRuntimeCore& runtime, const RevealRequest& r) {
  // A link or mark of a text is revealed across by its own extent, not the
  // whole text's.
  const auto target = find_reveal_target(runtime, r.key, r.scope, TargetMatch::key);
  if (!target) return;
  const auto viewport = enclosing_viewport(runtime, target->node, true);
  if (!viewport) return;
  const auto& v = runtime.tree.nodes[*viewport].window_rect;
  ViewportScroll& s = viewport_scroll_entry(runtime, *viewport);
  s.x_max = std::max(0.0, horizontal_scroll_extent(runtime, *viewport));
  const double g = double{target->left} - v[0];
  const double f = std::max(0.0, double{target->width});
  const double w = double{v[2]} - v[0];
  const float margin = scroll_margin_of(runtime.tree.nodes[*viewport]);
  const double half = std::max(0.0, (w - f) / 2);
  const double pad = std::isnan(margin) ? half : std::min(double{margin}, half);
  const double left = g - pad, right = f + g + pad;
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
  instant = instant || !request.animate || runtime.window.reduce_motion;
  const bool commit = runtime.frame.view != nullptr;
  RevealAttempt first;
  reveal_target_offsets(first, runtime, request.scope, request.key, request.center, true, commit);
  RevealAttempt last = first;
  for (int more = 1; last.again && more < kRevealAttempts; ++more) {
    last = RevealAttempt{};
    last.offset_before = first.offset_before;
    reveal_target_offsets(last, runtime, request.scope, request.key, request.center, false, commit);
  }
  // After a commit that asked for no motion the reveal does not animate
  // either.
  if (first.spring_state != kRevealNothingFound && !instant && !runtime.scroll.growth.instant) {
    const auto at = runtime.scroll.viewports.find(first.viewport);
    if (at != runtime.scroll.viewports.end()) {
      ViewportScroll& s = at->second;
      const double d = s.y, b = first.offset_before, h = first.viewport_height;
      if (std::fabs(d - b) > 0.5) {
        const double start = std::clamp(b, d - 2 * h, d + 2 * h);
        s.y = start;
        s.goal_y = d;
        float v = first.spring_state == 1 ? first.spring_velocity : 0.0f;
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
        for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
          if (runtime.tree.nodes[i].node_id == first.viewport && viewport_holds_list(runtime, i) &&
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
  runtime.frame.needs_frame = true;
}

}  // namespace oskel
