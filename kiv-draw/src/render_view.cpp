/*
 * Paints the drawing into the canvas image from the bottom up: background or dotted paper,
 * picture, items, overlays. render_view returns early when nothing it compares has changed;
 * otherwise it takes the layer beneath the items from the render cache or has paint_base build it
 * anew. The cache is borrowed just while that layer is settled and is given back before the first
 * item is painted.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kiv-draw/geometry.h"
#include "kiv-draw/render.h"
#include "kiv-draw/selection.h"

namespace kiv::draw {

namespace {

constexpr std::uint32_t kMaxPictureWidth = 536'870'911;

// Rounds half away from zero: 800.5 gives 801, 0.4 gives 0. The negated test also sends NaN and
// negative sizes to 0, for which render_view draws nothing.
std::uint32_t device_size(float v) {
  const float r = std::round(v);
  if (!(r > 0)) return 0;
  // As a float this bound is 2^32. Values from there on are capped because converting them would
  // be undefined behaviour.
  return r >= 4294967295.0f ? 4294967295u : std::uint32_t(r);
}

float encode_srgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// Holds the render cache for one render; a second render inside it is a
// programming error.
class CacheBorrow {
 public:
  explicit CacheBorrow(RenderCache& cache) : m_cache(cache) {
    if (cache.borrowed) {
      std::fputs("kiv: the drawing's render cache is already borrowed\n", stderr);
      std::abort();
    }
    cache.borrowed = true;
  }
  ~CacheBorrow() { m_cache.borrowed = false; }
  CacheBorrow(const CacheBorrow&) = delete;
  CacheBorrow& operator=(const CacheBorrow&) = delete;
  RenderCache* operator->() { return &m_cache; }

 private:
  RenderCache& m_cache;
};

bool clipped_to_image(const DrawDoc& doc) {
  return doc.picture && doc.confine_to_picture && doc.picture_rect.w > 0 && doc.picture_rect.h > 0;
}

std::optional<Pixmap> paint_base(const DrawDoc& doc, std::uint32_t w, std::uint32_t h, float scale,
                                 Paint background, const Affine& view) {
  auto base = Pixmap::create(w, h);
  if (!base) return base;
  const bool dark = doc.dark_canvas;
  if (doc.annotate_mode) {
    base->fill(background);
  } else {
    base->fill(rgb_paint(paper_rgb(dark), 1));
    draw_dot_grid(*base, {doc.view_offset.x, doc.view_offset.y}, doc.zoom, dot_rgb(dark), scale,
                  dot_alpha(dark));
  }
  if (doc.picture && doc.picture_rect.w > 0) {
    const RgbaImage& picture = *doc.picture;
    const Rect r = doc.picture_rect;
    // The rightmost factor acts first: picture pixels are scaled to the placement, moved to its
    // corner, then taken through the view. A picture 200 pixels wide placed 100 wide is scaled by
    // 0.5.
    const Affine t = view * Affine::translate(r.x, r.y) *
                     Affine::scale(r.w / float(picture.width), r.h / float(picture.height));
    base->draw_image(picture.rgba.data(), picture.width, picture.height, t);
  }
  return base;
}

}  // namespace

Rgb paper_rgb(bool dark) {
  return dark ? Rgb{0x19, 0x17, 0x13} : Rgb{0xfb, 0xf9, 0xf4};
}
Rgb dot_rgb(bool dark) {
  return dark ? Rgb{0xff, 0xf6, 0xe0} : Rgb{0x3c, 0x32, 0x1e};
}
float dot_alpha(bool dark) {
  return dark ? 0.56f : 0.52f;
}

Paint palette_paint(oskel::Color color) {
  const Paint p{encode_srgb(color.r), encode_srgb(color.g), encode_srgb(color.b),
                std::clamp(color.a, 0.0f, 1.0f)};
  // NaN survives the clamps above; one such channel turns the whole paint opaque black.
  for (float c : {p.r, p.g, p.b, p.a}) {
    if (!std::isfinite(c) || c > 1) return {0, 0, 0, 1};
  }
  return p;
}

// Red lands in the top byte, alpha in the lowest. Adding 0.5 before truncation rounds to the
// nearest step, so 0.5 becomes 128.
std::uint32_t pack_rgba(Paint p) {
  auto byte = [](float c) { return std::uint32_t(std::clamp(c * 255 + 0.5f, 0.0f, 255.0f)); };
  return byte(p.r) << 24 | byte(p.g) << 16 | byte(p.b) << 8 | byte(p.a);
}

// Doubles or halves the spacing until neighbouring dots are 40 to just under 80 units apart before
// scale is applied. Zoom 0.5 gives sp = 80 and zoom 2 gives sp = 20, both with g = 40.
void draw_dot_grid(Pixmap& pixmap, Vec2 pan, float zoom, Rgb color, float scale, float alpha) {
  if (!(zoom > 0)) return;
  float sp = 40;
  while (sp * zoom < 40) sp *= 2;
  while (sp * zoom >= 80) sp /= 2;
  const float g = sp * zoom;
  auto positions = [&](float pan_axis, std::uint32_t extent) {
    std::vector<std::pair<std::int64_t, float>> out;
    // First grid index at or past the view's edge. With pan 50 and sp 40 it is ceil(-1.25) = -1,
    // which lies at -40 + 50 = 10.
    const auto first = std::int64_t(std::ceil(-pan_axis / sp));
    for (std::int64_t i = first;; ++i) {
      const float at = (float(i) * sp + pan_axis) * zoom * scale;
      if (!(at <= float(extent))) break;
      out.push_back({i, at});
    }
    return out;
  };
  const auto columns = positions(pan.x, pixmap.width());
  const auto rows = positions(pan.y, pixmap.height());
  const float r = 1.6f * scale;
  Path major, minor;
  for (const auto& [j, y] : rows) {
    for (const auto& [i, x] : columns) {
      Path& path = (i % 2 == 0 && j % 2 == 0) ? major : minor;
      path.add_oval({x - r, y - r, 2 * r, 2 * r});
    }
  }
  auto pass = [&](const Path& path, float f) {
    if (!(f > 0)) return;
    pixmap.fill_path(path, rgb_paint(color, alpha * f), {});
  };
  pass(major, 1);
  // Minor dots fade in as they spread: 0 at g = 40, about 0.42 at 60, near 1 just below 80. At 80
  // sp halves and the old dots all get even indices, so they turn major at full strength without a
  // visible jump.
  pass(minor, ((g / 40) * (g / 40) - 1) / 3);
}

void render_view(DrawDoc& doc, const ViewPalette& palette, float scale) {
  const std::uint32_t w = device_size(doc.canvas_size.w * scale);
  const std::uint32_t h = device_size(doc.canvas_size.h * scale);
  if (w == 0 || h == 0) return;
  const std::uint8_t dark = doc.dark_canvas ? 1 : 0;
  std::optional<Pixmap> picture;
  {
    CacheBorrow cache(doc.render_cache);
    // Whatever else should show, such as a changed item or palette, must come with a new revision.
    // A last_dark of 2 matches neither theme and forces a paint.
    if (cache->last_dark != 2 && cache->last_revision == doc.revision && cache->last_width == w &&
        cache->last_height == h && cache->last_dark == dark && cache->last_scale == scale) {
      return;
    }
    const Paint background = palette_paint(palette.background);
    // The revision is left out of this key, so edits to items reuse the base, while a new pan,
    // zoom, size or theme repaints it.
    BaseKey key;
    if (doc.picture) {
      key.image = 1;
      key.image_rect = doc.picture_rect;
    }
    key.width = w;
    key.height = h;
    key.scale = scale;
    key.pan_x = doc.view_offset.x;
    key.pan_y = doc.view_offset.y;
    key.zoom = doc.zoom;
    key.background = pack_rgba(background);
    key.dark = dark;
    if (cache->base_pixels && cache->base == key) {
      picture = Pixmap::from_raw(w, h, *cache->base_pixels);
    }
    if (!picture) {
      if (w > kMaxPictureWidth) {
        // Leaves before the last_ fields are written, so the next call tries again instead of
        // taking the view as painted.
        cache->base_pixels.reset();
        return;
      }
      const float k = scale * doc.zoom;
      const Affine view =
          Affine::scale(k, k) * Affine::translate(doc.view_offset.x, doc.view_offset.y);
      picture = paint_base(doc, w, h, scale, background, view);
      if (!picture) {
        cache->base_pixels.reset();
        return;
      }
      cache->base = key;
      cache->base_pixels = picture->raw();
    }
    cache->last_revision = doc.revision;
    cache->last_width = w;
    cache->last_height = h;
    cache->last_scale = scale;
    cache->last_dark = dark;
  }

  const float k = scale * doc.zoom;
  std::optional<CoverageMask> mask;
  if (clipped_to_image(doc)) {
    const Rect r = doc.picture_rect;
    const Affine view =
        Affine::scale(k, k) * Affine::translate(doc.view_offset.x, doc.view_offset.y);
    const Vec2 a = view.apply({r.x, r.y}), b = view.apply({r.x + r.w, r.y + r.h});
    mask.emplace();
    mask->device_path.add_rect({a.x, a.y, b.x - a.x, b.y - a.y});
  }
  // The visible document area plus a margin of 64 view units on each side. At zoom 2 with no pan
  // and a canvas 800 wide, left is -32 and right is 432.
  const float left = -doc.view_offset.x - 64 / doc.zoom, top = -doc.view_offset.y - 64 / doc.zoom;
  const float right = left + doc.canvas_size.w / doc.zoom + 128 / doc.zoom;
  const float bottom = top + doc.canvas_size.h / doc.zoom + 128 / doc.zoom;
  const Affine transform{k, 0, 0, k, doc.view_offset.x * k, doc.view_offset.y * k};
  const auto* erase = doc.gesture ? std::get_if<gesture::Erase>(&*doc.gesture) : nullptr;
  for (const DrawItem* item : doc_items_in_paint_order(doc)) {
    const Rect b = item_bounds(*item);
    if (!(b.x < right && b.x + b.w > left && b.y < bottom && b.y + b.h > top)) continue;
    const bool erasing = erase && std::find(erase->marked.begin(), erase->marked.end(), item->id) !=
                                      erase->marked.end();
    render_item(*picture, *item, transform, doc.dark_canvas, mask ? &*mask : nullptr,
                erasing ? 0.3f : 1.0f);
  }
  draw_overlays(*picture, doc, palette, scale);
  oskel::pixels_set_rgba(doc.canvas_image, w, h, picture->rgba());
}

}  // namespace kiv::draw
