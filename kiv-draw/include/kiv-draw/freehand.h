#pragma once
// Freehand stroke outlines: smoothing, widths from pressure or speed, tapered
// ends, the two sides with round caps, and the smooth closed path a pen
// stroke is filled with.

#include <vector>

#include "kiv-draw/doc.h"
#include "kiv-draw/path.h"

namespace kiv::draw {

// The outline polygon of a stroke of two or more points for pen width `width`.
std::vector<Vec2> freehand_outline(const std::vector<StrokePoint>& points, float width);
// The 12-point outline of a one-point stroke.
std::vector<Vec2> dot_polygon(Vec2 centre, float radius);
void append_round_cap(std::vector<Vec2>& polygon, Vec2 centre, Vec2 from, Vec2 to);
// Quadratics through the midpoints of the polygon's edges, closed.
Path smooth_closed_path(const std::vector<Vec2>& points);
// Scales the widths near one end: half at `start`, rising linearly along the
// path to the full width at distance `taper_length`. A forward walk stops
// below `end_count`, a backward one at index 0.
void stroke_taper(const std::vector<Vec2>& points, std::vector<float>& widths, float taper_length,
                  std::size_t end_count, std::size_t start, bool forward);

}  // namespace kiv::draw
