#pragma once
// The paint build: walks a window's retained nodes in paint order and writes
// its PaintList: per node its box (background with border ring) and its
// content (text glyphs and paragraph decorations), its focus ring, and its
// hit region for pointer routing, with layer scopes where a subtree must be
// composed before its opacity or blur applies. Device pixels.
//
// A static subtree that asks for a cache layer is painted into a layer the
// renderer keeps; while its picture holds, the walk still places its nodes
// and makes their hit and link regions but emits none of their records.

#include <array>
#include <optional>

#include "oskel-render/instance.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Rewrites runtime.paint.list from the node tree and the motion scene.
// Returns true when the window needs another frame (a snapped node still
// settles onto its pixels).
bool build_paint(WindowRuntimeCore& runtime);

// The colour the window's frame pass clears to: transparent for a
// transparent window, opaque black without a root node, else the root's
// fill (animated) at full alpha; sRGB-encoded when the target expects it.
std::array<float, 4> window_clear_color(const WindowRuntimeCore& runtime);

}  // namespace oskel
