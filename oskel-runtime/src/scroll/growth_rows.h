#pragma once
// Growth rows: every frame the rows of the window's growth elements move
// their animated extents towards their measured sizes in fixed 1/240 s
// steps; scrolling reads the animated extents so the viewport follows rows
// as they grow. Also the lookups scroll motion and paint share: a
// viewport's growth child and the child that ends its content.

#include <cstdint>
#include <optional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Steps one follower by 1/240 s with a growth element's follow spring;
// `last_row` caps its speed as the stack's last row.
void scroll_follow_step(ScrollFollower& follower, const GrowthSpec& spec, bool last_row);

// After a commit: each growth element's rows, lead, gaps and base as laid
// out, a follower for every row (a row joining a stack that is not virtual
// grows in from 0), and
// new goals for rows whose size changed. With `at_size` every row shows at
// its size at once. `instant` is whether the commit asked for no motion:
// rows it schedules to collapse then go at once, and reveals after it do not
// animate. States and followers of elements and rows that left go.
void sync_growth_rows(WindowRuntimeCore& runtime, bool at_size, bool instant);

// Advances every row follower by `dt` seconds (plus what earlier calls left
// short of a whole step, at most one second); true while any row moves.
// Rows that land move unpinned viewports above them by what landed.
bool step_scroll_followers(WindowRuntimeCore& runtime, float dt);

// Steps the slides of `row` by `steps` steps of 1/240 s on the spring of
// `spec`; a re-anchored slide the row's extent moved against (from `before`
// to the follower's value) is scaled down instead. True while one remains.
bool step_row_slides(std::vector<FollowerOffset>& slides, NodeId row, float before,
                     const ScrollFollower& follower, const GrowthSpec& spec, uint32_t steps);

// The animated extent of a growth element: absent unless the node carries a
// GrowthSpec and has a growth state.
std::optional<double> stacked_rows_extent(const WindowRuntimeCore& runtime, uint32_t index);

// The vertical displacement of a row moving in a reorder of its virtual
// stack or growth element; 0 for any node that is not such a row.
float row_reorder_offset(const WindowRuntimeCore& runtime, const NodeList& nodes, uint32_t index);

// Whether the direct child `child` still shows: it has a scene node that is
// not leaving.
bool live_scene_child(const WindowRuntimeCore& runtime, uint32_t child);

// Calls f(child index) for each direct child of `index` that still shows,
// in node order.
template <class F>
void direct_children(const WindowRuntimeCore& runtime, uint32_t index, F&& f) {
  const NodeList& nodes = runtime.tree.nodes;
  for (size_t c = size_t{index} + 1; c < nodes.size(); ++c) {
    const auto parent = nodes[c].parent;
    if (!parent || *parent < index) break;
    if (*parent == index && !nodes[c].taken &&
        live_scene_child(runtime, static_cast<uint32_t>(c))) {
      f(static_cast<uint32_t>(c));
    }
  }
}

// The first direct child of a viewport that still shows and is a growth
// element.
std::optional<uint32_t> growth_child(const WindowRuntimeCore& runtime, uint32_t viewport);

// The child that ends a viewport's content: its growth child, else the
// showing direct child with the largest bottom (the later one on ties).
std::optional<uint32_t> end_child(const WindowRuntimeCore& runtime, uint32_t viewport);

// A child's extent for scrolling: the animated extent of a growth element,
// else its laid-out height.
double child_scroll_extent(const WindowRuntimeCore& runtime, uint32_t child);

// The nearest viewport from `index` (itself included) up its parent chain
// that scrolls vertically.
std::optional<uint32_t> enclosing_vertical_viewport(const NodeList& nodes, uint32_t index);

}  // namespace oskel
