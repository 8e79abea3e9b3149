/*
 * Adds closed ovals and rectangles to a path as move, line and curve commands, and checks that a
 * path can be drawn at all.
 */
#include "kiv-draw/path.h"

#include <cmath>

namespace kiv::draw {

void Path::add_oval(Rect r) {
  // Four cubic quarter arcs, as rasterisers build ovals.
  constexpr float kArc = 0.5522847498f;
  const float rx = r.w / 2, ry = r.h / 2, cx = r.x + rx, cy = r.y + ry;
  const float ox = rx * kArc, oy = ry * kArc;
  // Starts at the rightmost point and returns to it, each arc beginning where the last one ended.
  move_to({cx + rx, cy});
  cubic_to({cx + rx, cy + oy}, {cx + ox, cy + ry}, {cx, cy + ry});
  cubic_to({cx - ox, cy + ry}, {cx - rx, cy + oy}, {cx - rx, cy});
  cubic_to({cx - rx, cy - oy}, {cx - ox, cy - ry}, {cx, cy - ry});
  cubic_to({cx + ox, cy - ry}, {cx + rx, cy - oy}, {cx + rx, cy});
  close();
}

void Path::add_rect(Rect r) {
  move_to({r.x, r.y});
  line_to({r.x + r.w, r.y});
  line_to({r.x + r.w, r.y + r.h});
  line_to({r.x, r.y + r.h});
  close();
}

// Rejects a path with fewer than two commands or with any NaN or infinite point.
bool Path::drawable() const {
  if (commands.size() < 2) return false;
  for (const PathCommand& c : commands) {
    // Number of points the verb uses; the unused slots are not inspected.
    const int n = c.verb == PathVerb::close       ? 0
                  : c.verb == PathVerb::quadratic ? 2
                  : c.verb == PathVerb::cubic     ? 3
                                                  : 1;
    for (int i = 0; i < n; ++i) {
      if (!std::isfinite(c.p[i].x) || !std::isfinite(c.p[i].y)) return false;
    }
  }
  return true;
}

}  // namespace kiv::draw
