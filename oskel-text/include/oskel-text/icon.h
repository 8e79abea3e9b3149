#pragma once
// Icons: small vector drawings written as SVG element markup, compiled into
// the program as static `Icon` records. An icon is rasterised once per pixel
// size into coverage, placed in the glyph atlas and drawn as a tinted atlas
// quad. Colours in the markup are ignored: the element gives the tint.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "oskel-text/glyph_atlas.h"
#include "oskel-text/glyph_scaler.h"
#include "oskel/icon_record.h"

namespace oskel {

struct TextSystem;

struct IconEntry {
  uint64_t word = 0;            // the caller's, unchanged
  float width = 0, height = 0;  // the pixel size
  // Inside the one-pixel border, the page folded into y: (x + 1, y + 1 + page × 2048).
  float texel_x = 0, texel_y = 0;
};

inline constexpr uint32_t kIconSizeLimit = 2045;  // sizes from here on are not drawn

// The icon at `size` pixels from the atlas, rasterised and placed on a miss;
// nothing when it draws nothing or the atlas has no room this frame.
std::optional<IconEntry> icon_atlas_entry(TextSystem& ts, const Icon& icon, uint32_t size,
                                          uint64_t word);

// size x size coverage bytes, top row first.
std::vector<uint8_t> rasterize_icon(GlyphScaler& scaler, const Icon& icon, uint32_t size);

// One fill or stroke of an icon path; a stroke's width is in view-box units.
using IconLayerStyle = std::variant<FillRule, StrokeStyle>;

// Rasterises SVG path data, scaled by `scale` from the top-left corner, into
// `scratch` (n × n, cleared first) and merges it into `coverage` weighted by
// `opacity`.
void draw_icon_layer(GlyphScaler& scaler, std::vector<uint8_t>& scratch, std::string_view path_data,
                     float scale, uint32_t n, std::vector<uint8_t>& coverage,
                     const IconLayerStyle& style, float opacity);
// The union of two coverages, d + s − ⌊d·s / 255⌋ with s = layer × opacity,
// over the shorter of the two buffers.
void merge_icon_layer(std::vector<uint8_t>& coverage, const std::vector<uint8_t>& layer,
                      float opacity);

// An attribute's double-quoted value; the name counts only after white space
// and directly before `="`.
std::optional<std::string_view> svg_attribute(std::string_view element, std::string_view name);

std::optional<IconCacheEntry> icon_cache_insert(
    std::unordered_map<IconKey, IconCacheEntry, IconKeyHash>& cache, const Icon* icon,
    uint32_t size, IconCacheEntry entry);

}  // namespace oskel
