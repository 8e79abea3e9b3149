/*
 * Turns a byte range of a layout into highlight quads and joins neighbours while appending them.
 * Each piece first looks back for a quad of its own colour to its left, then for one of another
 * colour that it starts inside, and is otherwise appended as it is. Only quads to the left are
 * joined, so pieces of a line should arrive from left to right.
 */
#include "paint/highlight_quads.h"

#include <algorithm>
#include <vector>

#include "oskel-text/decorations.h"

namespace oskel {
namespace {

constexpr size_t kLookBack = 256;

bool is_rounded(const Instance& r) {
  return r.kind() == InstanceKind::rounded_rect;
}

// Shared height of two boxes, negative when they are apart: y 0 to 20 and y 15 to 35 share 5.
float overlap(const Vec4& a, const Vec4& b) {
  return std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y);
}

// A visible rounded rectangle of another colour (a pill, a code span).
bool other_fill(const Instance& r, const Vec4& fill) {
  return is_rounded(r) && !(r.fill == fill) && r.fill.w > 0;
}

}  // namespace

void append_highlight_quad(PaintList& list, const Vec4& piece, const Vec4& fill, float radius,
                           float gap, const ClipInput& clip) {
  std::vector<Instance>& out = list.instances;
  const size_t first = out.size() > kLookBack ? out.size() - kLookBack : 0;
  const Vec4 radii{radius, radius, radius, radius};
  Vec4 n = piece;
  for (size_t i = out.size(); i-- > first;) {
    Instance& p = out[i];
    if (!is_rounded(p) || !(p.fill == fill) || !(p.clip == clip.clip) || !(p.radii == radii))
      continue;
    const float between = n.x - (p.rect.x + p.rect.z);
    // Allows an overlap of one pixel: with a gap of 80, a quad ending at 100 takes pieces that
    // start from 99 to 180.
    if (!(between >= -1 && between <= gap)) continue;
    // Tells lines apart: boxes 20 and 30 tall must share more than 12.
    if (!(overlap(p.rect, n) > 0.6f * std::min(p.rect.w, n.w))) continue;
    const float top = std::min(p.rect.y, n.y);
    const float bottom = std::max(p.rect.y + p.rect.w, n.y + n.w);
    // A later record of another colour counts wherever it lies, as its position is not compared.
    const bool covered = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, out.end(),
                                     [&](const Instance& r) { return other_fill(r, fill); });
    if (!covered) {
      p.rect.z = std::max(p.rect.x, n.x + n.z) - p.rect.x;
      p.rect.y = top;
      p.rect.w = bottom - top;
      return;
    }
    // Something of another colour lies on the earlier quad: bridge to it
    // rather than paint over it.
    const float left = std::min(p.rect.x + p.rect.z, n.x);
    // If the earlier quad ends at 100 and the piece spans 130 to 180, the bridge spans 100 to 180.
    n = {left, top, n.x + n.z - left, bottom - top};
    Instance bridge = Instance::rounded_rect(n, radii, fill);
    bridge.clip = clip.clip;
    bridge.fade = clip.words();
    out.push_back(bridge);
    return;
  }
  for (size_t i = out.size(); i-- > first;) {
    const Instance& q = out[i];
    if (!other_fill(q, fill)) continue;
    // The piece starts inside a box of another colour, such as a pill around the text, and grows
    // to that box's left edge and height. A piece at x 50, 30 wide, in a box starting at x 44
    // becomes 36 wide from 44. Boxes over 1.8 times the piece's height are passed over, so a large
    // panel does not stretch the highlight.
    if (q.rect.x < n.x && q.rect.x >= n.x - gap && q.rect.x + q.rect.z > n.x &&
        overlap(q.rect, n) > 0.6f * n.w && q.rect.w <= 1.8f * n.w) {
      const float right = n.x + n.z;
      const float top = std::min(q.rect.y, n.y);
      const float bottom = std::max(q.rect.y + q.rect.w, n.y + n.w);
      n = {q.rect.x, top, right - q.rect.x, bottom - top};
      break;
    }
  }
  Instance record = Instance::rounded_rect(n, radii, fill);
  record.clip = clip.clip;
  record.fade = clip.words();
  out.push_back(record);
}

void paint_highlight_range(PaintList& list, const Layout& layout, uint32_t start, uint32_t end,
                           std::array<float, 2> origin, const Vec4& fill, float scale,
                           const ClipInput& clip) {
  if (start >= end || !(fill.w > 0)) return;
  std::vector<RangeRect> pieces;
  layout_range_rects(layout, start, end, pieces);
  for (const RangeRect& piece : pieces) {
    if (!(piece.x1 > piece.x0) || !(piece.y1 > piece.y0)) continue;
    append_highlight_quad(
        list,
        {piece.x0 + origin[0], piece.y0 + origin[1], piece.x1 - piece.x0, piece.y1 - piece.y0},
        fill, 2 * scale, 40 * scale, clip);
  }
}

}  // namespace oskel
