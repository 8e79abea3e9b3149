#include "scroll/growth_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "commit/element_path.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "scroll/follower_offsets.h"

namespace oskel {
namespace {

constexpr double kStep = 1.0 / 240.0;
constexpr float kSettleGap = 1.0f / 128.0f;

struct Landing {
  uint32_t element;
  NodeId row;
  float amount;
};

struct ExitShift {
  NodeId row;
  float amount;
};

const GrowthSpec* growth_spec_of(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return rare.growth ? &*rare.growth : nullptr;
}

// Moves the vertical viewport above a growth element down by what landed in
// one of its rows, and shortens the pending scroll requests of that viewport
// aimed at or before the row, so they still end where they meant to.
void apply_landing(WindowRuntimeCore& runtime, const Landing& landing) {
  const auto viewport = enclosing_vertical_viewport(runtime.tree.nodes, landing.element);
  if (!viewport) return;
  const RetainedNode& v = runtime.tree.nodes[*viewport];
  const auto found = runtime.scroll.viewports.find(v.node_id);
  if (found == runtime.scroll.viewports.end() || found->second.pinned_to_end) return;
  ViewportScroll& s = found->second;
  s.y += landing.amount;
  s.y_max = std::max(s.y_max, s.y);
  const auto row = runtime.tree.id_to_index.find(landing.row);
  if (!row) return;
  const float scale = runtime.tree.nodes[landing.element].scale;
  for (ScrollRequest& request : runtime.scroll.requests) {
    if (request.viewport != v.path) continue;
    const auto target = find_live_node_by_key(runtime, request.target);
    if (target && *target <= *row) request.distance -= landing.amount * scale;
  }
}

// The rows whose stuck header a pending request holds: the header lies in
// the row's subtree.
void refresh_row_headers(WindowRuntimeCore& runtime) {
  GrowthRows& growth = runtime.scroll.growth;
  growth.row_headers.clear();
  for (const ScrollRequest& r : runtime.scroll.requests) {
    if (!r.stuck_header) continue;
    for (const auto& [element, g] : growth.states) {
      for (const NodeId row : g.member_rows) {
        const auto index = runtime.tree.id_to_index.find(row);
        if (!index || *index >= runtime.tree.nodes.size()) continue;
        const std::string& path = runtime.tree.nodes[*index].path;
        if (*r.stuck_header == path || path_is_below(*r.stuck_header, path)) {
          growth.row_headers.insert_or_assign(row, *r.stuck_header);
        }
      }
    }
  }
}

// A held header keeps its place over a row collapsing away: the requests
// holding it reach further by what the row gave up.
void apply_exit_shift(WindowRuntimeCore& runtime, const ExitShift& shift) {
  const auto header = runtime.scroll.growth.row_headers.find(shift.row);
  if (header == runtime.scroll.growth.row_headers.end()) return;
  const auto node = live_node_by_path(runtime, header->second);
  const float scale = node ? runtime.tree.nodes[*node].scale : 1.0f;
  for (ScrollRequest& request : runtime.scroll.requests) {
    if (request.stuck_header == header->second) request.distance += shift.amount * scale;
  }
}

}  // namespace

bool step_row_slides(std::vector<FollowerOffset>& slides, NodeId row, float before,
                     const ScrollFollower& follower, const GrowthSpec& spec, uint32_t steps) {
  // The range a row's content follows is the row's extent moving this frame,
  // from where it began the steps to where they left it.
  return step_follower_offsets(slides, row, before, follower.value, steps, spec.duration,
                               spec.bounce);
}

void scroll_follow_step(ScrollFollower& follower, const GrowthSpec& spec, bool last_row) {
  growth_follow_step(follower, GrowthFollowConfig{}, last_row, spec.duration, spec.bounce);
}

bool live_scene_child(const WindowRuntimeCore& runtime, uint32_t child) {
  const auto scene = scene_node_index(runtime.motion, runtime.tree.nodes[child].node_id);
  return scene && runtime.motion.scene.nodes[*scene].phase != kExiting;
}

std::optional<double> stacked_rows_extent(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!growth_spec_of(node)) return std::nullopt;
  const GrowthRows& growth = runtime.scroll.growth;
  const auto state = growth.states.find(node.node_id);
  if (state == growth.states.end()) return std::nullopt;
  const GrowthState& g = state->second;
  double sum = 0;
  uint32_t found = 0;
  for (const NodeId row : g.member_rows) {
    const auto f = growth.followers.find(row);
    if (f == growth.followers.end()) continue;
    sum += f->second.value;
    ++found;
  }
  const double gaps = found > 0 ? double{g.spacing} * (found - 1) : 0.0;
  return double{g.base} + g.lead + sum + gaps;
}

double child_scroll_extent(const WindowRuntimeCore& runtime, uint32_t child) {
  if (const auto extent = stacked_rows_extent(runtime, child)) return *extent;
  const auto& r = runtime.tree.nodes[child].window_rect;
  return double{r[3]} - r[1];
}

float row_reorder_offset(const WindowRuntimeCore& runtime, const NodeList& nodes, uint32_t index) {
  const RetainedNode& node = nodes.at(index);
  if (!node.parent) return 0;
  const RetainedNode& parent = nodes.at(*node.parent);
  const auto& stacks = runtime.moves.row_motion.stacks;
  if (const auto stack = stacks.find(parent.node_id); stack != stacks.end()) {
    const auto offset = stack->second.reorder_offsets.find(node.node_id);
    if (offset != stack->second.reorder_offsets.end()) return offset->second;
  }
  const auto& states = runtime.scroll.growth.states;
  if (states.empty()) return 0;
  const auto state = states.find(parent.node_id);
  if (state == states.end() || state->second.reorder_offsets.empty()) return 0;
  const auto offset = state->second.reorder_offsets.find(node.node_id);
  return offset == state->second.reorder_offsets.end() ? 0.0f : offset->second;
}

std::optional<uint32_t> enclosing_vertical_viewport(const NodeList& nodes, uint32_t index) {
  for (std::optional<uint32_t> at = index; at; at = nodes[*at].parent) {
    if (is_vertical_viewport(nodes[*at])) return at;
  }
  return std::nullopt;
}

std::optional<uint32_t> growth_child(const WindowRuntimeCore& runtime, uint32_t viewport) {
  std::optional<uint32_t> found;
  direct_children(runtime, viewport, [&](uint32_t c) {
    if (!found && growth_spec_of(runtime.tree.nodes[c])) found = c;
  });
  return found;
}

std::optional<uint32_t> end_child(const WindowRuntimeCore& runtime, uint32_t viewport) {
  if (const auto growth = growth_child(runtime, viewport)) return growth;
  const float top = runtime.tree.nodes[viewport].window_rect[1];
  std::optional<uint32_t> best;
  double best_bottom = 0;
  direct_children(runtime, viewport, [&](uint32_t c) {
    const double bottom =
        (double{runtime.tree.nodes[c].window_rect[1]} - top) + child_scroll_extent(runtime, c);
    // A total order on doubles: NaN sorts above everything, like the
    // content it cannot place; the later child wins ties.
    const bool later_wins =
        !best || std::isnan(bottom) || (!std::isnan(best_bottom) && bottom >= best_bottom);
    if (later_wins) {
      best = c;
      best_bottom = bottom;
    }
  });
  return best;
}

namespace {

// Whether the growth element sits in a vertical viewport that keeps its
// end in view: what arrives in its last row is content streaming in at the
// end (a transcript, a reply being written).
bool keeps_its_end_in_view(const WindowRuntimeCore& runtime, uint32_t element) {
  const auto viewport = enclosing_vertical_viewport(runtime.tree.nodes, element);
  if (!viewport) return false;
  const RetainedNode& v = runtime.tree.nodes[*viewport];
  if (v.rare_or_empty().scroll_mode != ScrollMode::pinned) return false;
  const auto s = runtime.scroll.viewports.find(v.node_id);
  return s != runtime.scroll.viewports.end() && s->second.pinned_to_end;
}

}  // namespace

bool step_scroll_followers(WindowRuntimeCore& runtime, float dt) {
  GrowthRows& growth = runtime.scroll.growth;
  if (growth.states.empty()) return false;
  const uint32_t steps = growth_steps_for_frame(dt, growth.remainder);
  const double clock = runtime.frame.frame_clock;
  bool any_moved = false;
  std::vector<Landing> landings;
  std::vector<ExitShift> exits;
  refresh_row_headers(runtime);

  for (auto& [element_id, g] : growth.states) {
    const auto element = runtime.tree.id_to_index.find(element_id);
    if (!element || *element >= runtime.tree.nodes.size()) continue;
    const GrowthSpec* spec = growth_spec_of(runtime.tree.nodes[*element]);
    if (!spec) continue;
    bool moved_any = false;
    bool wants_growth = false;
    const size_t count = g.member_rows.size();
    const bool end_in_view = keeps_its_end_in_view(runtime, *element);
    for (size_t r = 0; r < count; ++r) {
      const NodeId row = g.member_rows[r];
      const auto found = growth.followers.find(row);
      if (found == growth.followers.end()) continue;
      ScrollFollower& f = found->second;
      // The streaming row's follower is pinned: it learns how fast its goal
      // runs ahead and chases harder, so the end in view keeps up with it.
      f.pinned = end_in_view && r + 1 == count ? 1 : 0;
      const auto collapse = g.scheduled_collapses.find(row);
      if (collapse != g.scheduled_collapses.end() && clock >= collapse->second) {
        if (growth.instant) {
          f.value = f.goal = 0;
          f.velocity = f.residue = f.elapsed = 0;
        } else {
          scalar_spring_retarget(f, 0);
        }
        growth.exit_factors.try_emplace(row, 1.0f);
      }
      const float before = f.value;
      for (uint32_t i = 0; i < steps; ++i) {
        const double at = clock - growth.remainder - double(steps - i) * kStep;
        if (!g.pending_retargets.empty() && g.retarget_time <= at) {
          const auto goal = g.pending_retargets.find(row);
          if (goal != g.pending_retargets.end()) {
            scalar_spring_retarget(f, goal->second);
            g.pending_retargets.erase(goal);
          }
        }
        scroll_follow_step(f, *spec, r + 1 == count);
      }
      const float landed = f.total;
      f.total = 0;
      if (landed > 0) landings.push_back({*element, row, landed});
      if (const auto exit = growth.exit_factors.find(row); exit != growth.exit_factors.end()) {
        exits.push_back({row, (before - f.value) * exit->second});
      }
      g.consumed_growth += std::max(0.0f, f.value - before);
      const bool settled = growth_follower_at_rest(f);
      if (settled) growth.exit_factors.erase(row);
      const bool sliding = step_row_slides(g.slides, row, before, f, *spec, steps);
      if (!settled || sliding || std::fabs(f.value - before) > 1e-5f) moved_any = true;
      if (f.goal > f.value + kSettleGap) wants_growth = true;
    }
    // Rows that finished collapsing leave; the others keep showing.
    for (auto it = g.scheduled_collapses.begin(); it != g.scheduled_collapses.end();) {
      const auto f = growth.followers.find(it->first);
      if (f != growth.followers.end() && f->second.value <= 0.01f && f->second.goal <= 0) {
        growth.exit_factors.erase(it->first);
        growth.followers.erase(f);
        it = g.scheduled_collapses.erase(it);
      } else {
        ++it;
      }
    }
    std::erase_if(g.slides, [&](const FollowerOffset& slide) {
      return std::find(g.member_rows.begin(), g.member_rows.end(), slide.item) ==
             g.member_rows.end();
    });
    g.growing = !g.pending_retargets.empty() || wants_growth;
    g.busy = moved_any;
    any_moved = any_moved || moved_any;
  }

  for (const Landing& landing : landings) apply_landing(runtime, landing);
  for (const ExitShift& exit : exits) apply_exit_shift(runtime, exit);
  return any_moved;
}

}  // namespace oskel

namespace oskel {

void sync_growth_rows(WindowRuntimeCore& runtime, bool at_size, bool instant) {
  GrowthRows& growth = runtime.scroll.growth;
  growth.instant = instant;
  NodeList& nodes = runtime.tree.nodes;
  const size_t live = std::min<size_t>(runtime.tree.live_node_count, nodes.size());
  std::unordered_set<NodeId> elements;
  std::unordered_set<NodeId> rows;
  for (size_t i = 0; i < live; ++i) {
    RetainedNode& node = nodes[i];
    if (node.taken || !node.rare_or_empty().growth) continue;
    elements.insert(node.node_id);
    // A virtual stack realises rows as they scroll into view: those are not
    // new content and show at their size.
    const bool fresh =
        !growth.states.contains(node.node_id) || runtime.scroll.virtual_lists.contains(node.path);
    GrowthState& g = growth.states[node.node_id];
    g.member_rows.clear();
    // Lead, gaps and base come from where the layout put the rows.
    float first_top = node.window_rect[3];
    float last_bottom = node.window_rect[3];
    double heights = 0;
    for (size_t c = i + 1; c < live; ++c) {
      const auto parent = nodes[c].parent;
      if (!parent || *parent < i) break;
      if (*parent != i || nodes[c].taken) continue;
      const auto& r = nodes[c].window_rect;
      // A row the layout could not size must not make the stack's extent,
      // and with it every scroll range above, not a number for good.
      const float measured = r[3] - r[1];
      const float height = std::isfinite(measured) ? std::max(measured, 0.0f) : 0.0f;
      if (g.member_rows.empty()) first_top = r[1];
      last_bottom = r[3];
      heights += height;
      g.member_rows.push_back(nodes[c].node_id);
      rows.insert(nodes[c].node_id);
      auto [it, added] = growth.followers.try_emplace(nodes[c].node_id);
      ScrollFollower& f = it->second;
      // Rows of a stack seen for the first time show at their size; rows
      // that join a plain stack later grow in from nothing.
      if (added && (fresh || at_size)) {
        f.value = f.goal = height;
      } else if (at_size) {
        f = ScrollFollower{};
        f.value = f.goal = height;
      } else if (std::fabs(f.goal - height) > 1e-4f) {
        scalar_spring_retarget(f, height);
      }
    }
    const size_t count = g.member_rows.size();
    g.lead = first_top - node.window_rect[1];
    g.base = node.window_rect[3] - last_bottom;
    g.spacing = count > 1 ? static_cast<float>(((last_bottom - first_top) - heights) /
                                               static_cast<double>(count - 1))
                          : 0.0f;
    node.growth_shrink_reference = g.base;
  }
  std::erase_if(growth.states, [&](const auto& s) { return !elements.contains(s.first); });
  std::erase_if(growth.followers, [&](const auto& f) { return !rows.contains(f.first); });
  std::erase_if(growth.exit_factors, [&](const auto& f) { return !rows.contains(f.first); });
  if (growth.states.empty()) growth.remainder = 0;
}

}  // namespace oskel
