/*
 * Keeps a chosen element at the same distance from its viewport's top while the content around it
 * changes. Queueing records that distance before the change, draining scrolls towards virtual rows
 * that are not realised and commits until they are, and applying turns the difference that remains
 * into an offset. The order matters: applying drops a request whose target is not in the tree, so
 * draining has to come first. Requests and viewport states in runtime.scroll are shared by all
 * these steps, and nodes are found again by path because a commit can change their indices. Reveal
 * records are kept here only while something in their viewport still moves.
 */
#include "scroll/scroll_anchoring.h"

#include <algorithm>
#include <cmath>

#include "commit/element_path.h"
#include "motion/row_motion.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/virtual_list.h"
#include "scroll/growth_rows.h"
#include "scroll/span_targets.h"
#include "scroll/sticky.h"

namespace oskel {
namespace {

// Bounds the commits of one drain. Rows realised by a commit can change the offsets of the rows
// after them, which calls for another pass; after the fourth commit the loop ends without
// scrolling again.
constexpr int kDrainCommits = 4;

const ViewportScroll* scroll_of(const WindowRuntimeCore& runtime, uint32_t index) {
  const auto at = runtime.scroll.viewports.find(runtime.tree.nodes[index].node_id);
  return at == runtime.scroll.viewports.end() ? nullptr : &at->second;
}

// Starts at the parent, so a viewport never counts as its own.
std::optional<uint32_t> nearest_viewport(const WindowRuntimeCore& runtime, uint32_t index) {
  for (auto at = runtime.tree.nodes[index].parent; at; at = runtime.tree.nodes[*at].parent) {
    if (is_vertical_viewport(runtime.tree.nodes[*at])) return at;
  }
  return std::nullopt;
}

// Matches the whole path only and, unlike target_of, also returns a node in an exiting subtree.
std::optional<uint32_t> node_by_path(const WindowRuntimeCore& runtime, std::string_view path) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    if (!runtime.tree.nodes[i].taken && runtime.tree.nodes[i].path == path) return i;
  }
  return std::nullopt;
}

// Accepts a full path, a key or a key path, and passes over exiting nodes so that a live element
// with the same key is found instead.
std::optional<uint32_t> target_of(const WindowRuntimeCore& runtime, std::string_view key) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken) continue;
    if (node.path != key && !key_path_matches(key, node.path, node.key)) continue;
    if (!is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

// A pinned viewport whose growth rows still move lets go of its end.
void release_pin_over_growth(WindowRuntimeCore& runtime, uint32_t viewport) {
  const auto child = growth_child(runtime, viewport);
  if (!child) return;
  const auto& states = runtime.scroll.growth.states;
  const auto g = states.find(runtime.tree.nodes[*child].node_id);
  if (g == states.end() || !g->second.busy) return;
  const auto at = runtime.scroll.viewports.find(runtime.tree.nodes[viewport].node_id);
  if (at != runtime.scroll.viewports.end()) at->second.pinned_to_end = false;
}

// Capturing asks this first, because queueing an anchor erases the requests already pending for
// its viewport.
bool names_viewport(const WindowRuntimeCore& runtime, const std::string& path) {
  for (const ScrollRequest& r : runtime.scroll.requests) {
    if (r.viewport == path) return true;
  }
  for (const ScrollToKeyRequest& r : runtime.scroll.key_requests) {
    if (r.viewport == path) return true;
  }
  return false;
}

// The separator check keeps siblings with a common prefix apart: scope "a/b" contains "a/b" and
// "a/b/c" but not "a/bc".
bool within_scope(std::string_view path, std::string_view scope) {
  return path == scope ||
         (path.size() > scope.size() && path.starts_with(scope) && path[scope.size()] == '/');
}

bool track_running(const MotionStore& store, NodeId node, PropId prop) {
  const auto slot = motion_find_track(store, node, prop);
  return slot && motion_track_active(store, *slot);
}

// A growing row's extent still on its way: off its goal, moving, or with
// residue left.
bool follower_unsettled(const ScrollFollower& f) {
  // With a goal of 40, a value of 39.99 is still unsettled, since 0.01 exceeds 1/128; 39.995 at
  // low speed and without residue is settled.
  return std::fabs(f.goal - f.value) > 1.0f / 128 || std::fabs(f.velocity) > 0.5f ||
         f.residue > 0.01f;
}

bool is_virtual_list(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  return runtime.scroll.virtual_lists.contains(node.path);
}

// A goal still set counts as motion even when no spring runs.
bool at_rest(const ViewportScroll& s) {
  return !s.spring_y_running && s.momentum_y == 0 && !s.goal_y;
}

float node_height(const RetainedNode& node) {
  return node.window_rect[3] - node.window_rect[1];
}

}  // namespace

void clear_scroll_requests(WindowRuntimeCore& runtime) {
  runtime.scroll.requests.clear();
  runtime.scroll.key_requests.clear();
}

// The scope's own node is included, so a viewport's path also covers the viewport's own spring and
// fling. One moving item is enough, and the first one found ends the search.
bool scope_has_active_motion(const WindowRuntimeCore& runtime, std::string_view scope) {
  const MotionStore& store = runtime.motion.store;
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (node.taken || !within_scope(node.path, scope)) continue;
    for (const PropId p : {prop::kOffset, prop::kScale, prop::kElementScale}) {
      if (track_running(store, node.node_id, p)) return true;
    }
    if (node_has_unsettled_spring(store, node.node_id)) return true;
    const auto& followers = runtime.scroll.growth.followers;
    if (const auto f = followers.find(node.node_id);
        f != followers.end() && follower_unsettled(f->second)) {
      return true;
    }
    const auto& rows = runtime.moves.row_motion.rows;
    if (const auto r = rows.find(node.node_id); r != rows.end() && row_motion_moving(r->second))
      return true;
    // A removed row still folding in a stack here moves what follows it,
    // though its element has gone.
    const auto& stacks = runtime.moves.row_motion.stacks;
    if (const auto st = stacks.find(node.node_id); st != stacks.end()) {
      for (const NodeId id : st->second.order) {
        const auto r = rows.find(id);
        if (r != rows.end() && row_motion_moving(r->second)) return true;
      }
    }
    // A viewport inside the scope still springing or flinging moves its
    // content too.
    const auto s = runtime.scroll.viewports.find(node.node_id);
    if (s != runtime.scroll.viewports.end()) {
      const ViewportScroll& v = s->second;
      // A running spring within 1/128 of its goal does not count by distance, but it still does if
      // its velocity is above 0.5.
      if (v.spring_y_running && v.goal_y && std::fabs(*v.goal_y - v.y) > 1.0 / 128) return true;
      if (std::fabs(v.spring_y_velocity) > 0.5f || std::fabs(v.momentum_y) > 0.5f) return true;
    }
  }
  return false;
}

// An animating viewport keeps its record even if the target is gone for now. Otherwise two things
// must hold: something under the viewport still moves, so the target may yet shift, and the target
// still lies directly under that same viewport.
bool scroll_to_key_still_valid(const WindowRuntimeCore& runtime, const ScrollToKeyRequest& r) {
  const auto viewport = node_by_path(runtime, r.viewport);
  if (viewport) {
    const ViewportScroll* s = scroll_of(runtime, *viewport);
    if (s && (s->spring_y_running || s->goal_y)) return true;  // still animating
  }
  if (!scope_has_active_motion(runtime, r.viewport)) return false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || is_in_exiting_subtree(runtime, i)) continue;
    if (node.path != r.target && !key_path_matches(r.target, node.path, node.key)) continue;
    if (r.scope && node.parent &&
        !key_path_has_segment(runtime.tree.nodes[*node.parent].path, *r.scope))
      continue;
    const auto v = nearest_viewport(runtime, i);
    // A match under another viewport does not end the search, since a later node with the same key
    // may sit under the right one.
    if (v && runtime.tree.nodes[*v].path == r.viewport) return true;
  }
  if (const auto span = find_keyed_span(runtime, r.target)) {
    const auto v = nearest_viewport(runtime, span->node);
    return v && runtime.tree.nodes[*v].path == r.viewport;
  }
  return false;
}

void retain_scroll_to_key_requests(WindowRuntimeCore& runtime) {
  std::erase_if(runtime.scroll.key_requests, [&](const ScrollToKeyRequest& r) {
    return !scroll_to_key_still_valid(runtime, r);
  });
}

// Layout rectangles leave scrolling out, so the offset of each scrolled ancestor is subtracted;
// the node's own offset moves only its content and is not counted. A node laid out at 900 inside
// viewports scrolled by 640 and 100 shows at 160. The sum is kept in double, so large offsets lose
// precision only in the final result.
float scrolled_top(const WindowRuntimeCore& runtime, uint32_t index) {
  double y = runtime.tree.nodes[index].window_rect[1];
  for (auto at = runtime.tree.nodes[index].parent; at; at = runtime.tree.nodes[*at].parent) {
    if (const ViewportScroll* s = scroll_of(runtime, *at)) y -= s->y;
  }
  return static_cast<float>(y);
}

// Picks for each anchoring viewport the first visible child to hold on to, and returns paths for
// queue_scroll_anchors. Viewports at the top, pinned, just moved or in motion are left out,
// because holding an element there would work against the position they already follow.
std::vector<std::string> capture_scroll_anchors(WindowRuntimeCore& runtime) {
  std::vector<std::string> anchors;
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& v = nodes[i];
    const ElementExtras* extras = v.appearance.extras ? &*v.appearance.extras : nullptr;
    if (!extras || !extras->scroll_anchoring || !is_vertical_viewport(v)) continue;
    if (names_viewport(runtime, v.path)) continue;
    const ViewportScroll* s = scroll_of(runtime, i);
    if (!s || !(s->y > 0.5) || s->pinned_to_end || s->offset_changed || s->recently_moved ||
        !at_rest(*s)) {
      continue;
    }
    if (is_virtual_list(runtime, v)) continue;
    const float top = scrolled_top(runtime, i);
    const float bottom = top + node_height(v);
    uint32_t parent = i;
    std::optional<std::string> found;
    for (uint32_t c = i + 1; c < nodes.size(); ++c) {
      const auto p = nodes[c].parent;
      // Nodes are in tree order, so a parent index below the current one means the scan has left
      // the subtree; deeper descendants are skipped by the next test.
      if (!p || *p < parent) break;
      if (*p != parent || nodes[c].taken || is_in_exiting_subtree(runtime, c)) continue;
      const float y = scrolled_top(runtime, c);
      const float h = node_height(nodes[c]);
      const float w = nodes[c].window_rect[2] - nodes[c].window_rect[0];
      // A child that only touches the top edge is not visible: with the viewport's top at 100, one
      // ending at 100.4 is passed over. Written as negations, the tests also reject NaN sizes.
      if (!(w > 0) || !(h > 0) || !(y < bottom) || !(y + h > top + 0.5f)) continue;
      if (nodes[c].rare_or_empty().sticky_edge != 255) continue;
      // Reaching a virtual list ends the search with no anchor for this viewport.
      if (is_virtual_list(runtime, nodes[c])) break;
      // A child that begins above the viewport's top and has children is too coarse an anchor, as
      // changes inside it could move what is seen while its own top stays put. With the top at
      // 100, a child from 40 to 340 is entered and its child at 130 becomes the anchor. The scan
      // does not return to the siblings of an entered child.
      if (top - 0.5f > y && c + 1 < nodes.size() && nodes[c + 1].parent == c) {
        parent = c;
        continue;
      }
      found = nodes[c].path;
      break;
    }
    if (found) anchors.push_back(std::move(*found));
  }
  return anchors;
}

// Captured anchors go in front of the given keys. Queueing lets the last key for a viewport win,
// so an explicit key replaces a captured one. The caller's list is left empty.
void queue_frame_anchors(WindowRuntimeCore& runtime, std::vector<std::string>& anchor_keys) {
  if (runtime.scroll.anchor_capture) {
    std::vector<std::string> captured = capture_scroll_anchors(runtime);
    anchor_keys.insert(anchor_keys.begin(), std::make_move_iterator(captured.begin()),
                       std::make_move_iterator(captured.end()));
  }
  const std::vector<std::string> keys = std::exchange(anchor_keys, {});
  queue_scroll_anchors(runtime, keys);
}

// Must run while the old layout still stands, since the distance is measured from it. Keys without
// a live target or a viewport around it are skipped.
void queue_scroll_anchors(WindowRuntimeCore& runtime, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    const auto t = target_of(runtime, key);
    if (!t) continue;
    const auto d = nearest_viewport(runtime, *t);
    if (!d) continue;
    const std::string& viewport = runtime.tree.nodes[*d].path;
    // One viewport can follow only one target, so earlier offset requests and reveal records for
    // it are removed before the new one is added.
    std::erase_if(runtime.scroll.requests,
                  [&](const ScrollRequest& r) { return r.viewport == viewport; });
    std::erase_if(runtime.scroll.key_requests,
                  [&](const ScrollToKeyRequest& r) { return r.viewport == viewport; });
    ScrollRequest request;
    request.target = runtime.tree.nodes[*t].path;
    request.viewport = viewport;
    // Remembers the virtual row that holds the target, so that draining can compute its place when
    // the row is no longer realised. The parent is what gets tested, so the viewport itself may be
    // the list.
    for (uint32_t f = *t; f != *d; f = *runtime.tree.nodes[f].parent) {
      const auto p = runtime.tree.nodes[f].parent;
      if (!p) break;
      if (runtime.scroll.virtual_lists.contains(runtime.tree.nodes[*p].path)) {
        request.list_key = runtime.tree.nodes[*p].path;
        request.row_key = runtime.tree.nodes[f].key.value_or(std::string());
        request.offset_in_row =
            runtime.tree.nodes[*t].window_rect[1] - runtime.tree.nodes[f].window_rect[1];
        break;
      }
    }
    // An anchor inside a header stuck at the top holds the header where it
    // shows while the request is pending.
    for (uint32_t f = *t; f != *d; f = *runtime.tree.nodes[f].parent) {
      const StickyPlace place = sticky_spec_for_node(runtime, f);
      if (place.sticky_edge != static_cast<uint8_t>(StickyEdge::top) ||
          !(sticky_shift(runtime, f)[1] > 0)) {
        if (!runtime.tree.nodes[f].parent) break;
        continue;
      }
      request.stuck_header = runtime.tree.nodes[f].path;
      // Where the header shows below the viewport's top, in unscaled units: a scrolled top of 70
      // with a shift of 40 in a viewport at 100 is 10 on screen, or 5 at scale 2. The floor avoids
      // a division by zero.
      request.header_offset =
          (scrolled_top(runtime, f) + sticky_shift(runtime, f)[1] - scrolled_top(runtime, *d)) /
          std::max(runtime.tree.nodes[*d].scale, 0.0001f);
      break;
    }
    // Negative when the target begins above the viewport's top.
    request.distance = scrolled_top(runtime, *t) - scrolled_top(runtime, *d);
    runtime.scroll.requests.push_back(std::move(request));
  }
}

// Realised targets are left for apply_scroll_requests; this only moves viewports whose target row
// has to be realised first. The requests are taken out of the runtime before the commit and put
// back at the end, including those that could not be resolved.
void drain_scroll_requests(WindowRuntimeCore& runtime) {
  if (runtime.scroll.requests.empty()) return;
  std::vector<ScrollRequest> requests = std::move(runtime.scroll.requests);
  runtime.scroll.requests.clear();
  for (int pass = 0;; ++pass) {
    runtime.scroll.requests = std::move(requests);
    step_scroll_motion(runtime, 0);
    requests = std::move(runtime.scroll.requests);
    runtime.scroll.requests.clear();
    bool changed = false;
    for (const ScrollRequest& r : requests) {
      const auto viewport = node_by_path(runtime, r.viewport);
      if (!viewport || !is_vertical_viewport(runtime.tree.nodes[*viewport])) continue;
      if (const auto target = node_by_path(runtime, r.target)) {
        // Realised: the paint phase places it. A viewport whose rows still
        // grow under it follows the request rather than its end.
        if (nearest_viewport(runtime, *target) == viewport)
          release_pin_over_growth(runtime, *viewport);
        continue;
      }
      if (!r.list_key) continue;
      const auto list = runtime.scroll.virtual_lists.find(*r.list_key);
      if (list == runtime.scroll.virtual_lists.end()) continue;
      VirtualListState& state = list->second;
      const auto row = state.row_map.find(r.row_key);
      if (row == state.row_map.end()) continue;
      const auto& o = virtual_list_row_offsets(state);
      const size_t i = row->second.index;
      float position = o[i];
      // An index past the last key reads the end offset, which is taken back by one gap.
      if (i != 0 && i >= state.keys.size()) position -= state.gap;
      // The row's place in the content less the distance to keep: list top 0, padding 8, row
      // offset 400 and 12 into the row with a distance of 100 give an offset of 320.
      const double wanted =
          double{state.list_top + state.pad_top + position + r.offset_in_row} - r.distance;
      const auto at = runtime.scroll.viewports.find(runtime.tree.nodes[*viewport].node_id);
      if (at == runtime.scroll.viewports.end()) continue;
      ViewportScroll& s = at->second;
      s.offset_changed = true;
      const double next = std::min(std::max(wanted, 0.0), s.y_max);
      // The first pass counts as a change even when the offset stays the same, so missing rows
      // still get a commit; later passes go on only for a move of at least half a unit.
      if (pass > 0 && std::fabs(next - s.y) < 0.5) continue;
      s.y = next;
      s.stop_y();
      s.pinned_to_end =
          runtime.tree.nodes[*viewport].rare_or_empty().scroll_mode == ScrollMode::pinned &&
          at_end(next, s.y_max);
      changed = true;
    }
    if (!changed || !virtual_lists_need_rows(runtime) || !runtime.frame.view) break;
    WindowRequests dropped;
    // Node indices and list or viewport references from this pass must not be used after the
    // commit; the next pass looks them up again.
    run_commit(runtime, runtime.frame.view, dropped);
    if (pass + 1 == kDrainCommits) break;
  }
  runtime.scroll.requests = std::move(requests);
}

// Resumes where the last call stopped, as the index moves on before any test. Returned positions
// hold only while the request list is unchanged, so callers must collect them all before erasing.
std::optional<size_t> next_matching_keyed_entry(HeldRequestScan& scan) {
  const auto& requests = scan.runtime.scroll.requests;
  while (scan.index < requests.size()) {
    const ScrollRequest& r = requests[scan.index++];
    if (!r.stuck_header) continue;
    if (std::find(scan.header_paths.begin(), scan.header_paths.end(), *r.stuck_header) ==
        scan.header_paths.end()) {
      continue;
    }
    const auto id = scan.runtime.tree.path_ids.find(r.viewport);
    if (id == scan.runtime.tree.path_ids.end()) continue;
    const auto s = scan.runtime.scroll.viewports.find(id->second);
    if (s == scan.runtime.scroll.viewports.end() || !s->second.pinned_to_end) continue;
    return scan.index - 1;
  }
  return std::nullopt;
}

// Counts a header as stuck when it is shifted on either axis; a header that is not in the tree
// keeps its request.
void release_pinned_header_requests(WindowRuntimeCore& runtime) {
  std::vector<std::string> stuck;
  for (const ScrollRequest& r : runtime.scroll.requests) {
    if (!r.stuck_header) continue;
    const auto header = node_by_path(runtime, *r.stuck_header);
    if (!header || std::ranges::find(stuck, *r.stuck_header) != stuck.end()) continue;
    const auto shift = sticky_shift(runtime, *header);
    if (shift[0] != 0 || shift[1] != 0) stuck.push_back(*r.stuck_header);
  }
  release_header_held_requests(runtime, stuck);
}

// Only requests of viewports pinned to their end are released; a stuck header in an unpinned
// viewport keeps its hold.
void release_header_held_requests(WindowRuntimeCore& runtime,
                                  const std::vector<std::string>& header_paths) {
  if (header_paths.empty() || runtime.scroll.requests.empty()) return;
  HeldRequestScan scan{runtime, header_paths};
  std::vector<size_t> picked;
  while (const auto i = next_matching_keyed_entry(scan)) picked.push_back(*i);
  // Erased from the back so that earlier positions stay valid: for 1 and 3, removing 1 first would
  // shift the other to 2.
  for (auto i = picked.rbegin(); i != picked.rend(); ++i) {
    runtime.scroll.requests.erase(runtime.scroll.requests.begin() + static_cast<ptrdiff_t>(*i));
  }
}

// Needs the new layout. A request whose target, viewport or scroll state does not match moves
// nothing here, though the final sweep may still drop it.
void apply_scroll_requests(WindowRuntimeCore& runtime) {
  auto& requests = runtime.scroll.requests;
  if (requests.empty()) return;
  // A pinned viewport follows its content again: the headers its requests
  // hold that are stuck this frame let go.
  {
    std::vector<std::string> stuck;
    for (const ScrollRequest& r : requests) {
      if (!r.stuck_header) continue;
      const auto h = node_by_path(runtime, *r.stuck_header);
      if (h && sticky_shift(runtime, *h)[1] != 0) stuck.push_back(*r.stuck_header);
    }
    release_header_held_requests(runtime, stuck);
    if (requests.empty()) return;
  }
  for (const ScrollRequest& r : requests) {
    const auto t = node_by_path(runtime, r.target);
    if (!t) continue;
    const auto v = nearest_viewport(runtime, *t);
    if (!v || runtime.tree.nodes[*v].path != r.viewport ||
        !(runtime.tree.nodes[*v].scale > 0.0001f)) {
      continue;
    }
    const auto at = runtime.scroll.viewports.find(runtime.tree.nodes[*v].node_id);
    if (at == runtime.scroll.viewports.end()) continue;
    ViewportScroll& s = at->second;
    // The drift since queueing, divided by the viewport's scale because offsets are unscaled. If
    // the distance was 30 and new content pushed the target to 80, the delta is 50 at scale 1, and
    // an offset of 200 becomes 250.
    const double delta =
        (double{scrolled_top(runtime, *t)} - scrolled_top(runtime, *v) - r.distance) /
        runtime.tree.nodes[*v].scale;
    if (std::fabs(delta) <= 1.0 / 64) continue;
    const double next = std::min(std::max(s.y + delta, 0.0), s.y_max);
    if (std::fabs(next - s.y) < 0.00001) continue;
    s.y = next;
    s.stop_y();
    // A move upwards never pins the viewport again, even if it ends close to the end.
    s.pinned_to_end = delta >= 0 &&
                      runtime.tree.nodes[*v].rare_or_empty().scroll_mode == ScrollMode::pinned &&
                      at_end(next, s.y_max);
    s.offset_changed = true;
  }
  std::erase_if(requests,
                [&](const ScrollRequest& r) { return request_target_settled(runtime, r); });
}

// True means the request can be dropped, which includes a target that is gone. A viewport pinned
// to its end cannot scroll further until its content grows, so a target still too low keeps its
// request: with a distance of 30, a target at 30.5 is settled and one at 45 is not.
bool request_target_settled(const WindowRuntimeCore& runtime, const ScrollRequest& r) {
  const auto t = node_by_path(runtime, r.target);
  if (!t) return true;
  const auto v = nearest_viewport(runtime, *t);
  if (!v) return false;
  const ViewportScroll* s = scroll_of(runtime, *v);
  if (!s || !s->pinned_to_end) return true;
  return scrolled_top(runtime, *t) - scrolled_top(runtime, *v) <= r.distance + 0.5f;
}

}  // namespace oskel
