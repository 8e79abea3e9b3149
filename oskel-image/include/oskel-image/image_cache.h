#pragma once
// A window's image cache: hands out a shared handle at once and decodes on
// up to four "oskel-images" threads, never on the UI thread. Requests are
// deduplicated by a BLAKE3 content key while a handle for the content lives;
// the cache remembers handles only weakly.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "oskel-render/pixels.h"

namespace oskel {

using ImageKey = std::array<std::uint8_t, 32>;
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using WakeCallback = std::function<void()>;

struct EncodedSource {
  SharedBytes bytes;
};
struct RgbaSource {
  std::uint32_t width = 0, height = 0;
  SharedBytes bytes;  // straight alpha
};
struct AppIconSource {
  std::string path;
  std::uint32_t size = 0;
};
struct SvgSource {
  SharedBytes bytes;
  std::uint32_t size = 0;  // longer side in pixels; 0 natural
};
struct PathSource {
  std::string path;
  std::uint32_t size = 0;  // for SVG files
};
struct UrlSource {
  std::string url;
  std::uint32_t size = 0;  // for SVG files
};
using ImageSource =
    std::variant<EncodedSource, RgbaSource, AppIconSource, SvgSource, PathSource, UrlSource>;

kiv::Result<LevelList> decode_image_source(const ImageSource& source);

// Pending until its one result (levels or an error text) is set; the result
// never changes afterwards.
class ImageHandle {
 public:
  ImageHandle(ImageKey key) : m_key(key), m_pixels(pixels_new()) {}

  const ImageKey& key() const { return m_key; }
  const Pixels& pixels() const { return m_pixels; }
  // Nothing while pending.
  std::optional<kiv::Result<LevelList>> result() const;
  kiv::Result<LevelList> wait() const;
  // Ignored once a result is set.
  void set_result(kiv::Result<LevelList> result);

 private:
  ImageKey m_key;
  Pixels m_pixels;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_ready;
  std::optional<kiv::Result<LevelList>> m_result;
};

struct ImageJob {
  ImageSource source;
  std::shared_ptr<ImageHandle> handle;
};

inline constexpr unsigned kMaxImageWorkers = 4;

class ImageCache {
 public:
  // Starts min(processors, 4) workers; each calls `wake` after every job.
  explicit ImageCache(WakeCallback wake);
  // Closes the queue: the workers finish every queued job, then end.
  ~ImageCache() = default;
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  std::shared_ptr<ImageHandle> load_rgba(std::uint32_t width, std::uint32_t height,
                                         std::vector<std::uint8_t> rgba);
  // Pixel size ceil(2 × points), 1..1024.
  std::shared_ptr<ImageHandle> load_svg(SharedBytes bytes, float points);
  // The live handle of `key`, or a new pending one whose decode is queued.
  std::shared_ptr<ImageHandle> request_image(const ImageKey& key, ImageSource source);

  unsigned worker_count() const { return m_workers; }

 private:
  friend std::shared_ptr<ImageHandle> image_from_encoded(ImageCache& pool, SharedBytes bytes);
  struct KeyHash {
    std::size_t operator()(const ImageKey& k) const;
  };
  // Content keys by buffer identity; the weak pointer tells whether the
  // address still holds the bytes that were hashed.
  struct KnownBytes {
    std::weak_ptr<const std::vector<std::uint8_t>> bytes;
    bool svg = false;
    std::uint32_t px = 0;
    ImageKey key;
  };
  ImageKey key_of(const SharedBytes& bytes, std::uint32_t px, bool svg);
  std::mutex m_known_mutex;
  std::unordered_map<const void*, KnownBytes> m_known;
  std::mutex m_map_mutex;
  std::unordered_map<ImageKey, std::weak_ptr<ImageHandle>, KeyHash> m_handles;
  unsigned m_workers = 0;
  std::optional<kiv::Sender<ImageJob>> m_jobs;
};

// An encoded image (PNG, JPEG, ...) by its content key: the same bytes give
// the same handle while it lives. Asking again with the same shared byte
// array (not a copy) reuses its key: a view that hands over its picture
// every frame hashes it once.
std::shared_ptr<ImageHandle> image_from_encoded(ImageCache& pool, SharedBytes bytes);

// The pixel size `load_svg` renders at for a size in points.
std::uint32_t svg_pixel_size(float points);

ImageKey encoded_image_key(const std::vector<std::uint8_t>& bytes);
ImageKey rgba8_image_key(std::uint32_t width, std::uint32_t height,
                         const std::vector<std::uint8_t>& bytes);
ImageKey svg_image_key(std::uint32_t px, const std::vector<std::uint8_t>& bytes);

}  // namespace oskel
