#pragma once
// Clips with rounded corners in the paint build. A record can carry one
// rounded clip (its clip rectangle and corner radii), so a clip that meets
// another rounded clip it does not lie inside first keeps the outer one in a
// layer that clips the whole subtree; inside it the new clip starts over.

#include <cstdint>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/text_paint.h"

namespace oskel {

// The clip a node's records take from its paint state: with a rounded clip
// in force whose rectangle is the clip, its corners ride along.
ClipInput clip_of(const NodePaintState& state);

// Whether rectangle `inner` (left, top, right, bottom) lies inside the
// rounded clip `outer`, corners included.
bool inside_rounded(const Vec4& inner, const RoundedClip& outer);

// A node that clips its subtree to `rect` (left, top, right, bottom) with
// corner `radii`: narrows `state` for its children. When the clip in force
// is rounded, or the node's is, and the node's does not lie inside it, the
// clip in force is kept in a layer scope opened for `node` (only when
// `emit`; an elided subtree draws nothing) and the children start from the
// node's clip alone.
void enter_node_clip(PaintList& list, std::vector<LayerScopeEntry>& scopes, uint32_t node,
                     const Vec4& rect, const Vec4& radii, bool emit, NodePaintState& state);

}  // namespace oskel
