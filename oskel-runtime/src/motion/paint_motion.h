#pragma once
// Where and how a node is drawn this frame according to its motion scene:
// the animated frame (moves, flights, presence offsets and scale), the
// opacity that includes its enter or exit fade, and its blur. The paint
// build draws the scene's node, not the layout's: a node that moves, enters
// or leaves is seen doing so.

#include <array>
#include <optional>

#include "oskel-motion/scene.h"
#include "oskel-render/instance.h"
#include "oskel-runtime/paint_zoom.h"
#include "oskel-runtime/pixel_snap.h"

namespace oskel {

struct WindowRuntimeCore;

// Whether anything can still move elements under a still pointer: a flight,
// a busy stack, a growing row, a scrolling viewport, or a running frame,
// offset or travel track. Opacity, colour and scale tracks do not move hit
// areas.
bool motion_moves_geometry(const WindowRuntimeCore& runtime);

struct PaintMotion {
  Vec4 rect;                      // device pixels, x, y, width, height, not yet snapped
  Vec4 layout;                    // the layout's rectangle in device pixels
  std::array<float, 4> radius{};  // points
  PaintZoom zoom;                 // for the node's descendants (and its own content)
  float opacity = 1;              // its own, with the presence fade
  float blur = 0;                 // points, with the presence blur
  float rotation = 0;             // radians about `pivot`
  std::array<float, 2> pivot{};   // device pixels
  int32_t phase = kShown;
};

// Composes the scene, so that the build sees every node where the last
// commit, the scene step and the scroll listeners' live values put it.
void scene_refresh(MotionWorld& world);

// The node's look, or nothing when the scene does not show it (no scene
// node, no frame yet, or an exit that hides it). `window_rect` is the
// layout's (x0, y0, x1, y1) in points; `parent` the zoom it inherits;
// `element_scale` the element's own scale, on top of the scene's.
std::optional<PaintMotion> node_paint_motion(const MotionWorld& world, NodeId id,
                                             const std::array<float, 4>& window_rect, float scale,
                                             const PaintZoom& parent, float element_scale = 1.0f);

// Snaps a node's rectangle to device pixels: a node away from its layout
// place (or that just came to rest) is tracked so that it is snapped less
// the further it is and settles onto its pixels over a tenth of a second.
// `offset` is the translation the node moves with (its enclosing scroll
// viewports'): it is snapped relative to that, so a subtree scrolled by a
// fraction of a pixel keeps its own pixel alignment.
SnapEdges snap_paint_rect(PixelSnapState& state, NodeId id, const PaintMotion& motion,
                          bool immediate, const SnapRecord* parent, SnapRecord* out,
                          std::array<float, 2> offset = {0, 0});

}  // namespace oskel
