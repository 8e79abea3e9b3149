#pragma once
// Freehand stroke outlines: smoothing, widths from pressure or speed, tapered
// ends, the two sides with round caps, and the smooth closed path a pen
// stroke is filled with.

#include <vector>

#include "kiv-draw/doc.h"
#include "kiv-draw/path.h"

namespace kiv::draw {

// The outline polygon of a stroke of two or more points for pen width `width`.
std::vector<Vec2> freehand_outline(const std::vector<PenPoint>& points, float width);
// The 12-point outline of a one-point stroke.
std::vector<Vec2> dot_polygon(Vec2 centre, float radius);
void append_round_cap(std::vector<Vec2>& polygon, Vec2 centre, Vec2 from, Vec2 to);
// Quadratics through the midpoints of the polygon's edges, closed.
Path smooth_closed_path(const std::vector<Vec2>& points);
// Scales the radii near one end: half at `start`, rising linearly along the
// path to the full radius at distance `taper_length`.
void taper_radii(const std::vector<Vec2>& points, float taper_length, std::vector<float>& radii,
                 std::size_t start, bool forward);

}  // namespace kiv::draw
