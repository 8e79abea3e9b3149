#pragma once
// The 2D rasteriser the drawing renders through (cairo image surfaces):
// premultiplied RGBA pixmaps, anti-aliased non-zero fills and strokes under
// an affine transform with an optional coverage mask, and pixmaps drawn into
// pixmaps with cubic filtering.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kiv-draw/path.h"

namespace kiv::draw {

// x' = sx·x + kx·y + tx, y' = ky·x + sy·y + ty.
struct Affine {
  float sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;
  static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(float x, float y) { return {x, 0, 0, y, 0, 0}; }
  static Affine rotate(float radians);
  Vec2 apply(Vec2 p) const { return {sx * p.x + kx * p.y + tx, ky * p.x + sy * p.y + ty}; }
};
// a · b applies b first.
Affine operator*(const Affine& a, const Affine& b);

// Straight-alpha colour, components 0 to 1 (sRGB).
struct Paint {
  float r = 0, g = 0, b = 0, a = 1;
};
// An ink colour at an opacity: alpha = round(clamp(opacity) × 255) / 255.
Paint rgb_paint(Rgb rgb, float opacity);

enum class LineCap : std::uint8_t { butt, round };
enum class LineJoin : std::uint8_t { miter, round };
struct StrokeStyle {
  float width = 1;
  LineCap cap = LineCap::round;
  LineJoin join = LineJoin::round;
  float miter_limit = 4;
};

// The coverage of a path filled (non-zero, anti-aliased) in device pixels:
// drawing through it keeps only what lies inside the path.
struct CoverageMask {
  Path device_path;
};

class Pixmap {
 public:
  // Transparent; none when the size is 0 or too large for the rasteriser.
  static std::optional<Pixmap> create(std::uint32_t width, std::uint32_t height);
  // From premultiplied RGBA8 bytes.
  static std::optional<Pixmap> from_rgba(std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::uint8_t>& rgba);
  Pixmap(Pixmap&&) noexcept;
  Pixmap& operator=(Pixmap&&) noexcept;
  ~Pixmap();

  std::uint32_t width() const { return m_width; }
  std::uint32_t height() const { return m_height; }

  void fill(Paint paint);
  // Non-drawable paths draw nothing.
  void fill_path(const Path& path, Paint paint, const Affine& transform,
                 const CoverageMask* mask = nullptr);
  void stroke_path(const Path& path, Paint paint, const StrokeStyle& style, const Affine& transform,
                   const CoverageMask* mask = nullptr);
  // Premultiplied RGBA8 image drawn source-over through the transform.
  void draw_image(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                  const Affine& transform);

  // Premultiplied RGBA8 bytes, and the same with straight alpha.
  std::vector<std::uint8_t> rgba() const;
  std::vector<std::uint8_t> straight_rgba() const;
  void load_rgba(const std::vector<std::uint8_t>& rgba);
  // The pixels in the rasteriser's own byte order, for plain copies.
  std::vector<std::uint8_t> raw() const;
  static std::optional<Pixmap> from_raw(std::uint32_t width, std::uint32_t height,
                                        const std::vector<std::uint8_t>& raw);

 private:
  Pixmap(void* surface, std::uint32_t width, std::uint32_t height);
  void* m_surface = nullptr;  // cairo_surface_t
  std::uint32_t m_width = 0, m_height = 0;
};

}  // namespace kiv::draw
