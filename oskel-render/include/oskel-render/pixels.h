#pragma once
// `Pixels`: the shared image buffer behind image elements, the drawing canvas,
// colour glyphs and decoded pictures. It holds one plain RGBA image or a list
// of decoded resolution levels; a version tells the atlas when to copy again
// and a listener set wakes the windows that show it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "oskel-render/image_atlas.h"

namespace oskel {

struct PixelLevel {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Decreasing sizes, level 0 the full image; immutable once built.
using LevelList = std::shared_ptr<const std::vector<PixelLevel>>;

struct PixelsContent {
  std::mutex mutex;
  std::vector<std::uint8_t> rgba;
  std::uint64_t version = 0;
  LevelList levels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Woken once until its owner clears `changed`.
struct PixelsListener {
  std::atomic<bool> changed{false};
  std::atomic<bool> armed{true};
  std::function<void()> wake;
};

struct ListenerRegistration {
  std::atomic<bool> alive{true};
  std::weak_ptr<PixelsListener> listener;
};

struct ListenerSet {
  std::uint64_t id = 0;
  std::mutex mutex;
  std::vector<std::shared_ptr<ListenerRegistration>> registrations;
};

struct Pixels {
  std::uint64_t id = 0;
  std::shared_ptr<PixelsContent> content;
  std::shared_ptr<ListenerSet> listeners;
};

struct LevelChoice {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t page = 0;
  bool decoded = false;
};

Pixels pixels_new();
// Stops the program unless rgba holds width * height pixels.
void pixels_set_rgba(const Pixels& pixels, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint8_t> rgba);
// The decode worker's store: levels replace the content (level 0 required).
void pixels_set_levels(const Pixels& pixels, LevelList levels);
std::pair<std::uint32_t, std::uint32_t> pixels_size(const Pixels& pixels);
std::pair<std::uint64_t, std::uint64_t> pixels_identity(const Pixels& pixels);
std::optional<LevelChoice> pixels_pick_level(ImageAtlas& atlas, const Pixels& pixels,
                                             float wanted_width, float wanted_height);
std::shared_ptr<ListenerRegistration> pixels_listen(
    const Pixels& pixels, const std::shared_ptr<PixelsListener>& listener);

}  // namespace oskel
