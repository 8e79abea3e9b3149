/*
 * Packs glyph coverage into square pages, filling each in horizontal shelves with one-pixel gaps.
 * atlas_allocate tries the existing pages, then recycles an idle one, and adds a page only if none
 * can be recycled. Recycling drops the map entries that point into the page and raises the
 * generation, so placements held elsewhere go stale. Writes widen a page's dirty row range, which
 * records the rows that changed.
 */
#include "oskel-text/glyph_atlas.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace oskel {

namespace {

constexpr uint32_t kShelfLimit = kAtlasSide - 1;  // room for the right/bottom border

// The shelf fit test; a shelf change stays even when the block does not fit.
std::optional<std::pair<uint32_t, uint32_t>> fit(AtlasPage& page, uint32_t width, uint32_t height) {
  if (page.cursor_x + width > kShelfLimit) {
    page.shelf_y += page.shelf_height + 1;
    page.cursor_x = 1;
    page.shelf_height = 0;
  }
  if (page.shelf_y + height > kShelfLimit) return std::nullopt;
  std::pair<uint32_t, uint32_t> at{page.cursor_x, page.shelf_y};
  // The extra column is the shared border: a 10-wide block at x = 1 fills 1 to 10, column 11 stays
  // zero, and the next block starts at 12.
  page.cursor_x += width + 1;
  page.shelf_height = std::max(page.shelf_height, height);
  return at;
}

// x and y must be at least 1, with room for a border on the far sides, as fit provides. The zero
// border is written each time because a recycled page still holds old pixels.
void write_block(AtlasPage& page, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                 const uint8_t* coverage) {
  uint8_t* px = page.pixels.data();
  const size_t side = kAtlasSide;
  std::memset(px + (y - 1) * side + (x - 1), 0, width + 2);
  for (uint32_t j = 0; j < height; ++j) {
    uint8_t* row = px + (y + j) * side;
    row[x - 1] = 0;
    std::memcpy(row + x, coverage + size_t(j) * width, width);
    row[x + width] = 0;
  }
  std::memset(px + (y + height) * side + (x - 1), 0, width + 2);
  // The range is half-open and includes both border rows. Merging keeps one range, so untouched
  // rows between two writes count as dirty too.
  const uint32_t first = y - 1, end = y + height + 1;
  if (page.dirty_rows)
    page.dirty_rows =
        std::pair{std::min(page.dirty_rows->first, first), std::max(page.dirty_rows->second, end)};
  else
    page.dirty_rows = std::pair{first, end};
}

// Picks the page with the lowest stamp, the lower index on a tie. Pages used this frame are never
// chosen, since quads already emitted point into them.
std::optional<uint16_t> recycling_candidate(const GlyphAtlas& atlas, bool spare_last_frame) {
  std::optional<uint16_t> best;
  for (uint32_t p = 0; p < atlas.page_count(); ++p) {
    const AtlasPage& page = atlas.page(uint16_t(p));
    if (page.empty() || page.used_this_frame) continue;
    if (spare_last_frame && page.used_last_frame) continue;
    if (!best || page.stamp < atlas.page(*best).stamp) best = uint16_t(p);
  }
  return best;
}

}  // namespace

size_t GlyphKeyHash::operator()(const GlyphKey& k) const {
  uint64_t h = 0;
  h = word_hash_step(h, k.blob_id);
  h = word_hash_step(h, k.font_index);
  h = word_hash_step(h, k.glyph_id);
  h = word_hash_step(h, k.size_bits);
  h = word_hash_step(h, k.variation_hash);
  h = word_hash_step(h, k.sub_x);
  h = word_hash_step(h, k.sub_y);
  h = word_hash_step(h, k.embolden_bits);
  h = word_hash_step(h, k.options);
  h = word_hash_step(h, k.slant);
  return h;
}

size_t IconKeyHash::operator()(const IconKey& k) const {
  return word_hash_step(word_hash_step(0, reinterpret_cast<uintptr_t>(k.icon)), k.size);
}

// calloc supplies zeroed pixels; the memory must be released with free, not delete.
AtlasPixels::AtlasPixels() : m_bytes(static_cast<uint8_t*>(std::calloc(size(), 1))) {
  // As any other allocation that fails.
  if (!m_bytes) throw std::bad_alloc();
}

GlyphAtlas::GlyphAtlas() = default;

std::optional<AtlasPlacement> atlas_allocate(GlyphAtlas& atlas, uint32_t width, uint32_t height,
                                             const uint8_t* coverage, int32_t left, int32_t top) {
  // Any block that passes fits on an empty page with its border, which is why the results of fit
  // are dereferenced unchecked further down.
  if (width == 0 || height == 0 || width + 2 > kAtlasSide || height + 2 > kAtlasSide)
    return std::nullopt;

  auto place = [&](uint16_t p, std::pair<uint32_t, uint32_t> at) {
    AtlasPage& page = atlas.page(p);
    write_block(page, at.first, at.second, width, height, coverage);
    ++atlas.allocations;
    page.mark_used(width, height);
    return AtlasPlacement{at.first, at.second, width, height, left, top, p};
  };

  // The first pass skips pages already known to be full; the second retries
  // them, since a smaller block may still fit where a larger one failed.
  for (bool skip_full : {true, false}) {
    for (uint32_t p = 0; p < atlas.page_count(); ++p) {
      AtlasPage& page = atlas.page(uint16_t(p));
      if (skip_full && page.full) continue;
      if (auto at = fit(page, width, height)) return place(uint16_t(p), *at);
      page.full = true;
    }
  }

  // Pages used in the last frame are spared at first, as their glyphs are likely to be needed
  // again, and given up only when no other page qualifies.
  auto victim = recycling_candidate(atlas, true);
  if (!victim) victim = recycling_candidate(atlas, false);
  if (victim) {
    atlas_reset_page(atlas, *victim);
    return place(*victim, *fit(atlas.page(*victim), width, height));
  }

  if (atlas.pages.size() >= kAtlasMaxExtraPages) return std::nullopt;
  ++atlas.generation;
  AtlasPage& fresh = atlas.pages.emplace_back();
  fresh.stamp = atlas.generation;
  // pages holds the extra pages, which are numbered from 1, so its size after the insertion is the
  // new page's index.
  const auto p = uint16_t(atlas.pages.size());
  return place(p, *fit(fresh, width, height));
}

// Blank glyphs and absent icons occupy no page, so their entries survive. The pixels are left in
// place.
void atlas_reset_page(GlyphAtlas& atlas, uint16_t p) {
  std::erase_if(atlas.glyph_map,
                [p](const auto& entry) { return entry.second && entry.second->page == p; });
  std::erase_if(atlas.icon_map,
                [p](const auto& entry) { return entry.second.present && entry.second.page == p; });
  ++atlas.generation;
  ++atlas.resets;
  AtlasPage& page = atlas.page(p);
  page.stamp = atlas.generation;
  page.cursor_x = 1;
  page.shelf_y = 1;
  page.shelf_height = 0;
  page.used_area = 0;
  page.used_last_frame = page.used_this_frame = page.full = false;
  page.dirty_rows.reset();
}

}  // namespace oskel
