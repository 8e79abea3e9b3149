#pragma once
// Selection highlight quads that merge: the pieces of one visual line (runs
// of other styles, a pill in between) become one rounded rectangle instead
// of a row of small ones, so a long selection stays a few quads.

#include <array>
#include <cstdint>

#include "oskel-render/instance.h"
#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/text_paint.h"

namespace oskel {

// Appends the highlight `piece` (x, y, w, h, device pixels) or grows an
// earlier quad of the same fill, clip and radius `radius` within the last
// 256 records that lies on the same line at most `gap` before it.
void append_highlight_quad(PaintList& list, const Vec4& piece, const Vec4& fill, float radius,
                           float gap, const ClipInput& clip);

// The highlight of the layout's bytes [start, end) at `origin` (device
// pixels), at device scale `scale`: corners of 2 and a merge gap of 40
// points.
void paint_highlight_range(PaintList& list, const Layout& layout, uint32_t start, uint32_t end,
                           std::array<float, 2> origin, const Vec4& fill, float scale,
                           const ClipInput& clip);

}  // namespace oskel
