#pragma once
// Curve geometry the glyph and icon outlines share: flattening curves into
// line segments, drawing a contour backwards, and cutting a cubic into
// pieces monotonic along one axis. Pixel units, 64-bit floats throughout.

#include <array>
#include <cstdint>
#include <vector>

#include "oskel-text/glyph_outline.h"

namespace oskel {

// Appends only line commands, the last ending exactly on the end point.
// p0 is the current point and is not appended. Pieces split at t = ½ until
// flat (second differences within 0.8 px, 0.8/3 px for cubics) or below
// depth 22.
void flatten_quadratic(PathPoint p0, PathPoint p1, PathPoint p2, std::uint32_t depth, Outline& out);
void flatten_cubic(PathPoint p0, PathPoint p1, PathPoint p2, PathPoint p3, std::uint32_t depth,
                   Outline& out);

// A buffered segment of the contour being built: where it starts and the
// line, quadratic or cubic command that ends it.
struct PendingSegment {
  PathPoint start;
  PathCommand segment;
};

// Appends the pending contour drawn backwards from `current`, closed, and
// empties `pending`; nothing at all when nothing is pending.
void reverse_contour(std::vector<PendingSegment>& pending, Outline& out, PathPoint current);

struct CubicCurve {
  std::array<PathPoint, 4> p{};
  bool operator==(const CubicCurve&) const = default;
};

enum class Axis : uint8_t { x = 0, y = 1 };

// Pieces in curve order, cut where the coordinate on `axis` turns; the
// curve itself when it has no interior extremum.
std::vector<CubicCurve> split_monotonic(const CubicCurve& curve, Axis axis);

}  // namespace oskel
