/*
 * Keeps a cairo ARGB32 image surface behind an opaque pointer and draws solid paths, strokes and
 * images into it under an affine transform. Each drawing call makes its own cairo context and
 * destroys it, so only the pixels carry over from one call to the next. Colours go in as straight
 * alpha, but stored pixels are premultiplied, and the byte conversions keep them so except where
 * straight values are asked for. Code that touches the pixel memory directly flushes the surface
 * first, and marks it dirty after writing.
 */
#include "kiv-draw/raster.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiv::draw {

namespace {

cairo_surface_t* surface_of(void* p) {
  return static_cast<cairo_surface_t*>(p);
}

// Cairo takes the matrix column by column, so ky comes before kx: x' = sx*x + kx*y + tx and y' =
// ky*x + sy*y + ty.
cairo_matrix_t to_cairo(const Affine& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.sx, t.ky, t.kx, t.sy, t.tx, t.ty);
  return m;
}

// Replaces whatever path the context held. Cairo transforms points as they are added, so the
// matrix must be set before this call. The current point is tracked here because quadratics are
// rewritten as cubics, which need their start point.
void append_path(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  Vec2 current{}, start{};
  for (const PathCommand& c : path.commands) {
    switch (c.verb) {
      case PathVerb::move:
        cairo_move_to(cr, c.p[0].x, c.p[0].y);
        current = start = c.p[0];
        break;
      case PathVerb::line:
        cairo_line_to(cr, c.p[0].x, c.p[0].y);
        current = c.p[0];
        break;
      case PathVerb::quadratic: {
        // The same curve as a cubic: controls two thirds of the way to the
        // quadratic's control point.
        const Vec2 q = c.p[0], e = c.p[1];
        // On one axis, a curve from 0 to 6 with control 3 gets cubic controls 2 and 4.
        cairo_curve_to(cr, current.x + 2.0 / 3 * (q.x - current.x),
                       current.y + 2.0 / 3 * (q.y - current.y), e.x + 2.0 / 3 * (q.x - e.x),
                       e.y + 2.0 / 3 * (q.y - e.y), e.x, e.y);
        current = e;
        break;
      }
      case PathVerb::cubic:
        cairo_curve_to(cr, c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y);
        current = c.p[2];
        break;
      case PathVerb::close:
        cairo_close_path(cr);
        // Closing returns the pen to the start of the subpath, and a quadratic that follows must
        // be computed from there.
        current = start;
        break;
    }
  }
}

// A drawing context with the mask applied as an anti-aliased clip.
cairo_t* context(void* surface, const CoverageMask* mask) {
  cairo_t* cr = cairo_create(surface_of(surface));
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  if (mask) {
    // The mask is in device space, so it has to be clipped while the new context still has its
    // identity matrix. Callers set their own transform afterwards, which leaves the clip where it
    // is. The caller also owns the returned context and must destroy it.
    append_path(cr, mask->device_path);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
  }
  return cr;
}

void set_paint(cairo_t* cr, Paint p) {
  cairo_set_source_rgba(cr, p.r, p.g, p.b, p.a);
}

}  // namespace

Affine Affine::rotate(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// The product applies b first and then a. With a moving by (10, 0) and b a quarter turn, (1, 0)
// becomes (0, 1) and then (10, 1).
Affine operator*(const Affine& a, const Affine& b) {
  return {a.sx * b.sx + a.kx * b.ky,        a.ky * b.sx + a.sy * b.ky,
          a.sx * b.kx + a.kx * b.sy,        a.ky * b.kx + a.sy * b.sy,
          a.sx * b.tx + a.kx * b.ty + a.tx, a.ky * b.tx + a.sy * b.ty + a.ty};
}

Paint rgb_paint(Rgb rgb, float opacity) {
  // Alpha snaps to a multiple of 1/255 after clamping: opacity 0.5 gives 127.5, which rounds to
  // 128/255.
  const float a = std::round(std::clamp(opacity, 0.0f, 1.0f) * 255) / 255;
  return {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, a};
}

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
  // Cairo image surfaces go no larger than 32767 on a side; the limit also keeps the casts to int
  // lossless.
  if (width == 0 || height == 0 || width > 32767 || height > 32767) return std::nullopt;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  // Cairo reports failure through an error surface rather than a null pointer, so the status must
  // be checked.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return std::nullopt;
  }
  return Pixmap(s, width, height);
}

std::optional<Pixmap> Pixmap::from_rgba(std::uint32_t width, std::uint32_t height,
                                        const std::vector<std::uint8_t>& rgba) {
  // load_rgba reads without bounds checks and relies on this exact size. Widening to size_t first
  // keeps the product from wrapping at 32 bits.
  if (rgba.size() != std::size_t(width) * height * 4) return std::nullopt;
  auto pixmap = create(width, height);
  if (pixmap) pixmap->load_rgba(rgba);
  return pixmap;
}

Pixmap::Pixmap(void* surface, std::uint32_t width, std::uint32_t height)
    : m_surface(surface), m_width(width), m_height(height) {}

// The moved-from object keeps its dimensions but has a null surface, which the destructor skips.
Pixmap::Pixmap(Pixmap&& other) noexcept
    : m_surface(std::exchange(other.m_surface, nullptr)),
      m_width(other.m_width),
      m_height(other.m_height) {}

Pixmap& Pixmap::operator=(Pixmap&& other) noexcept {
  // Without this test, self-assignment would destroy the surface and then go on holding it.
  if (this != &other) {
    if (m_surface) cairo_surface_destroy(surface_of(m_surface));
    m_surface = std::exchange(other.m_surface, nullptr);
    m_width = other.m_width;
    m_height = other.m_height;
  }
  return *this;
}

Pixmap::~Pixmap() {
  if (m_surface) cairo_surface_destroy(surface_of(m_surface));
}

void Pixmap::fill(Paint paint) {
  cairo_t* cr = cairo_create(surface_of(m_surface));
  // SOURCE overwrites the pixels, alpha included; the default operator would blend a translucent
  // paint over the old contents.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_paint(cr, paint);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void Pixmap::fill_path(const Path& path, Paint paint, const Affine& transform,
                       const CoverageMask* mask) {
  if (!path.drawable()) return;
  cairo_t* cr = context(m_surface, mask);
  const cairo_matrix_t m = to_cairo(transform);
  cairo_set_matrix(cr, &m);
  append_path(cr, path);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  set_paint(cr, paint);
  cairo_fill(cr);
  cairo_destroy(cr);
}

void Pixmap::stroke_path(const Path& path, Paint paint, const StrokeStyle& style,
                         const Affine& transform, const CoverageMask* mask) {
  if (!path.drawable()) return;
  cairo_t* cr = context(m_surface, mask);
  const cairo_matrix_t m = to_cairo(transform);
  cairo_set_matrix(cr, &m);
  append_path(cr, path);
  // The width is in the path's own units, since the transform is still set when the stroke is
  // made: width 2 under a scale of 3 covers 6 pixels.
  cairo_set_line_width(cr, style.width);
  cairo_set_line_cap(cr, style.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(
      cr, style.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, style.miter_limit);
  set_paint(cr, paint);
  cairo_stroke(cr);
  cairo_destroy(cr);
}

// The caller must supply width * height * 4 bytes of premultiplied RGBA. They are copied into a
// temporary pixmap that lives until the drawing is done.
void Pixmap::draw_image(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                        const Affine& transform) {
  auto source = Pixmap::create(width, height);
  if (!source) return;
  source->load_rgba({rgba, rgba + std::size_t(width) * height * 4});
  cairo_matrix_t m = to_cairo(transform);
  // A pattern matrix maps destination to source, hence the inverse: at double size, destination x
  // = 10 samples source x = 5. A transform with no inverse, such as a zero scale, draws nothing.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
  cairo_t* cr = cairo_create(surface_of(m_surface));
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface_of(source->m_surface));
  cairo_pattern_set_matrix(pattern, &m);
  // Cubic resampling when the image is scaled; a pixel-for-pixel copy stays exact.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BEST);
  cairo_set_source(cr, pattern);
  // Painting covers the whole surface, but a surface pattern is transparent outside its image by
  // default, so other pixels keep their values.
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
}

std::vector<std::uint8_t> Pixmap::rgba() const {
  cairo_surface_t* s = surface_of(m_surface);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<std::uint8_t> out(std::size_t(m_width) * m_height * 4);
  for (std::uint32_t y = 0; y < m_height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    std::uint8_t* o = out.data() + std::size_t(y) * m_width * 4;
    for (std::uint32_t x = 0; x < m_width; ++x, o += 4) {
      // Cairo stores each pixel as a native-endian word with alpha on top, so shifts give the same
      // bytes on any machine: 0x80402010 becomes 40 20 10 80 in hex. The values stay
      // premultiplied.
      const std::uint32_t v = row[x];
      o[0] = std::uint8_t(v >> 16);
      o[1] = std::uint8_t(v >> 8);
      o[2] = std::uint8_t(v);
      o[3] = std::uint8_t(v >> 24);
    }
  }
  return out;
}

std::vector<std::uint8_t> Pixmap::straight_rgba() const {
  std::vector<std::uint8_t> out = rgba();
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const std::uint32_t a = out[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      // Divides alpha back out, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. Alpha 0 is handled apart to avoid dividing by zero, and the minimum stops a channel
      // larger than its alpha from wrapping.
      out[i + c] = a == 0 ? 0 : std::uint8_t(std::min(255u, (out[i + c] * 255u + a / 2) / a));
    }
  }
  return out;
}

// Copies whole rows at cairo's stride in native byte order, which is the layout from_raw expects
// back.
std::vector<std::uint8_t> Pixmap::raw() const {
  cairo_surface_t* s = surface_of(m_surface);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return {data, data + std::size_t(cairo_image_surface_get_stride(s)) * m_height};
}

std::optional<Pixmap> Pixmap::from_raw(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& raw) {
  auto pixmap = create(width, height);
  if (!pixmap) return pixmap;
  cairo_surface_t* s = surface_of(pixmap->m_surface);
  // The expected size depends on the stride, so the surface has to exist before the check. On a
  // mismatch the pixmap's destructor releases it.
  if (raw.size() != std::size_t(cairo_image_surface_get_stride(s)) * height) return std::nullopt;
  cairo_surface_flush(s);
  std::memcpy(cairo_image_surface_get_data(s), raw.data(), raw.size());
  cairo_surface_mark_dirty(s);
  return pixmap;
}

// Inverse of rgba(): packs premultiplied bytes into words without changing their values. The input
// must hold m_width * m_height * 4 bytes.
void Pixmap::load_rgba(const std::vector<std::uint8_t>& rgba) {
  cairo_surface_t* s = surface_of(m_surface);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (std::uint32_t y = 0; y < m_height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    const std::uint8_t* p = rgba.data() + std::size_t(y) * m_width * 4;
    for (std::uint32_t x = 0; x < m_width; ++x, p += 4) {
      row[x] =
          std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  // Tells cairo the pixels changed behind its back, so that it drops anything it has cached for
  // the surface.
  cairo_surface_mark_dirty(s);
}

}  // namespace kiv::draw
