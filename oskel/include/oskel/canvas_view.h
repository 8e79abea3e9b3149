#pragma once
// The pan and zoom of a zoomable, pannable canvas, kept in the application
// state of the window that shows it and moved by the canvas input handlers.

#include <cstdint>

#include "oskel/geometry.h"

namespace oskel {

struct CanvasView {
  Point pan;  // a canvas point c is drawn at (c + pan) × zoom
  float zoom = 1;
  bool space_pan = false;      // the space bar holds the view in pan mode
  bool view_adjusted = false;  // the user zoomed or panned by pinch or scroll
  uint64_t view_change_count = 0;
};

}  // namespace oskel
