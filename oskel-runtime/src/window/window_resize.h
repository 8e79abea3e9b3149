#pragma once
// What the window does when the OS window reports a new inner size or scale
// factor: store them and lay out again, and for a window that follows its
// content's height, tell its own resize from someone else's.

#include <utility>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Stores the size (points) and scale; true when the window must lay out
// again. A content-sized window with unchanged width and scale only stores
// the height. The text scale is the scale, at least 1.
bool window_resized(WindowRuntimeCore& runtime, float width, float height, float scale);

// A content-sized window whose reported height (points) differs by more
// than half a point from the height it asked for was resized by someone
// else: it forgets that height and lays out again, so that its next commit
// asks afresh.
void forget_fit_height_unless_asked(WindowRuntimeCore& runtime, float height);

// The height (points) a window that fits its content takes for its laid-out
// tree, on whole device pixels and at least 1, with the scale it is for;
// the window's stored height while the tree has no root.
std::pair<float, float> window_content_height(const WindowRuntimeCore& runtime);

// The host's entry: a content-sized window whose reported height differs
// by more than half a point from the height it asked for forgets that
// height and lays out again.
void host_window_resized(WindowRuntimeCore& runtime, float width, float height, float scale);

}  // namespace oskel
