/*
 * Decodes images on background threads and shares each result between callers that ask for the
 * same content. A request is hashed to a key; request_image either returns the live handle for
 * that key or queues a job, which a worker takes, decodes through decode_image_source and
 * publishes with ImageHandle::set_result before it calls the wake callback. The cache holds
 * handles weakly, so one lasts only while a caller or a pending job keeps it. m_map_mutex guards
 * the handles, m_known_mutex the remembered keys, and each handle has its own lock.
 */
#include "oskel-image/image_cache.h"

#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "crypto/blake3.h"
#include "oskel-image/app_icon.h"
#include "oskel-image/decode.h"
#include "oskel-image/image_file.h"
#include "oskel-image/svg.h"

namespace oskel {
namespace {

struct SharedReceiver {
  explicit SharedReceiver(kiv::Receiver<ImageJob> r) : receiver(std::move(r)) {}
  std::mutex mutex;
  kiv::Receiver<ImageJob> receiver;
};

void image_worker_main(const std::shared_ptr<SharedReceiver>& jobs, const WakeCallback& wake) {
  pthread_setname_np(pthread_self(), "oskel-images");
  while (true) {
    std::optional<ImageJob> job;
    {
      // Held while recv blocks, so idle workers queue on the mutex; released before decoding, so
      // decodes run side by side.
      std::lock_guard lock(jobs->mutex);
      auto next = jobs->receiver.recv();
      if (!next) return;
      job = std::move(*next);
    }
    auto result = decode_image_source(job->source);
    // Copied out before the result is moved into the handle.
    const LevelList levels = result ? *result : nullptr;
    job->handle->set_result(std::move(result));
    if (levels) pixels_set_levels(job->handle->pixels(), levels);
    // Called last, for failures too, so whoever it wakes finds the result in place.
    if (wake) wake();
  }
}

// The zero byte ends the prefix and each prefix has a fixed header length, so two kinds of source
// never feed the hash the same input. Raw pixels need their size in the header: the same eight
// bytes could be 2x1 or 1x2.
ImageKey content_key(std::string_view prefix, std::span<const std::uint8_t> header,
                     const std::vector<std::uint8_t>& bytes) {
  kiv::crypto::Blake3Hasher h;
  h.update(prefix);
  const std::uint8_t zero = 0;
  h.update({&zero, 1});
  h.update(header);
  h.update({bytes.data(), bytes.size()});
  return h.finalize();
}

std::array<std::uint8_t, 4> le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

kiv::Result<LevelList> from_rgba(const kiv::Result<RgbaImage>& image) {
  if (!image) return std::unexpected(image.error());
  return build_image_levels(image->width, image->height, image->bytes);
}

}  // namespace

kiv::Result<LevelList> decode_image_source(const ImageSource& source) {
  struct Visit {
    kiv::Result<LevelList> operator()(const EncodedSource& s) const {
      return decode_encoded_image(*s.bytes);
    }
    kiv::Result<LevelList> operator()(const RgbaSource& s) const {
      return build_image_levels(s.width, s.height, *s.bytes);
    }
    kiv::Result<LevelList> operator()(const AppIconSource& s) const {
      return from_rgba(load_app_icon(s.path, s.size));
    }
    kiv::Result<LevelList> operator()(const SvgSource& s) const {
      return from_rgba(rasterize_svg(*s.bytes, s.size));
    }
    kiv::Result<LevelList> operator()(const PathSource& s) const {
      return load_image_file(s.path, s.size);
    }
    kiv::Result<LevelList> operator()(const UrlSource& s) const {
      return resolve_image_url(s.url, s.size);
    }
  };
  return std::visit(Visit{}, source);
}

std::optional<kiv::Result<LevelList>> ImageHandle::result() const {
  std::lock_guard lock(m_mutex);
  return m_result;
}

kiv::Result<LevelList> ImageHandle::wait() const {
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [&] { return m_result.has_value(); });
  return *m_result;
}

void ImageHandle::set_result(kiv::Result<LevelList> result) {
  {
    std::lock_guard lock(m_mutex);
    // The first result stands and a later one is dropped, so readers never see it change.
    if (m_result) return;
    m_result = std::move(result);
  }
  m_ready.notify_all();
}

std::size_t ImageCache::KeyHash::operator()(const ImageKey& k) const {
  std::size_t h;
  // Keys are BLAKE3 output, so their first bytes are already spread evenly enough to serve as the
  // hash.
  std::memcpy(&h, k.data(), sizeof h);
  return h;
}

ImageCache::ImageCache(WakeCallback wake) {
  auto [sender, receiver] = kiv::make_channel<ImageJob>();
  auto shared = std::make_shared<SharedReceiver>(std::move(receiver));
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when it cannot tell.
  m_workers = processors == 0 ? 1 : std::min(processors, kMaxImageWorkers);
  for (unsigned i = 0; i < m_workers; ++i) {
    try {
      // Detached: dropping the cache must not wait for decodes; each worker
      // owns what it uses and ends when the queue is closed and drained.
      std::thread([shared, wake] { image_worker_main(shared, wake); }).detach();
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "oskel: image worker: %s\n", e.what());
      std::abort();
    }
  }
  m_jobs.emplace(std::move(sender));
}

std::shared_ptr<ImageHandle> ImageCache::request_image(const ImageKey& key, ImageSource source) {
  // One lock covers lookup and insertion, so two callers with the same key cannot both queue a
  // decode. A live handle is returned even if its decode failed; a retry needs every holder to let
  // go first.
  std::lock_guard lock(m_map_mutex);
  if (auto it = m_handles.find(key); it != m_handles.end())
    if (auto live = it->second.lock()) return live;
  // Sweeping dead entries on each miss keeps the map from growing without end.
  std::erase_if(m_handles, [](const auto& entry) { return entry.second.expired(); });
  auto handle = std::make_shared<ImageHandle>(key);
  m_handles[key] = handle;
  if (!m_jobs->send(ImageJob{std::move(source), handle}))
    handle->set_result(kiv::fail(kiv::ErrorKind::internal, "image worker stopped"));
  return handle;
}

// Remembers the key by the buffer's address to spare hashing the same bytes again. An address can
// be reused, so the weak pointer must still lock to the same buffer. One record is kept per
// address: an SVG asked for in turn at 32 and 64 pixels is hashed each time. The contents must not
// change once a key is taken.
ImageKey ImageCache::key_of(const SharedBytes& bytes, std::uint32_t px, bool svg) {
  std::lock_guard lock(m_known_mutex);
  const void* identity = bytes.get();
  if (auto it = m_known.find(identity); it != m_known.end()) {
    const KnownBytes& known = it->second;
    if (known.bytes.lock() == bytes && known.svg == svg && known.px == px) return known.key;
  }
  if (m_known.size() >= 256)
    std::erase_if(m_known, [](const auto& entry) { return entry.second.bytes.expired(); });
  const ImageKey key = svg ? svg_image_key(px, *bytes) : encoded_image_key(*bytes);
  m_known[identity] = {bytes, svg, px, key};
  return key;
}

std::shared_ptr<ImageHandle> image_from_encoded(ImageCache& pool, SharedBytes bytes) {
  const ImageKey key = pool.key_of(bytes, 0, false);
  return pool.request_image(key, EncodedSource{std::move(bytes)});
}

std::shared_ptr<ImageHandle> ImageCache::load_rgba(std::uint32_t width, std::uint32_t height,
                                                   std::vector<std::uint8_t> rgba) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  const ImageKey key = rgba8_image_key(width, height, *bytes);
  return request_image(key, RgbaSource{width, height, std::move(bytes)});
}

std::shared_ptr<ImageHandle> ImageCache::load_svg(SharedBytes bytes, float points) {
  const std::uint32_t px = svg_pixel_size(points);
  const ImageKey key = key_of(bytes, px, true);
  return request_image(key, SvgSource{std::move(bytes), px});
}

// Two pixels a point, rounded up: 14.3 gives 29, 0 gives 1 and 600 is capped at 1024. NaN is
// caught first because it would pass through clamp, and converting it to an integer is undefined.
std::uint32_t svg_pixel_size(float points) {
  const float v = std::ceil(2.0f * points);
  if (std::isnan(v) || std::isinf(v)) return 1;
  return std::uint32_t(std::clamp(v, 1.0f, 1024.0f));
}

ImageKey encoded_image_key(const std::vector<std::uint8_t>& bytes) {
  return content_key("oskel-encoded", {}, bytes);
}

ImageKey rgba8_image_key(std::uint32_t width, std::uint32_t height,
                         const std::vector<std::uint8_t>& bytes) {
  const auto w = le32(width), h = le32(height);
  const std::array<std::uint8_t, 8> header{w[0], w[1], w[2], w[3], h[0], h[1], h[2], h[3]};
  return content_key("oskel-rgba8", header, bytes);
}

ImageKey svg_image_key(std::uint32_t px, const std::vector<std::uint8_t>& bytes) {
  return content_key("oskel-svg", le32(px), bytes);
}

}  // namespace oskel
