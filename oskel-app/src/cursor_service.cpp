#include "oskel-app/cursor_service.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "oskel-image/decode.h"

namespace oskel {

namespace win = kiv::window;

namespace {

win::CursorIcon named_icon(CursorKind kind) {
  switch (kind) {
    case CursorKind::Pointer:
      return win::CursorIcon::pointer;
    case CursorKind::Text:
      return win::CursorIcon::text;
    case CursorKind::Grab:
      return win::CursorIcon::grab;
    case CursorKind::Grabbing:
      return win::CursorIcon::grabbing;
    case CursorKind::NotAllowed:
      return win::CursorIcon::not_allowed;
    case CursorKind::Move:
      return win::CursorIcon::move;
    case CursorKind::ColResize:
      return win::CursorIcon::col_resize;
    case CursorKind::RowResize:
      return win::CursorIcon::row_resize;
    case CursorKind::Crosshair:
      return win::CursorIcon::crosshair;
    default:
      return win::CursorIcon::default_;
  }
}

uint32_t target_size(uint32_t size, float s) {
  const double scaled = std::round(static_cast<double>(size) * s / 2.0);
  if (!(scaled >= 1)) return 1;
  if (scaled >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(scaled);
}

uint32_t hotspot(float point, float s, uint32_t size) {
  const double v = std::floor(static_cast<double>(point) * s);
  const uint32_t clamped = !(v > 0)            ? 0
                           : v >= 4294967295.0 ? 4294967295u
                                               : static_cast<uint32_t>(v);
  return std::min(clamped, size - 1);
}

// Straight RGBA resampled with a triangle filter whose support widens with
// the downscale ratio; colours are weighted by alpha (premultiplied) so
// transparent pixels do not darken the edges.
std::vector<uint8_t> resample(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh,
                              uint32_t dw, uint32_t dh) {
  std::vector<float> pre(src.size());
  for (size_t i = 0; i < src.size(); i += 4) {
    const uint32_t a = src[i + 3];
    for (int c = 0; c < 3; ++c) {
      const uint32_t premultiplied = (src[i + c] * a + 127) / 255;  // whole steps, as stored
      pre[i + c] = static_cast<float>(premultiplied);
    }
    pre[i + 3] = static_cast<float>(a);
  }
  const auto pass = [](const std::vector<float>& in, uint32_t in_len, uint32_t out_len,
                       uint32_t lines, bool horizontal, uint32_t in_w) {
    const uint32_t out_w = horizontal ? out_len : in_w;
    const uint32_t out_h = horizontal ? lines : out_len;
    std::vector<float> out(static_cast<size_t>(out_w) * out_h * 4, 0);
    const double ratio = static_cast<double>(in_len) / out_len;
    const double support = std::max(1.0, ratio);
    for (uint32_t o = 0; o < out_len; ++o) {
      const double centre = (o + 0.5) * ratio;
      const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
      const int hi =
          std::min(static_cast<int>(in_len) - 1, static_cast<int>(std::ceil(centre + support)));
      double total = 0;
      for (int i = lo; i <= hi; ++i)
        total += std::max(0.0, 1 - std::abs(i + 0.5 - centre) / support);
      for (uint32_t line = 0; line < lines; ++line) {
        double acc[4] = {0, 0, 0, 0};
        for (int i = lo; i <= hi; ++i) {
          const double w = std::max(0.0, 1 - std::abs(i + 0.5 - centre) / support);
          if (w == 0) continue;
          const size_t at = horizontal ? (static_cast<size_t>(line) * in_w + i) * 4
                                       : (static_cast<size_t>(i) * in_w + line) * 4;
          for (int c = 0; c < 4; ++c) acc[c] += w * in[at + c];
        }
        const size_t to = horizontal ? (static_cast<size_t>(line) * out_w + o) * 4
                                     : (static_cast<size_t>(o) * out_w + line) * 4;
        for (int c = 0; c < 4; ++c)
          out[to + c] = total > 0 ? static_cast<float>(acc[c] / total) : 0;
      }
    }
    return out;
  };
  const std::vector<float> wide = pass(pre, sw, dw, sh, true, sw);
  const std::vector<float> both = pass(wide, sh, dh, dw, false, dw);
  std::vector<uint8_t> out(both.size());
  for (size_t i = 0; i < both.size(); i += 4) {
    const uint32_t a = static_cast<uint32_t>(std::clamp(std::lround(both[i + 3]), 0L, 255L));
    out[i + 3] = static_cast<uint8_t>(a);
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = static_cast<uint32_t>(std::clamp(std::lround(both[i + c]), 0L, 255L));
      out[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
    }
  }
  return out;
}

void show_image(CursorTarget& target, const kiv::Result<win::CustomCursor>& made) {
  if (made && target.set_image(*made)) return;
  target.set_named(win::CursorIcon::default_);
}

// Makes the cursor for (key, scale) and puts it on the window; an image the
// decoders or the windowing layer refuse is reported once, shows the arrow
// and is cached as failed, so it is not tried again while its entry stays.
void make_and_show(CursorImageCache& cache, CursorTarget& target, const CursorImageKey& key,
                   float scale) {
  auto result = make_cursor_image(key, scale);
  if (result) {
    if (auto shown = target.set_image(*result); !shown) result = std::unexpected(shown.error());
  }
  if (!result) {
    const size_t length = key.bytes ? key.bytes->size() : 0;
    std::fprintf(stderr, "oskel: cursor image (%zu bytes) shows the arrow instead: %s\n", length,
                 result.error().message.c_str());
    target.set_named(win::CursorIcon::default_);
  }
  cache.add(key, scale, std::move(result));
}

void apply(WindowCursorState& state, const std::shared_ptr<CursorTarget>& target,
           CursorImageCache& cache, PendingImageCursors& pending, const Cursor& cursor,
           float scale) {
  std::erase_if(pending, [&](const PendingImageCursor& p) { return p.target == target; });
  if (cursor.kind == CursorKind::Hidden) {
    (void)target->set_image(state.invisible);
    return;
  }
  if (cursor.kind != CursorKind::Image) {
    target->set_named(named_icon(cursor.kind));
    return;
  }
  if (auto cached = cache.take(cursor.image, scale)) {
    show_image(*target, *cached);
    return;
  }
  pending.push_back({target, cursor.image, scale});
}

}  // namespace

bool CursorImageKey::operator==(const CursorImageKey& other) const {
  if (std::bit_cast<uint32_t>(hotspot_x) != std::bit_cast<uint32_t>(other.hotspot_x) ||
      std::bit_cast<uint32_t>(hotspot_y) != std::bit_cast<uint32_t>(other.hotspot_y)) {
    return false;
  }
  if (bytes == other.bytes) return true;
  return bytes && other.bytes && *bytes == *other.bytes;
}

std::optional<kiv::Result<win::CustomCursor>> CursorImageCache::take(const CursorImageKey& key,
                                                                     float scale) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->key == key && std::bit_cast<uint32_t>(it->scale) == std::bit_cast<uint32_t>(scale)) {
      m_entries.splice(m_entries.end(), m_entries, it);
      return m_entries.back().made;
    }
  }
  return std::nullopt;
}

void CursorImageCache::add(CursorImageKey key, float scale, kiv::Result<win::CustomCursor> made) {
  const uint64_t cost = made ? uint64_t{made->width} * made->height * 4 : 0;
  m_entries.push_back({std::move(key), scale, std::move(made), cost});
  m_cost += cost;
  while ((m_entries.size() > kCursorCacheEntries || m_cost > kCursorCacheBytes) &&
         m_entries.size() > 1) {
    m_cost -= m_entries.front().cost;
    m_entries.pop_front();
  }
}

ExclusiveBorrow<CursorImageCache> borrow_ui_thread_cursor_cache() {
  thread_local CursorImageCache cache;
  thread_local bool borrowed = false;
  return {cache, borrowed, "the cursor image cache"};
}

ExclusiveBorrow<PendingImageCursors> borrow_ui_thread_pending_cursors() {
  thread_local PendingImageCursors pending;
  thread_local bool borrowed = false;
  return {pending, borrowed, "the pending image cursors"};
}

void apply_pending_image_cursors(CursorImageCache& cache, PendingImageCursors& pending) {
  for (const PendingImageCursor& request : std::exchange(pending, {})) {
    if (!request.target->window_open()) continue;
    if (auto cached = cache.take(request.key, request.scale))
      show_image(*request.target, *cached);
    else
      make_and_show(cache, *request.target, request.key, request.scale);
  }
}

kiv::Result<win::CustomCursor> make_cursor_image(const CursorImageKey& key, float scale) {
  if (!key.bytes) return kiv::fail(kiv::ErrorKind::invalid_input, "no image bytes");
  RgbaImage image = KIV_TRY(decode_raster(*key.bytes));
  if (image.width > kCursorImageLimit || image.height > kCursorImageLimit) {
    return kiv::fail(kiv::ErrorKind::invalid_input,
                     std::to_string(image.width) + "\u00d7" + std::to_string(image.height) +
                         " px is over the " + std::to_string(kCursorImageLimit) + " px limit");
  }
  const float s = std::isfinite(scale) && scale > 0 ? scale : 2.0f;
  const uint32_t w = target_size(image.width, s), h = target_size(image.height, s);
  if (w >= 65536)
    return kiv::fail(kiv::ErrorKind::invalid_input, std::to_string(w) + " px is too big");
  if (h >= 65536)
    return kiv::fail(kiv::ErrorKind::invalid_input, std::to_string(h) + " px is too big");
  win::CustomCursor cursor;
  cursor.width = w;
  cursor.height = h;
  cursor.hotspot_x = hotspot(key.hotspot_x, s, w);
  cursor.hotspot_y = hotspot(key.hotspot_y, s, h);
  cursor.rgba = (w == image.width && h == image.height)
                    ? std::move(image.bytes)
                    : resample(image.bytes, image.width, image.height, w, h);
  return cursor;
}

WindowCursorState default_cursor_image() {
  WindowCursorState state;
  state.invisible = {1, 1, 0, 0, {0, 0, 0, 0}};
  return state;
}

void set_window_cursor(WindowCursorState& state, const std::shared_ptr<CursorTarget>& target,
                       CursorImageCache& cache, PendingImageCursors& pending, const Cursor& cursor,
                       bool pointer_inside, float scale) {
  if (!pointer_inside) {
    const bool had = std::exchange(state.has_last, false);
    state.last = Cursor{};
    if (had) apply(state, target, cache, pending, Cursor{}, scale);
    return;
  }
  const bool had = state.has_last;
  const Cursor previous = std::exchange(state.last, cursor);
  state.has_last = true;
  if (cursor.kind == CursorKind::Image) {
    const float old_scale = std::exchange(state.last_scale, scale);
    if (had && previous.kind == CursorKind::Image && previous.image == cursor.image &&
        std::bit_cast<uint32_t>(old_scale) == std::bit_cast<uint32_t>(scale)) {
      return;
    }
  } else if (had && previous.kind == cursor.kind) {
    return;
  }
  apply(state, target, cache, pending, cursor, scale);
}

}  // namespace oskel
