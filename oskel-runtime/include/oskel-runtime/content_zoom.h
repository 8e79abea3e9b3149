#pragma once
// Content zoom: a window draws its whole content larger or smaller without
// changing what the view builds. The runtime lays the content out in
// content points (window points ÷ zoom) at a device scale of the host's
// scale × zoom, so text is shaped and rasterised at the zoomed size rather
// than stretched. Pointer positions arrive in window points and are divided
// by the zoom; layout reads a view makes report window points again, so a
// view's own arithmetic about its window's size keeps working at any zoom.

#include <array>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// A usable zoom: 1 for a value that is not finite or not above 0, else the
// value kept within [0.1, 8].
float sanitize_content_zoom(float zoom);

// The host's window size (points) and scale factor (at least 1); applies the
// zoom on top. True when anything the layout depends on changed.
bool apply_host_window_size(WindowRuntimeCore& runtime, float width, float height, float scale);

// Sets the zoom (sanitised); true when it changed, which asks for a new
// layout and view build at the new size and scale.
bool set_content_zoom(WindowRuntimeCore& runtime, float zoom);

// A position in window points as a position in content points.
std::array<float, 2> content_point(const WindowRuntimeCore& runtime, float x, float y);

}  // namespace oskel
