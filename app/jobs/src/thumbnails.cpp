/*
 * Supplies small pictures of image files without making the caller wait. A lookup returns a loaded
 * picture or sends a request and returns nothing; the result comes back through apply_thumbnail or
 * mark_thumbnail_failed, which clear the pending mark that holds back duplicate requests.
 * load_thumbnail does the slow reading and scaling and touches none of the cache's state.
 */
#include "app-jobs/thumbnails.h"

#include <algorithm>
#include <cmath>

#include "base/file_read.h"
#include "oskel-image/decode.h"

namespace kiv::app {

std::uint32_t thumbnail_size(float size) {
  if (std::isnan(size) || size <= 0) return 0;
  // As a float this limit is 2^32, one more than the type holds, so that value must be caught
  // before the cast, which is undefined out of range. The next smaller float is 4294967040 and
  // fits.
  if (size >= 4294967295.0f) return 4294967295u;
  return std::uint32_t(size);
}

namespace {

// The components two paths are compared by: "." and the empty names that
// doubled or trailing separators leave are not part of a path's meaning;
// ".." is, since it depends on what the folder before it links to.
bool counts(const std::filesystem::path& part) {
  return !part.empty() && part.native() != ".";
}

}  // namespace

// Paths are compared by text, without asking the disk: "a/./b/" equals "a/b", but "a/x/../b" does
// not.
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  auto x = a.begin();
  auto y = b.begin();
  for (;;) {
    while (x != a.end() && !counts(*x)) ++x;
    while (y != b.end() && !counts(*y)) ++y;
    // Equal only when both run out together; "a" against "a/b" ends here with false.
    if (x == a.end() || y == b.end()) return x == a.end() && y == b.end();
    if (x->native() != y->native()) return false;
    ++x;
    ++y;
  }
}

// Must skip the same components as paths_equal, or equal paths would land in different buckets.
// The multiplication makes order count, so "a/b" and "b/a" normally differ.
std::size_t PathHash::operator()(const std::filesystem::path& path) const {
  std::size_t hash = 0;
  for (const std::filesystem::path& part : path)
    if (counts(part)) hash = hash * 1099511628211u ^ std::hash<std::string>{}(part.native());
  return hash;
}

std::size_t ThumbnailKeyHash::operator()(const ThumbnailKey& key) const {
  return PathHash{}(key.path) * 31 + key.size;
}

std::optional<ImageRef> ThumbnailCache::thumbnail_for(const std::filesystem::path& path, float size,
                                                      oskel::ImageCache* pool,
                                                      const SendThumbnailRequest& send) {
  ThumbnailKey key{path, thumbnail_size(size)};
  if (auto found = m_thumbnails.find(key); found != m_thumbnails.end()) return found->second;
  // Failure is kept by path, so a file that failed at one size is not requested at another.
  if (failed(path)) return std::nullopt;
  // The pool is tested first: without one the key must not become pending, or a later call with a
  // pool would send nothing.
  if (!pool || !m_pending.insert(key).second) return std::nullopt;
  send(key);
  return std::nullopt;
}

bool ThumbnailCache::apply_thumbnail(const ThumbnailKey& key, ThumbnailImage image,
                                     oskel::ImageCache* pool) {
  m_pending.erase(key);
  // The image is dropped, but with the pending mark gone it can be requested again.
  if (!pool) return true;
  ImageRef handle = pool->load_rgba(image.width, image.height, std::move(image.rgba));
  // An existing entry is assigned to, because emplace would keep the old picture.
  if (auto found = m_thumbnails.find(key); found != m_thumbnails.end())
    found->second = std::move(handle);
  else
    m_thumbnails.emplace(key, std::move(handle));
  return true;
}

std::optional<ImageRef> ThumbnailCache::dock_icon(std::span<const std::uint8_t> png,
                                                  oskel::ImageCache* pool) {
  if (!pool) return std::nullopt;
  // The key is fixed, so the bytes are decoded on the first call and later calls get that picture
  // whatever they pass.
  const ThumbnailKey key{kDockIconPath, 16};
  auto found = m_thumbnails.find(key);
  if (found == m_thumbnails.end())
    found = m_thumbnails
                .emplace(key, oskel::image_from_encoded(
                                  *pool, std::make_shared<const std::vector<std::uint8_t>>(
                                             png.begin(), png.end())))
                .first;
  return found->second;
}

bool ThumbnailCache::failed(const std::filesystem::path& path) const {
  return m_failed.contains(path);
}

bool ThumbnailCache::mark_thumbnail_failed(const ThumbnailKey& key) {
  m_pending.erase(key);
  m_failed.insert(key.path);
  return true;
}

// Drops loaded pictures whose file is no longer in live, at whatever size. The dock icon and the
// favicons are in no such list and are spared by name and by folder; pending and failed marks
// stay.
void ThumbnailCache::keep_only(const std::vector<std::filesystem::path>& live,
                               const std::filesystem::path& favicon_folder) {
  // Compares whole components, so "/a/bc" is not inside "/a/b".
  const auto inside = [](const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
      if (p == path.end() || *p != *f) return false;
    return true;
  };
  std::erase_if(m_thumbnails, [&](const auto& entry) {
    const std::filesystem::path& path = entry.first.path;
    if (path.native() == kDockIconPath || inside(path, favicon_folder)) return false;
    return std::none_of(live.begin(), live.end(),
                        [&](const std::filesystem::path& p) { return paths_equal(p, path); });
  });
}

namespace {

// Each output pixel is the mean of the source pixels its area covers.
ThumbnailImage area_scale(const oskel::RgbaImage& in, std::uint32_t width, std::uint32_t height) {
  ThumbnailImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    // Neighbouring rows share their border, so no source row is lost or used twice when shrinking:
    // 5 rows to 2 gives rows 0 to 1 and 2 to 4. The 64-bit product cannot overflow, and the max
    // below keeps at least one row, so count is never zero.
    const std::uint32_t y0 = std::uint32_t(std::uint64_t(y) * in.height / height);
    const std::uint32_t y1 =
        std::max(y0 + 1, std::uint32_t(std::uint64_t(y + 1) * in.height / height));
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t x0 = std::uint32_t(std::uint64_t(x) * in.width / width);
      const std::uint32_t x1 =
          std::max(x0 + 1, std::uint32_t(std::uint64_t(x + 1) * in.width / width));
      std::uint64_t sum[4] = {};
      for (std::uint32_t sy = y0; sy < y1; ++sy)
        for (std::uint32_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += in.bytes[(std::size_t(sy) * in.width + sx) * 4 + c];
      const std::uint64_t count = std::uint64_t(y1 - y0) * (x1 - x0);
      // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
      for (int c = 0; c < 4; ++c)
        out.rgba[(std::size_t(y) * width + x) * 4 + c] = std::uint8_t((sum[c] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace

Result<ThumbnailImage> load_thumbnail(const std::filesystem::path& path, std::uint32_t target) {
  const std::string bytes = KIV_TRY(read_regular_file(path));
  oskel::RgbaImage image = KIV_TRY(
      oskel::decode_raster({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
  // The target is for the shorter side, so the picture can fill a square: 400 by 300 at target 100
  // becomes 133 by 100. A picture already that small is returned as it is, never enlarged.
  const std::uint32_t shorter = std::min(image.width, image.height);
  if (shorter <= target) return ThumbnailImage{image.width, image.height, std::move(image.bytes)};
  const double scale = double(target) / shorter;
  // At least 1, since a very long, thin picture or a target of 0 would round a side to nothing.
  const auto side = [&](std::uint32_t v) {
    return std::max<std::uint32_t>(1, std::uint32_t(std::lround(v * scale)));
  };
  return area_scale(image, side(image.width), side(image.height));
}

}  // namespace kiv::app
