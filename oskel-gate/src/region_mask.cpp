/*
 * Builds for one frame a grid of bit flags that says which cells moved, are busy, or may flash,
 * snap or change twice. region_mask takes the grid's size from the first raster, compares each
 * node's samples around frame `t` and stamps visible rectangles through RegionMask::mark. Bits are
 * combined with OR, so overlapping nodes add up and their order does not matter. Without a first
 * raster the grid is empty and marking changes nothing.
 */
#include "oskel-gate/region_mask.h"

#include <algorithm>
#include <cmath>

#include "check_context.h"
#include "oskel-gate/frame_raster.h"

namespace oskel {

// Cells are 12 units wide. The rectangle {10, 10, 100, 40} grown by 12 spans x from -2 to 122,
// which gives columns 0 to 10, and y up to 62, which gives rows 0 to 5.
void RegionMask::mark(const Rect4& r, float grow, std::uint8_t bit) {
  if (!(r[2] > 0 || r[3] > 0)) return;
  // Negative values and NaN become 0 and huge ones are capped before the cast, since converting a
  // double outside the integer's range is undefined.
  auto cell = [](double v) -> std::uint64_t {
    if (!(v > 0)) return 0;
    return v >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(v);
  };
  const double x0 = (r[0] - grow) / 12.0, y0 = (r[1] - grow) / 12.0;
  const double x1 = (r[0] + r[2] + grow) / 12.0, y1 = (r[1] + r[3] + grow) / 12.0;
  const std::uint64_t c1 = std::min(cell(std::ceil(x1)), width);
  const std::uint64_t r1 = std::min(cell(std::ceil(y1)), height);
  for (std::uint64_t row = cell(std::floor(y0)); row < r1; ++row)
    for (std::uint64_t col = cell(std::floor(x0)); col < c1; ++col) cells[row * width + col] |= bit;
}

namespace {

float motion_between(const GateSample* a, const GateSample* b) {
  if (!a || !b) return 0;
  // Scale counts a hundredfold: a change of 0.01 weighs as much as an edge moving by 1.
  float m = 100 * std::fabs(a->scale - b->scale);
  for (int k = 0; k < 4; ++k) {
    m = std::max(m, std::fabs(a->rect[k] - b->rect[k]));
    m = std::max(m, std::fabs(a->visible_rect[k] - b->visible_rect[k]));
  }
  return m;
}

float paint_extent(const GatePaint* p) {
  return p ? std::max(0.0f, 3 * p->blur + p->shadow_blur) : 0.0f;
}

}  // namespace

RegionMask region_mask(const GateRecording& rec, const std::unordered_set<std::uint64_t>& looping,
                       std::uint64_t t) {
  const FrameRaster* grid = rec.rasters.empty() ? nullptr : rec.rasters.front().get();
  const std::uint64_t width = grid ? grid->width : 0, height = grid ? grid->height : 0;
  RegionMask mask{width, height, std::vector<std::uint8_t>(width * height, 0)};
  for (std::uint64_t n = 0; n < rec.nodes.size(); ++n) {
    const GateNode& node = rec.nodes[n];
    const GateSample* p2 = t >= 2 ? sample_at(node, t - 2) : nullptr;
    const GateSample* p = t >= 1 ? sample_at(node, t - 1) : nullptr;
    const GateSample* c = sample_at(node, t);
    const GateSample* nx = sample_at(node, t + 1);
    const float m0 = motion_between(p2, p), m1 = motion_between(p, c), m2 = motion_between(c, nx);
    const float e = std::max(paint_extent(t >= 1 ? paint_at(node, t - 1) : nullptr),
                             paint_extent(paint_at(node, t)));
    auto mark_each = [&](std::initializer_list<const GateSample*> samples, float grow,
                         std::uint8_t bit) {
      for (const GateSample* s : samples)
        if (s) mask.mark(s->visible_rect, grow, bit);
    };
    if ((p != nullptr) != (c != nullptr) ||
        (p && c &&
         (m1 > 0.01f || std::fabs(p->opacity - c->opacity) > 0.001f || paint_changed(node, t))))
      mark_each({p, c}, e, mask_bit::moved);
    // The moved bit is set before this test, so a node too faint to be seen still marks its change
    // but gets none of the bits below.
    const bool p_seen = p && p->opacity > 0.02f, c_seen = c && c->opacity > 0.02f;
    if (!p_seen && !c_seen) continue;
    bool busy = (p_seen && (p->flags & sample_flag::motion_mask)) ||
                (c_seen && (c->flags & sample_flag::motion_mask));
    // A step counts as part of ongoing motion when a neighbouring step is also over 0.25 and this
    // one is not far larger. With neighbours of 4 and 5 the limit is 3 * 5 + 2 = 17, so a step of
    // 18 is a jump rather than busy motion.
    busy |= m1 > 0.25f && std::max(m0, m2) > 0.25f && m1 <= 3 * std::max(m0, m2) + 2;
    auto near = [&](const std::vector<GateTextChange>& changes) {
      return std::any_of(changes.begin(), changes.end(), [&](const GateTextChange& ch) {
        // Adding 1 to the change's frame, instead of taking 1 from `t`, keeps the unsigned
        // comparison right at frame 0.
        return ch.frame + 1 >= t && ch.frame <= t + 1;
      });
    };
    busy |= near(node.texts) || near(node.labels) || looping.contains(n);
    if (busy) mark_each({p, c, nx}, e + 12, mask_bit::busy);
    std::uint16_t intent = 0;
    for (const std::uint64_t f : {t == 0 ? 0 : t - 1, t})
      if (const GatePaint* paint = paint_at(node, f)) intent |= paint->intent;
    if (intent & 0x40) mark_each({p, c, nx}, e + 12, mask_bit::flash_allowed);
    if (intent & 0x30) mark_each({p, c, nx}, e + 12, mask_bit::snap_allowed);
    if (intent & 0x10) mark_each({p, c, nx}, e + 12, mask_bit::twice_allowed);
  }
  for (const std::uint64_t f : {t == 0 ? UINT64_MAX : t - 1, t})
    if (f < rec.masked_rects.size() && rec.masked_rects[f].present)
      mask.mark(rec.masked_rects[f].rect, 12, mask_bit::busy);
  return mask;
}

}  // namespace oskel
