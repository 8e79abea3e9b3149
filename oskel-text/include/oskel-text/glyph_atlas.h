#pragma once
// GlyphAtlas: the 8-bit coverage of every rasterised glyph mask and icon of one
// text system, on up to eight 2048 x 2048 pages packed with shelves, a zero
// border around every block. Single blocks are never evicted: a full atlas
// recycles a whole page that recent frames did not draw from, or grows. The
// maps whose values point into the pages live here too, so that resetting a
// page forgets exactly what it held. The renderer uploads each page's dirty
// rows (oskel-render's `GlyphPageUpload` views these fields).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace oskel {

inline constexpr uint32_t kAtlasSide = 2048;
inline constexpr uint32_t kAtlasMaxExtraPages = 7;

// The multiply-rotate word hash the glyph caches key with.
constexpr uint64_t word_hash_step(uint64_t h, uint64_t word) {
  return (((h << 5) | (h >> 59)) ^ word) * 0x517cc1b727220a95ull;
}

// Switch byte of the glyph keys: which outline steps the text system runs.
enum class GlyphOptions : uint8_t {
  none = 0,
  stem_darkening = 1,
  flatten_curves = 2,
  vertical_hinting = 4,
};

struct GlyphKey {
  uint64_t blob_id = 0;
  uint32_t font_index = 0;
  uint32_t glyph_id = 0;
  uint32_t size_bits = 0;  // pixel size as f32 bits
  uint64_t variation_hash = 0;
  uint8_t sub_x = 0;  // sixtieths of a pixel
  uint8_t sub_y = 0;  // quarter pixels
  uint32_t embolden_bits = 0;
  uint8_t options = 0;  // GlyphOptions bits
  uint8_t slant = 0;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const;
};

struct AtlasPlacement {
  uint32_t x = 0, y = 0;  // first coverage byte inside the page
  uint32_t width = 0, height = 0;
  int32_t left = 0, top = 0;  // bearing; top upward from the baseline
  uint16_t page = 0;
  bool operator==(const AtlasPlacement&) const = default;
};

// A page's coverage, kAtlasSide × kAtlasSide bytes row-major, zero from the
// start. A zeroing allocation this large comes as fresh pages the system
// backs only where glyphs are written, so a window that never draws text
// costs no memory for it; running out of memory stops the program.
class AtlasPixels {
 public:
  AtlasPixels();
  static constexpr size_t size() { return size_t(kAtlasSide) * kAtlasSide; }
  uint8_t* data() { return m_bytes.get(); }
  const uint8_t* data() const { return m_bytes.get(); }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + size(); }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  uint8_t& operator[](size_t i) { return m_bytes[i]; }
  uint8_t operator[](size_t i) const { return m_bytes[i]; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> m_bytes;
};

// Rows [first, end) changed since the last upload.
using DirtyRows = std::optional<std::pair<uint32_t, uint32_t>>;

struct AtlasPage {
  AtlasPixels pixels;
  uint64_t stamp = 1;  // `generation` when the page was last started
  uint32_t cursor_x = 1;
  uint32_t shelf_y = 1;
  uint32_t shelf_height = 0;
  uint32_t used_area = 0;  // saturating
  bool used_last_frame = false;
  bool used_this_frame = false;
  bool full = false;
  DirtyRows dirty_rows;

  bool empty() const { return cursor_x <= 1 && shelf_y <= 1 && shelf_height == 0; }
  // Drawn from: the use flag and the area, saturating.
  void mark_used(uint32_t width, uint32_t height) {
    used_this_frame = true;
    const uint64_t area = uint64_t(used_area) + uint64_t(width) * height;
    used_area = area > UINT32_MAX ? UINT32_MAX : uint32_t(area);
  }
};

// An icon at one pixel size; icons are identified by their record's address.
struct IconKey {
  const void* icon = nullptr;
  uint32_t size = 0;
  bool operator==(const IconKey&) const = default;
};

struct IconKeyHash {
  size_t operator()(const IconKey& k) const;
};

// What an icon rasterised to at one size: nothing drawable, or its bordered
// allocation (w = h = size + 2).
struct IconCacheEntry {
  bool present = false;
  uint32_t x = 0, y = 0, w = 0, h = 0;
  uint16_t page = 0;
};

struct GlyphAtlas {
  GlyphAtlas();

  AtlasPage main;                // page 0
  std::vector<AtlasPage> pages;  // pages 1 ... n
  // Empty placement: a blank glyph (nothing to draw).
  std::unordered_map<GlyphKey, std::optional<AtlasPlacement>, GlyphKeyHash> glyph_map;
  std::unordered_map<IconKey, IconCacheEntry, IconKeyHash> icon_map;
  uint64_t resets = 0;
  uint64_t allocations = 0;
  uint64_t generation = 1;

  uint32_t page_count() const { return 1 + uint32_t(pages.size()); }
  AtlasPage& page(uint16_t p) { return p == 0 ? main : pages[p - 1]; }
  const AtlasPage& page(uint16_t p) const { return p == 0 ? main : pages[p - 1]; }
  // Marks page `p` used when it exists (a stale page number does nothing).
  void mark_used(uint16_t p, uint32_t width, uint32_t height) {
    if (p < page_count()) page(p).mark_used(width, height);
  }
};

// Places a width x height block of `coverage` (row-major, no padding) with a
// zero border; nothing when it cannot be placed in this frame.
std::optional<AtlasPlacement> atlas_allocate(GlyphAtlas& atlas, uint32_t width, uint32_t height,
                                             const uint8_t* coverage, int32_t left, int32_t top);

// Forgets everything placed on page `p` and starts it again (pixels stay).
void atlas_reset_page(GlyphAtlas& atlas, uint16_t p);

}  // namespace oskel
