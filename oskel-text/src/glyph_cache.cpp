/*
 * Turns one glyph at a position into at most one quad, drawn from the mask atlas or from a colour
 * image. emit_glyph tries the mask cache, then the colour cache, then the font's colour tables,
 * and last rasterizes the outline into the atlas. Each result is stored under a key of the inputs
 * that shape it, and glyphs with no ink are remembered as blank. Caches and rendering switches
 * live in the shared TextSystem, so a changed switch leads to new keys rather than stale masks.
 */
#include "oskel-text/glyph_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "oskel-text/font_collection.h"
#include "oskel-text/text_system.h"

namespace oskel {

namespace {

uint64_t add_saturating(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// E: stem darkening grows brighter text (higher luminance level) more.
double embolden_amount(const TextSystem& ts, float px, uint16_t style_index) {
  // The amount grows with size up to a cap of 0.3. At 10 px, level 0 gives 0.058 and level 4 gives
  // 10 * 0.0158 = 0.158; level 4 reaches the cap at about 19 px.
  if (!ts.stem_darkening) return 0;
  const auto& levels = ts.luminance_levels;
  if (levels.empty()) return std::min(double(px) * 0.0058, 0.3);
  // A style index past the end falls back to the first level, and levels above 4 count as 4.
  const uint8_t raw = style_index < levels.size() ? levels[style_index] : levels[0];
  const double level = std::min<uint8_t>(raw, 4);
  return std::min(double(px) * (0.0058 + 0.01 * level / 4), 0.3);
}

// coords must be the ones font.variation_hash was made from, as only the hash is in the key. The
// returned reference points into the cache, so use it before another call, which may clear the
// map.
const HintMetrics& hint_metrics_for(TextSystem& ts, const GlyphFont& font,
                                    std::span<const int16_t> coords) {
  const FontInstanceKey key{font.blob_id, font.font_index, font.variation_hash};
  auto it = ts.hint_metrics.find(key);
  if (it != ts.hint_metrics.end()) return it->second;
  if (ts.hint_metrics.size() >= kHintMetricsLimit) ts.hint_metrics.clear();
  const HintMetrics m = ts.glyph_scaler.hint_metrics({font.data, font.font_index, coords});
  return ts.hint_metrics.emplace(key, m).first->second;
}

void append_mask_quad(const AtlasPlacement& p, const SubpixelPosition& at, uint32_t tag,
                      uint16_t style_index, std::vector<GlyphQuad>& quads) {
  // Pages are addressed as one tall column, so a block at y = 5 on page 2 gets 2 * kAtlasSide + 5.
  // The zero in the image field sets mask quads apart from colour quads, whose image numbers start
  // at 1.
  quads.push_back(
      {float(at.gx + p.left),
       float(at.gy - p.top),
       {float(p.x), float(uint32_t(p.page) * kAtlasSide + p.y), float(p.width), float(p.height)},
       tag,
       0,
       style_index});
}

// Colour glyphs snap to whole pixels before the paint offset is added, and the rectangle carries
// just the size.
void append_color_quad(const ColorGlyphEntry& e, std::array<float, 2> pos,
                       std::array<float, 2> offset, uint32_t tag, uint16_t style_index,
                       std::vector<GlyphQuad>& quads) {
  quads.push_back({std::round(pos[0]) + float(e.left) + offset[0],
                   std::round(pos[1]) - float(e.top) + offset[1],
                   {float(e.width), float(e.height), 0, 0},
                   tag,
                   e.image,
                   style_index});
}

// Clears the fields that do not affect a colour image, so one entry serves all subpixel positions
// and darkening settings.
GlyphKey color_key(GlyphKey key) {
  key.sub_x = key.sub_y = 0;
  key.embolden_bits = 0;
  key.options = 0;
  key.slant = 0;
  return key;
}

}  // namespace

// Depends on order: {1, 2} gives 31 * 1 + 2 = 33. No coordinates and all-zero coordinates both
// give 0, so the default instance has one hash.
uint64_t variation_hash(std::span<const int16_t> coords) {
  uint64_t h = 0;
  for (int16_t c : coords) h = 31 * h + uint16_t(c);
  return h;
}

// The seed is random for each newly made hasher, so hash values must not be stored or compared
// between hashers.
FontInstanceKeyHash::FontInstanceKeyHash() {
  std::random_device device;
  seed = (uint64_t(device()) << 32) | device();
}

size_t FontInstanceKeyHash::operator()(const FontInstanceKey& k) const {
  return word_hash_step(word_hash_step(word_hash_step(seed, k.blob_id), k.font_index),
                        k.variation_hash);
}

// Small text gets more subpixel positions: 5 px gives 5, 10 px gives 3 + 1 = 4, and 40 px gives 1.
// The first test also catches NaN and avoids dividing by zero.
uint32_t subpixel_steps(float px) {
  if (!(px > 0)) return 5;
  return uint32_t(std::min(std::floor(33.333332f / px) + 1.0f, 5.0f));
}

uint8_t glyph_options(const TextSystem& ts) {
  return uint8_t((ts.stem_darkening ? 1 : 0) | (ts.flatten_curves ? 2 : 0) |
                 (ts.vertical_hinting ? 4 : 0));
}

GlyphDrawResult emit_glyph(TextSystem& ts, const GlyphFont& font, std::span<const int16_t> coords,
                           uint32_t glyph_id, float scale, std::array<float, 2> pos, uint32_t tag,
                           std::vector<GlyphQuad>& quads) {
  const float px = scale * font.size;
  GlyphDrawResult result;
  const std::optional<SubpixelPosition> placed_at =
      quantize_glyph_position(px, pos[0], pos[1], ts.paint_offset);
  if (!placed_at) return result;
  const SubpixelPosition& at = *placed_at;
  const double embolden = embolden_amount(ts, px, font.style_index);
  // The size enters by its exact bits, so even a tiny change in scale makes a separate entry.
  const GlyphKey key{
      font.blob_id,        font.font_index, glyph_id, std::bit_cast<uint32_t>(px),
      font.variation_hash, at.sub_x,        at.sub_y, std::bit_cast<uint32_t>(float(embolden)),
      glyph_options(ts),   font.slant};
  result.sub_x = at.sub_x;
  result.sub_y = at.sub_y;

  GlyphAtlas& atlas = ts.glyph_atlas;
  if (auto hit = atlas.glyph_map.find(key); hit != atlas.glyph_map.end()) {
    // An empty placement records a glyph already found to have no ink, which spares rasterizing it
    // again.
    if (!hit->second) {
      result.status = GlyphStatus::blank;
      return result;
    }
    const AtlasPlacement& p = *hit->second;
    // Marks the page as in use so that a later allocation in this frame does not recycle it under
    // the quad added below.
    atlas.mark_used(p.page, p.width, p.height);
    append_mask_quad(p, at, tag, font.style_index, quads);
    result.status = GlyphStatus::drawn;
    result.placement = p;
    return result;
  }

  ColorGlyphCache& colors = ts.color_glyphs;
  const GlyphKey ckey = color_key(key);
  if (auto hit = colors.entries.find(ckey); hit != colors.entries.end()) {
    hit->second.used = true;
    append_color_quad(hit->second, pos, ts.paint_offset, tag, font.style_index, quads);
    return result;
  }

  // Tested after both caches, so a glyph already cached can be drawn without the font's data.
  if (!font.data) return result;
  const auto bytes = font.data->bytes();
  if (!GlyphScaler::readable(bytes, font.font_index)) return result;
  const FontInstanceRef instance{font.data, font.font_index, coords};

  if (GlyphScaler::has_color_tables(bytes, font.font_index)) {
    auto image = ts.glyph_scaler.color_glyph(instance, glyph_id, px);
    // The byte count must match the dimensions; otherwise the glyph falls through to its outline.
    if (image && image->rgba.size() == size_t(image->width) * image->height * 4) {
      // The image number is taken before the push, so image n sits at index n - 1. The dimensions
      // are also copied before the image is moved away.
      const ColorGlyphEntry entry{uint32_t(colors.images.size() + 1),
                                  image->left,
                                  image->top,
                                  image->width,
                                  image->height,
                                  true};
      colors.bytes = add_saturating(colors.bytes, uint64_t(image->width) * image->height * 4);
      colors.images.push_back(std::make_shared<const GlyphImage>(std::move(*image)));
      colors.entries.emplace(ckey, entry);
      append_color_quad(entry, pos, ts.paint_offset, tag, font.style_index, quads);
      return result;
    }
  }

  Outline outline;
  // The floor of 1 keeps the scale from dividing by zero.
  const double upem = std::max(1u, ts.glyph_scaler.units_per_em(instance));
  bool drawable = ts.glyph_scaler.outline(instance, glyph_id, std::max(px, 0.0f) / upem, outline);
  Coverage coverage;
  if (drawable) {
    const OutlineSteps steps{px,
                             font.slant,
                             at.sub_x,
                             at.sub_y,
                             embolden,
                             ts.stem_darkening,
                             ts.vertical_hinting,
                             ts.flatten_curves};
    // Hint metrics are looked up only when these steps use hinting; otherwise prepare_outline gets
    // a null pointer.
    const HintMetrics* metrics =
        hinting_applies(steps) ? &hint_metrics_for(ts, font, coords) : nullptr;
    prepare_outline(outline, steps, metrics);
    ts.glyph_scaler.rasterize(outline, FillRule::non_zero, coverage);
    // Coverage that is all zero counts as blank, so it takes no room in the atlas.
    drawable =
        coverage.width >= 1 && coverage.height >= 1 &&
        std::any_of(coverage.bytes.begin(), coverage.bytes.end(), [](uint8_t b) { return b != 0; });
  }
  if (!drawable) {
    atlas.glyph_map.emplace(key, std::nullopt);
    result.status = GlyphStatus::blank;
    return result;
  }
  auto placed = atlas_allocate(atlas, coverage.width, coverage.height, coverage.bytes.data(),
                               coverage.left, coverage.top);
  // A full atlas is not recorded, so the glyph is tried again on the next call.
  if (!placed) return result;
  // Must follow atlas_allocate, which may recycle a page and erase entries from this same map.
  atlas.glyph_map.emplace(key, *placed);
  append_mask_quad(*placed, at, tag, font.style_index, quads);
  result.status = GlyphStatus::drawn;
  result.placement = *placed;
  return result;
}

}  // namespace oskel
