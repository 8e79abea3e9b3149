/*
 * Sizes an icon, fetches its coverage from the glyph atlas and returns one tinted quad for it. The
 * drawn side is settled first, because the raster size, the centring and the choice between exact
 * and filtered sampling all follow from it. No instance comes back when the side is about zero or
 * the atlas gives no entry, so callers must test the result.
 */
#include "paint/icon_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-runtime/paint_color.h"
#include "oskel-text/icon.h"

namespace oskel {
namespace {

constexpr float kSnapEpsilon = 1.0f / 512;
constexpr uint32_t kAtlasPageRows = 2048;

bool near_integer(float v) {
  return std::abs(v - std::round(v)) <= kSnapEpsilon;
}

float raster_scale(const IconPaint& p) {
  return content_raster_scale(p.scale, p.scale_mode, p.unit_scale, p.quantised);
}

// At scale 1.5 a side of 36 gives 36 in exact mode, where r is 1.5 too, but 24 with unit_scale,
// where r is 1.
uint32_t raster_size(float side, float box_side, const IconPaint& p) {
  const float r = raster_scale(p);
  // Rounded modes rasterise the resting size at r; the others the drawn side.
  const float size = p.scale_mode == IconRasterScale::exact || p.unit_scale
                         ? std::round(side / std::max(p.scale / std::max(r, 0.0001f), 0.0001f))
                         : std::round(r * box_side / std::max(p.scale, 0.0001f));
  // Written as a negation so that a NaN size also ends up as 1.
  if (!(size >= 1)) return 1;
  return size >= float(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                             : static_cast<uint32_t>(size);
}

}  // namespace

float content_raster_scale(float scale, IconRasterScale mode, bool unit_scale, bool* quantised) {
  if (unit_scale || mode == IconRasterScale::fixed) return 1.0f;
  float r = scale;
  if (mode == IconRasterScale::quarter_octaves) {
    // A scale of 1.3 is 1.51 quarter octaves, which rounds to 2 and gives 1.414.
    r = std::exp2(std::round(4 * std::log2(std::max(scale, 0.0001f))) / 4);
    if (quantised) *quantised = true;
  }
  return r > 4 || r < 0.0625f ? 1.0f : r;
}

std::optional<Instance> icon_instance(TextSystem& ts, const Icon& icon, const IconPaint& p) {
  const float box_w = p.box.z - p.box.x, box_h = p.box.w - p.box.y;
  const float c = std::min(p.content.z - p.content.x, p.content.w - p.content.y);
  // Near unit scale a whole-pixel icon keeps its whole-pixel box side.
  const float box_side = std::min(box_w, box_h);
  // The weight is 1 at scale 1, one half at 1/64 away and 0 from 1/32 on, so the side slides from
  // box to content without a jump.
  const float weight = !p.unit_scale && near_integer(box_side / std::max(p.scale, 0.0001f))
                           ? std::clamp(1 - 32 * std::abs(p.scale - 1), 0.0f, 1.0f)
                           : 0.0f;
  const float side = c + (box_side - c) * weight;
  if (!(side > 0.0001f)) return std::nullopt;
  const uint32_t size = raster_size(side, box_side, p);
  const float x = (p.box.x + p.box.z - side) / 2;
  const float y = (p.box.y + p.box.w - side) / 2;

  const std::optional<IconEntry> entry = icon_atlas_entry(ts, icon, size, 0);
  if (!entry) return std::nullopt;
  const float a = entry->width;
  // texel_y runs on across pages: 2100 is row 52 of page 1.
  const uint32_t page = static_cast<uint32_t>(std::floor(entry->texel_y)) / kAtlasPageRows;
  const float row = entry->texel_y - float(page * kAtlasPageRows);
  const Vec4 fill = premultiplied_fill(p.color, p.encode_srgb, p.opacity);

  Instance record;
  if (p.turn == 0 && near_integer(x) && near_integer(y) && std::abs(side - a) < kSnapEpsilon) {
    record = Instance::glyph({std::round(x), std::round(y), a, a}, fill, page, entry->texel_x, row);
  } else {
    // One atlas texel in drawn pixels. A 24 texel icon drawn at 30 has m = 1.25, so the quad grows
    // to 32.5 pixels over 26 texels and the icon itself keeps its size.
    const float m = side / a;
    record = Instance::glyph({x - m, y - m, side + 2 * m, side + 2 * m}, fill, page,
                             entry->texel_x - 1, row - 1, 1, p.turn);
    record.uv.z = a + 2;
    record.uv.w = a + 2;
    if (p.atlas_samples && a + 2 > 0)
      p.atlas_samples->push_back({entry->texel_x - 1, row - 1, float(page)});
  }
  record.clip = p.clip.clip;
  record.fade = p.clip.words();
  return record;
}

}  // namespace oskel
