#pragma once
// Clip rectangles (left, top, right, bottom) as the paint list and the
// renderer narrow them: what two clips leave visible together.

#include <algorithm>

#include "oskel-render/instance.h"

namespace oskel {

// The part of the window both clips let through; empty (left ≥ right or
// top ≥ bottom) when they do not overlap.
inline Vec4 clip_overlap(const Vec4& a, const Vec4& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

}  // namespace oskel
