/*
 * Keeps shared pixel buffers whose content can be replaced while other code reads it, and tells
 * listeners that it changed. A handle points to a content block and a listener set, each under its
 * own mutex. A setter swaps the content and raises its version under the content lock, then
 * releases that lock before it notifies. The id and version go to the atlas with the bytes, so
 * both must come from one locked read.
 */
#include "oskel-render/pixels.h"

#include <algorithm>
#include <string>

#include "oskel-render/instance.h"

namespace oskel {

namespace {

std::atomic<std::uint64_t> g_next_pixels_id{1};
std::atomic<std::uint64_t> g_next_listener_set_id{1};

// Copies the registrations under the lock and wakes outside it, so a wake callback may call
// pixels_listen on the same buffer without a deadlock. A listener is woken only if it is armed and
// its changed flag was false, so a burst of changes costs one wake until that flag is cleared.
void notify(ListenerSet& set) {
  std::vector<std::shared_ptr<ListenerRegistration>> registrations;
  {
    std::lock_guard lock(set.mutex);
    std::erase_if(set.registrations, [](const auto& r) { return !r->alive.load(); });
    registrations = set.registrations;
  }
  for (const auto& r : registrations) {
    auto listener = r->listener.lock();
    if (!listener) continue;
    const bool was = listener->changed.exchange(true);
    if (!was && listener->armed.load() && listener->wake) listener->wake();
  }
}

}  // namespace

Pixels pixels_new() {
  Pixels p;
  p.id = g_next_pixels_id.fetch_add(1);
  p.content = std::make_shared<PixelsContent>();
  p.listeners = std::make_shared<ListenerSet>();
  p.listeners->id = g_next_listener_set_id.fetch_add(1);
  return p;
}

void pixels_set_rgba(const Pixels& pixels, std::uint32_t width, std::uint32_t height,
                     std::vector<std::uint8_t> rgba) {
  std::uint64_t expected = 0;
  // Two 32-bit sides cannot overflow 64 bits, but the factor four can: 2^31 x 2^31 is 2^62, which
  // wraps in the second step. A 3 x 2 buffer needs 24 bytes.
  if (__builtin_mul_overflow(std::uint64_t{width}, std::uint64_t{height}, &expected) ||
      __builtin_mul_overflow(expected, std::uint64_t{4}, &expected) || expected != rgba.size()) {
    render_stop("rgba must hold width * height pixels (" + std::to_string(width) + " x " +
                std::to_string(height) + ")");
  }
  {
    std::lock_guard lock(pixels.content->mutex);
    pixels.content->width = width;
    pixels.content->height = height;
    pixels.content->rgba = std::move(rgba);
    ++pixels.content->version;
    // pixels_pick_level prefers levels to rgba, so an old list left here would hide the new
    // pixels.
    pixels.content->levels.reset();
  }
  notify(*pixels.listeners);
}

void pixels_set_levels(const Pixels& pixels, LevelList levels) {
  if (!levels || levels->empty()) render_stop("a level list without level 0");
  {
    std::lock_guard lock(pixels.content->mutex);
    // The size must be read before the move below, which leaves levels null.
    pixels.content->width = (*levels)[0].width;
    pixels.content->height = (*levels)[0].height;
    pixels.content->rgba.clear();
    pixels.content->levels = std::move(levels);
    ++pixels.content->version;
  }
  notify(*pixels.listeners);
}

std::pair<std::uint32_t, std::uint32_t> pixels_size(const Pixels& pixels) {
  std::lock_guard lock(pixels.content->mutex);
  return {pixels.content->width, pixels.content->height};
}

std::pair<std::uint64_t, std::uint64_t> pixels_identity(const Pixels& pixels) {
  std::lock_guard lock(pixels.content->mutex);
  return {pixels.id, pixels.content->version};
}

std::optional<LevelChoice> pixels_pick_level(ImageAtlas& atlas, const Pixels& pixels,
                                             float wanted_width, float wanted_height) {
  // Held through atlas_place, because bytes points into the content and a setter could free it
  // meanwhile.
  std::lock_guard lock(pixels.content->mutex);
  const PixelsContent& c = *pixels.content;
  if (c.width < 1 || c.width > kMaxImageSide || c.height < 1 || c.height > kMaxImageSide) {
    return std::nullopt;
  }
  std::uint32_t level = 0;
  const std::uint8_t* bytes = c.rgba.data();
  std::size_t size = c.rgba.size();
  std::uint32_t w = c.width, h = c.height;
  if (c.levels) {
    const auto& levels = *c.levels;
    const float want_x = std::min(static_cast<float>(c.width), std::max(1.0f, wanted_width));
    const float want_y = std::min(static_cast<float>(c.height), std::max(1.0f, wanted_height));
    // Steps down while the next level still covers the wanted size on both axes: with sides 256,
    // 128 and 64 and 100 wanted, it stops at 128.
    while (level + 1 < levels.size() && levels[level + 1].width >= want_x &&
           levels[level + 1].height >= want_y) {
      ++level;
    }
    bytes = levels[level].rgba.data();
    size = levels[level].rgba.size();
    w = levels[level].width;
    h = levels[level].height;
  }
  const AtlasEntry e = atlas_place(atlas, pixels.id, level, c.version, {bytes, size}, w, h);
  return LevelChoice{e.x, e.y, e.width, e.height, e.page, c.levels != nullptr};
}

std::shared_ptr<ListenerRegistration> pixels_listen(
    const Pixels& pixels, const std::shared_ptr<PixelsListener>& listener) {
  auto registration = std::make_shared<ListenerRegistration>();
  registration->listener = listener;
  std::lock_guard lock(pixels.listeners->mutex);
  // A window that stops and starts showing the buffer leaves its old
  // registration behind; a buffer that never changes must not collect them.
  std::erase_if(pixels.listeners->registrations, [](const auto& r) { return !r->alive.load(); });
  pixels.listeners->registrations.push_back(registration);
  return registration;
}

}  // namespace oskel
