/*
 * Packs RGBA images into shared CPU pages, row by row on shelves, and mirrors those pages into GPU
 * textures. atlas_place finds or makes room and marks the changed rows, and upload_images sends
 * these rows through the staging belt. atlas_trim drops unused entries and moves the per-frame use
 * flags on, so it belongs once in each frame. Entries refer to pages by index, which is why pages
 * are emptied in place and removed only from the end.
 */
#include "oskel-render/image_atlas.h"

#include <algorithm>
#include <cstring>

#include "renderer_state.h"

namespace oskel {

namespace {

// Forgets where the next image goes, but leaves pixels and entries alone; callers must make sure
// that no live entry still points into the page.
void reset_shelf(ImagePage& page) {
  page.cursor_x = 0;
  page.shelf_top = 0;
  page.shelf_height = 0;
}

void give_pixels(ImagePage& page, std::uint32_t w, std::uint32_t h) {
  page.pixels.assign(std::size_t{w} * h * 4, 0);
  page.width = w;
  page.height = h;
  page.dirty = false;
  reset_shelf(page);
}

// A true result means that cursor_x and shelf_top are the spot to use. The test may close the
// current shelf: with width 100, cursor 80 and w 30, the next shelf starts below the old one at x
// 0. That change remains even if the height then fails.
bool fits(ImagePage& page, std::uint32_t w, std::uint32_t h) {
  if (page.width < w || page.height < h) return false;
  if (page.cursor_x + w > page.width) {
    page.shelf_top += page.shelf_height;
    page.cursor_x = 0;
    page.shelf_height = 0;
  }
  return page.shelf_top + h <= page.height;
}

// Keeps one half-open range of rows that covers all changes: rows 0 to 10 and then 40 to 50 become
// 0 to 50.
void mark_dirty(ImagePage& page, std::uint32_t first, std::uint32_t end) {
  if (page.dirty) {
    page.dirty_first = std::min(page.dirty_first, first);
    page.dirty_end = std::max(page.dirty_end, end);
  } else {
    page.dirty_first = first;
    page.dirty_end = end;
  }
  page.dirty = true;
}

}  // namespace

// Returns where the image lies, copying pixels only when it is newly placed or its version
// changed. A changed size gives up the old spot, which is not reused until its page is reset.
AtlasEntry atlas_place(ImageAtlas& atlas, std::uint64_t id, std::uint32_t level,
                       std::uint64_t version, std::span<const std::uint8_t> rgba, std::uint32_t w,
                       std::uint32_t h) {
  const AtlasKey key{id, level};
  auto found = atlas.entries.find(key);
  AtlasEntry entry;
  bool placed = false;
  if (found != atlas.entries.end()) {
    if (found->second.width == w && found->second.height == h) {
      entry = found->second;
      placed = true;
    } else {
      atlas.entries.erase(found);
    }
  }
  if (!placed) {
    // An image larger than the standard side in either direction gets a page of exactly its own
    // size.
    const bool oversized = w > kImagePageSide || h > kImagePageSide;
    const std::uint32_t sw = oversized ? w : kImagePageSide;
    const std::uint32_t sh = oversized ? h : kImagePageSide;
    std::optional<std::uint32_t> page_index;
    for (std::uint32_t i = 0; i < atlas.pages.size(); ++i) {
      ImagePage& page = atlas.pages[i];
      // Trimming leaves released oversized pages without pixels; they are revived here at the size
      // this request needs.
      if (page.pixels.empty()) give_pixels(page, sw, sh);
      if (fits(page, w, h)) {
        page_index = i;
        break;
      }
    }
    std::uint32_t x = 0, y = 0;
    if (page_index) {
      ImagePage& page = atlas.pages[*page_index];
      x = page.cursor_x;
      y = page.shelf_top;
      page.cursor_x += w;
      page.shelf_height = std::max(page.shelf_height, h);
    } else {
      if (!oversized) {
        for (std::uint32_t i = 0; i < atlas.pages.size(); ++i) {
          ImagePage& page = atlas.pages[i];
          // Recycles just standard pages that went unused in this frame and the last one.
          // Oversized pages and pages with no rows taken are passed over.
          if (page.used_last_frame || page.used_this_frame || page.width > kImagePageSide ||
              page.height > kImagePageSide || page.shelf_top + page.shelf_height == 0) {
            continue;
          }
          // The old entries must go before the page is refilled, or they would point at another
          // image's pixels.
          std::erase_if(atlas.entries, [&](const auto& e) { return e.second.page == i; });
          page_index = i;
          break;
        }
      }
      if (!page_index) {
        atlas.pages.emplace_back();
        give_pixels(atlas.pages.back(), sw, sh);
        page_index = static_cast<std::uint32_t>(atlas.pages.size() - 1);
      }
      ImagePage& page = atlas.pages[*page_index];
      reset_shelf(page);
      page.cursor_x = w;
      page.shelf_height = h;
    }
    entry = AtlasEntry{*page_index, 0, x, y, w, h};
  }
  ImagePage& page = atlas.pages.at(entry.page);
  page.used_this_frame = true;
  // The placed test is needed beside the version, because a new entry starts at version 0 and the
  // caller's version may be 0 too.
  if (!placed || entry.version != version) {
    entry.version = version;
    const std::size_t row = std::size_t{w} * 4;
    if (rgba.size() < row * h) render_stop("image level shorter than its size");
    for (std::uint32_t i = 0; i < h; ++i) {
      // Source rows are tightly packed while the page has its own stride. For page width 100 and
      // an entry at x 3, y 2, the first row lands at byte (2 * 100 + 3) * 4 = 812.
      std::memcpy(page.pixels.data() + (std::size_t{entry.y + i} * page.width + entry.x) * 4,
                  rgba.data() + row * i, row);
    }
    mark_dirty(page, entry.y, entry.y + h);
  }
  atlas.entries[key] = entry;
  return entry;
}

void atlas_trim(ImageAtlas& atlas) {
  const bool page0_standard = !atlas.pages.empty() && atlas.pages[0].width <= kImagePageSide &&
                              atlas.pages[0].height <= kImagePageSide;
  std::erase_if(atlas.entries, [&](const auto& e) {
    const std::uint32_t p = e.second.page;
    // A standard first page keeps its entries even in frames that do not use them.
    if (p == 0 && page0_standard) return false;
    return !atlas.pages[p].used_this_frame;
  });
  std::vector<bool> referenced(atlas.pages.size(), false);
  std::int64_t highest = -1;
  for (const auto& [key, entry] : atlas.entries) {
    referenced[entry.page] = true;
    highest = std::max<std::int64_t>(highest, entry.page);
  }
  for (std::size_t i = 0; i < atlas.pages.size(); ++i) {
    ImagePage& page = atlas.pages[i];
    page.used_last_frame = page.used_this_frame;
    page.used_this_frame = false;
    if (!referenced[i]) {
      reset_shelf(page);
      page.dirty = false;
      // Standard pages keep their memory for reuse, while unreferenced oversized ones release it.
      if (page.width > kImagePageSide || page.height > kImagePageSide) {
        page.pixels.clear();
        page.pixels.shrink_to_fit();
      }
    }
  }
  // With no entries left highest is -1, and the list shrinks to nothing. Unreferenced pages below
  // the highest used one stay, so that indices remain valid.
  atlas.pages.resize(static_cast<std::size_t>(highest + 1));
}

void upload_images(RendererState& r, ImageAtlas& atlas) {
  if (atlas.pages.empty() && r.image_slots.empty()) {
    layers_refresh_page_groups(r);
    return;
  }
  StagingBelt& belt = renderer_belt(r);
  const std::uint64_t lost = belt_lost_chunks(belt);
  // Lost chunks may have carried image rows, so all pages that hold pixels are sent again in full.
  if (lost != r.image_lost_seen) {
    r.image_lost_seen = lost;
    for (auto& page : atlas.pages) {
      if (page.pixels.empty()) continue;
      page.dirty = true;
      page.dirty_first = 0;
      page.dirty_end = page.height;
    }
  }
  bool changed = false;
  if (r.image_slots.size() > atlas.pages.size()) changed = true;
  r.image_slots.resize(atlas.pages.size());
  for (std::size_t i = 0; i < atlas.pages.size(); ++i) {
    ImagePage& page = atlas.pages[i];
    auto& slot = r.image_slots[i];
    std::uint32_t first = 0, end = 0;
    if (page.pixels.empty()) {
      if (slot) changed = true;
      slot.reset();
      continue;
    }
    // A new or resized texture has no contents yet, so the whole page is uploaded regardless of
    // the dirty range.
    if (!slot || slot->texture->width() != page.width || slot->texture->height() != page.height) {
      ImageSlot fresh;
      fresh.texture = r.device->create_texture(
          {"image atlas", page.width, page.height, 1, gpu::TextureFormat::Rgba8UnormSrgb,
           gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
      fresh.view = fresh.texture->create_view();
      fresh.bind_group = make_uber_bind_group(r, r.glyph_main_view, fresh.view, r.globals_buffer,
                                              r.projection_offset);
      slot = std::move(fresh);
      changed = true;
      page.dirty = false;
      first = 0;
      end = page.height;
    } else if (page.dirty) {
      page.dirty = false;
      first = page.dirty_first;
      end = page.dirty_end;
    }
    if (first < end) {
      r.damage.image_rows.push_back({static_cast<std::uint32_t>(i), first, end});
      const std::size_t row = std::size_t{page.width} * 4;
      // For a page 100 texels wide a row is 400 bytes, so rows 10 to 12 are 800 bytes from offset
      // 4000.
      belt_write_texture_rows(
          belt, slot->texture, first,
          std::as_bytes(std::span(page.pixels)).subspan(first * row, (end - first) * row));
    }
  }
  // The generation moves when the set of textures changes, not when pixels inside a page do.
  if (changed) {
    ++r.atlas_generation;
    r.damage.image_pages_changed = true;
  }
  layers_refresh_page_groups(r);
}

}  // namespace oskel
