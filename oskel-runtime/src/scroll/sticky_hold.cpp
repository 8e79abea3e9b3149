/*
 * Holds elements at a recorded vertical place by moving the offset of the viewport around them
 * while the layout changes. correct_sticky_entries compares the painted rectangles with the
 * entries, adjusts offsets and drops entries that ran into an end. An entry tied to a fold is left
 * to the fold until release_fold_anchors lets both go, and drop_settled_sticky_entries removes
 * entries once their viewport has no active motion. Entries name nodes by path, so they are looked
 * up in the tree again on each correction.
 */
#include "scroll/sticky_hold.h"

#include <algorithm>
#include <cmath>

#include "motion/row_motion.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/scroll_motion.h"
#include "scroll/scroll_anchoring.h"

namespace oskel {
namespace {

// Drift below this, in offset units, is left alone.
constexpr float kHoldSlack = 1.0f / 64.0f;
constexpr float kMinContainerScale = 1e-4f;
// A fold closer than this to its end no longer needs its content held.
constexpr float kFoldReleased = 0.5f;

// The node at `path` that is not leaving, if any.
std::optional<uint32_t> live_node_at(const WindowRuntimeCore& runtime, std::string_view path) {
  // The path leads to an id and the id to an index; the node found must still carry the path, or
  // the lookup counts as failed.
  const auto id = runtime.tree.path_ids.find(path);
  if (id == runtime.tree.path_ids.end()) return std::nullopt;
  const auto index = runtime.tree.id_to_index.find(id->second);
  if (!index || *index >= runtime.tree.nodes.size() || runtime.tree.nodes[*index].path != path ||
      is_in_exiting_subtree(runtime, *index)) {
    return std::nullopt;
  }
  return index;
}

std::optional<uint32_t> vertical_viewport_above(const NodeList& nodes, uint32_t index) {
  for (auto at = nodes[index].parent; at && *at < nodes.size(); at = nodes[*at].parent) {
    if (is_vertical_viewport(nodes[*at])) return at;
  }
  return std::nullopt;
}

bool fold_holds(const WindowRuntimeCore& runtime, const StickyEntry& entry) {
  return std::any_of(runtime.scroll.fold_anchors.begin(), runtime.scroll.fold_anchors.end(),
                     [&](const auto& anchor) { return anchor.second.entry == entry; });
}

}  // namespace

void release_fold_anchors(WindowRuntimeCore& runtime) {
  auto& anchors = runtime.scroll.fold_anchors;
  if (anchors.empty()) return;
  const auto& rows = runtime.moves.row_motion.rows;
  std::vector<StickyEntry> released;
  // An anchor whose row is gone is erased without releasing its sticky entry, which the correction
  // then handles like any other.
  std::erase_if(anchors, [&](const auto& anchor) {
    const auto row = rows.find(anchor.first);
    if (row == rows.end()) return true;
    // A fold that ended at once lets go too: what it covered is gone, and
    // holding it would pull the viewport back by the fold.
    const GrowthFollower& t = row->second.track;
    // The difference is signed, so only a row still at least half a point above its goal keeps its
    // anchor; one growing towards its goal lets go while it moves.
    if (row_motion_moving(row->second) && !(t.value - t.goal < kFoldReleased)) return false;
    released.push_back(anchor.second.entry);
    return true;
  });
  if (released.empty()) return;
  runtime.scroll.sticky.keep_if([&](const StickyEntry& e) {
    return std::none_of(released.begin(), released.end(), [&](const StickyEntry& r) {
      // A keyed entry is matched by key alone, one without a key by node and viewport.
      return r.key ? e.key == r.key : e.node == r.node && e.viewport == r.viewport;
    });
  });
}

bool correct_sticky_entries(WindowRuntimeCore& runtime) {
  StickyEntries& sticky = runtime.scroll.sticky;
  if (sticky.empty()) return false;
  const NodeList& nodes = runtime.tree.nodes;
  const PaintFrame& paint = runtime.paint;
  // Rectangles and states are read by node index, so a frame painted for a list of another length
  // cannot be used.
  if (paint.rects.size() != nodes.size() || paint.states.size() != nodes.size()) return false;
  const float device = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  bool changed = false;
  // Entries skipped by a continue below keep their 1 and survive.
  std::vector<uint8_t> stuck(sticky.entries().size(), 1);
  for (size_t k = 0; k < sticky.entries().size(); ++k) {
    const StickyEntry& entry = sticky.entries()[k];
    // A fold that covers the element keeps it itself until it lets go.
    if (fold_holds(runtime, entry)) continue;
    const auto node = live_node_at(runtime, entry.node);
    if (!node) continue;
    const auto viewport = vertical_viewport_above(nodes, *node);
    if (!viewport || nodes[*viewport].path != entry.viewport) continue;
    const float scale = device * paint.states[*viewport].zoom.scale;
    if (!(scale > kMinContainerScale)) continue;
    // entry.ratio serves as a distance in pixels between the two tops. Tops at 260 and 100 with
    // 100 recorded, at scale 2, give (160 - 100) / 2 = 30: the element sits too low and the
    // viewport must scroll 30 further.
    const float d = (paint.rects[*node].y - paint.rects[*viewport].y - entry.ratio) / scale;
    if (!(std::fabs(d) >= kHoldSlack) || runtime.scroll.viewports.empty()) continue;
    const auto found = runtime.scroll.viewports.find(nodes[*viewport].node_id);
    if (found == runtime.scroll.viewports.end()) continue;
    ViewportScroll& s = found->second;
    const double wanted = s.y + d;
    // From offset 390 a d of 30 wants 420; with a maximum of 400 it stops 20 short, and the entry
    // is dropped below.
    const double moved = std::clamp(wanted, 0.0, std::max(s.y_max, 0.0));
    // Held only where the offset could go: an entry that ran into an end
    // no longer sits where it holds its element.
    stuck[k] = std::fabs(moved - wanted) < kHoldSlack;
    // Comes after the mark above, so an entry already against an end is dropped even though its
    // offset stays the same.
    if (std::fabs(moved - s.y) < 1e-5) continue;
    s.y = moved;
    s.stop_y();
    const bool pins = nodes[*viewport].rare_or_empty().scroll_mode == ScrollMode::pinned;
    // A correction upwards unpins the viewport, even from within half a point of its end.
    s.pinned_to_end = d >= 0 && pins && moved >= s.y_max - 0.5;
    s.offset_changed = true;
    changed = true;
  }
  // Entries are removed only after the loop, which refers to them by index and by reference.
  if (std::find(stuck.begin(), stuck.end(), 0) != stuck.end()) {
    std::vector<StickyEntry> kept;
    for (size_t k = 0; k < stuck.size(); ++k) {
      if (stuck[k]) kept.push_back(sticky.entries()[k]);
    }
    sticky.clear();
    for (StickyEntry& e : kept) sticky.add(std::move(e));
  }
  return changed;
}

void drop_settled_sticky_entries(WindowRuntimeCore& runtime) {
  if (runtime.scroll.sticky.empty()) return;
  runtime.scroll.sticky.keep_if(
      [&](const StickyEntry& e) { return scope_has_active_motion(runtime, e.viewport); });
}

}  // namespace oskel
