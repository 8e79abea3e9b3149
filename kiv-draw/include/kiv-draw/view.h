#pragma once
// The view over the drawing: applying a requested pan and zoom (kept fitted
// around an annotated image), recentring after the window or the image
// changed, and the zoom steps.

#include "kiv-draw/doc.h"

namespace kiv::draw {

inline constexpr float kZoomInFactor = 1.15f;
inline constexpr float kZoomOutFactor = 0.86956525f;

void draw_fit_view(DrawDoc& doc, Vec2 pan, float zoom);
void draw_recenter_view(DrawDoc& doc);
// Zoom about the view centre, kept within 0.25 to 4.
void zoom_by(DrawDoc& doc, float factor);
void zoom_reset(DrawDoc& doc);
void zoom_to_drawing(DrawDoc& doc);
// The window reports the canvas size in view pixels; a new size recentres.
void set_view_size(DrawDoc& doc, float width, float height);

}  // namespace kiv::draw
