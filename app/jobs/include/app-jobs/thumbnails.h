#pragma once
// The thumbnail cache of the main window: views ask for (path, size) every
// frame; the first ask sends the work to the thumbnail thread and returns
// nothing, and the thread's answer, applied on the UI thread, becomes a
// framework image the next ask finds. Used on the UI thread only. The
// thread's decoding and scaling are here too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "oskel-image/image_cache.h"

namespace kiv::app {

// The view's size in logical pixels as a whole count: NaN and negatives 0,
// anything past the 32-bit range its largest value, else cut toward zero.
std::uint32_t thumbnail_size(float size);

// Paths equal byte for byte or component by component: "/a/./b.png",
// "/a//b.png" and "/a/b.png" are one path; "/a/../b.png" is not "/b.png".
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// Agrees with `paths_equal`.
struct PathHash {
  std::size_t operator()(const std::filesystem::path& path) const;
};
struct PathsEqual {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return paths_equal(a, b);
  }
};

struct ThumbnailKey {
  std::filesystem::path path;  // as passed
  std::uint32_t size = 0;
  bool operator==(const ThumbnailKey& other) const {
    return size == other.size && paths_equal(path, other.path);
  }
};

struct ThumbnailKeyHash {
  std::size_t operator()(const ThumbnailKey& key) const;
};

// A decoded thumbnail: 8-bit RGBA, rows top to bottom.
struct ThumbnailImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

using ImageRef = std::shared_ptr<oskel::ImageHandle>;
// Hands a request to the thumbnail thread.
using SendThumbnailRequest = std::function<void(const ThumbnailKey&)>;

inline constexpr const char* kDockIconPath = "kiv:dock-icon";

class ThumbnailCache {
 public:
  // The cached image, or nothing (then the work was sent unless the path
  // failed before, no pool exists, or the key is already pending).
  std::optional<ImageRef> thumbnail_for(const std::filesystem::path& path, float size,
                                        oskel::ImageCache* pool, const SendThumbnailRequest& send);
  // The thread's answers, run on the UI thread; both return true (redraw).
  bool apply_thumbnail(const ThumbnailKey& key, ThumbnailImage image, oskel::ImageCache* pool);
  bool mark_thumbnail_failed(const ThumbnailKey& key);
  // The application icon under (kDockIconPath, 16): `png` is handed to the
  // pool on the first ask and decoded there. Nothing without a pool.
  std::optional<ImageRef> dock_icon(std::span<const std::uint8_t> png, oskel::ImageCache* pool);
  // Drops every entry whose path is not live, except the application icon
  // and favicons (paths inside `favicon_folder`).
  void keep_only(const std::vector<std::filesystem::path>& live,
                 const std::filesystem::path& favicon_folder);

  // Whether the thread could not make a thumbnail of the file.
  bool failed(const std::filesystem::path& path) const;

  std::size_t size() const { return m_thumbnails.size(); }

 private:
  std::unordered_map<ThumbnailKey, ImageRef, ThumbnailKeyHash> m_thumbnails;
  std::unordered_set<ThumbnailKey, ThumbnailKeyHash> m_pending;
  // Never retried, at any size.
  std::unordered_set<std::filesystem::path, PathHash, PathsEqual> m_failed;
};

// Decodes an image file and scales it down so its shorter side is `target`
// pixels (never up), each side to the nearest pixel and at least 1.
Result<ThumbnailImage> load_thumbnail(const std::filesystem::path& path, std::uint32_t target);

}  // namespace kiv::app
