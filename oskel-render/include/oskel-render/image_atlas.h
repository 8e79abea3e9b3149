#pragma once
// The window's image atlas: CPU pages into which image levels are packed on
// shelves during the paint build, trimmed once per paint phase, and mirrored
// as GPU textures once per frame through the staging belt.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace oskel {

inline constexpr std::uint32_t kImagePageSide = 1024;
inline constexpr std::uint32_t kMaxImageSide = 8192;

struct ImagePage {
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom; empty when released
  bool dirty = false;
  std::uint32_t dirty_first = 0;
  std::uint32_t dirty_end = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t cursor_x = 0;
  std::uint32_t shelf_top = 0;
  std::uint32_t shelf_height = 0;
  bool used_last_frame = false;
  bool used_this_frame = false;
};

struct AtlasEntry {
  std::uint32_t page = 0;
  std::uint64_t version = 0;
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct AtlasKey {
  std::uint64_t pixels_id = 0;
  std::uint32_t level = 0;
  bool operator==(const AtlasKey&) const = default;
};

struct AtlasKeyHash {
  std::size_t operator()(const AtlasKey& k) const {
    return std::hash<std::uint64_t>()(k.pixels_id * 31 + k.level);
  }
};

struct ImageAtlas {
  std::vector<ImagePage> pages;
  std::unordered_map<AtlasKey, AtlasEntry, AtlasKeyHash> entries;
};

// Places level `level` of pixel buffer `id` (w x h, 1..8192 each) and copies
// its rows when `version` moved on. Returns the entry.
AtlasEntry atlas_place(ImageAtlas& atlas, std::uint64_t id, std::uint32_t level,
                       std::uint64_t version, std::span<const std::uint8_t> rgba,
                       std::uint32_t width, std::uint32_t height);

// End of a paint phase: drops what was not drawn this frame.
void atlas_trim(ImageAtlas& atlas);

}  // namespace oskel
