/*
 * Reduces a frame's draw instances to a coarse grid of colours. rasterize_frame walks the
 * instances in paint order and keeps a stack of layers; coverage_shapes turns an instance into
 * weighted boxes, and paint_shape blends those into the top layer. When a scope ends, composite
 * folds its layer into the one below. Blending uses linear colours premultiplied by alpha, and
 * only the finished grid is converted to Oklab and packed as 16-bit fixed point. Readers go back
 * through lab_of and oklab_to_linear_srgb.
 */
#include "oskel-gate/frame_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "instance_readers.h"

namespace oskel {

// Mixes the channels into three cone responses, takes cube roots, then mixes again into lightness
// and two colour axes. Each row of the first matrix sums to 1, so white (1, 1, 1) gives L = 1 with
// a and b near 0. std::cbrt also accepts negative input, where std::pow would give NaN.
std::array<float, 3> linear_srgb_to_oklab(float r, float g, float b) {
  const float l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
  const float m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
  const float s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;
  const float l_ = std::cbrt(l), m_ = std::cbrt(m), s_ = std::cbrt(s);
  return {0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_,
          1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_,
          0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_};
}

// Runs the steps backwards, with cubes undoing the cube roots. Results can fall outside 0 to 1, so
// callers have to clamp them.
std::array<float, 3> oklab_to_linear_srgb(float L, float a, float b) {
  const float l_ = L + 0.3963377774f * a + 0.2158037573f * b;
  const float m_ = L - 0.1055613458f * a - 0.0638541728f * b;
  const float s_ = L - 0.0894841775f * a - 1.2914855480f * b;
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
          -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
          -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

namespace {

// Stores 8192 steps per unit, so 0.5 becomes 4096 and the range ends just short of 4 either way.
// NaN is handled first because clamp would let it through to the integer cast.
std::int16_t fixed_component(float v) {
  if (std::isnan(v)) return 0;
  const float scaled = std::round(v * 8192.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32767.0f, 32767.0f));
}

// Rounds up so that a partly filled last cell still counts: two and a half cells give 3. Zero,
// negative and NaN sizes give 1, so a grid is never empty.
std::uint64_t cell_count(float logical) {
  if (std::isnan(logical)) return 1;
  const double cells = std::max(std::ceil(static_cast<double>(logical) / kRasterCellPoints), 1.0);
  if (cells >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(cells);
}

using Rgba = std::array<float, 4>;
using Box = std::array<float, 4>;  // x0, y0, x1, y1

Rgba rgba(const Vec4& v) {
  return {v.x, v.y, v.z, v.w};
}
// A negative d grows the box, which the shadow case relies on.
Box inset(const Box& b, float d) {
  return {b[0] + d, b[1] + d, b[2] - d, b[3] - d};
}

// A box with uniform coverage, optionally with a hole cut out and a vertical colour run. The with_
// builders return a reference to the temporary they are called on, so a chain must be used up
// within the same expression, as push_back does.
struct CoverageShape {
  Box rect{};
  float weight = 1;
  Rgba colour{};
  std::optional<Box> hole;
  std::optional<Rgba> bottom;  // a vertical gradient's bottom colour

  CoverageShape(const Box& r, float w, const Rgba& c) : rect(r), weight(w), colour(c) {}
  CoverageShape&& with_hole(const Box& h) && {
    hole = h;
    return std::move(*this);
  }
  CoverageShape&& with_bottom(const Rgba& b) && {
    bottom = b;
    return std::move(*this);
  }
};

// The clip takes effect while shapes are painted; the opacity waits until the layer is composited,
// so overlapping shapes inside it fade as one.
struct RasterLayer {
  std::vector<Rgba> cells;
  Box clip{};
  float opacity = 1;
};

struct Grid {
  std::uint64_t width, height;
  float side;
};

// Cell range [first, last) covering [lo, hi) along one axis.
std::pair<std::uint64_t, std::uint64_t> cell_span(float lo, float hi, float side,
                                                  std::uint64_t count) {
  auto to_cell = [](double v) -> std::uint64_t {
    // Written as a negated test so that NaN ends up at 0 along with negative values.
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
  };
  // With a side of 12, the span 10 to 30 gives floor 0.83 = 0 and ceil 2.5 = 3, so cells 0, 1 and
  // 2. Only the end is capped by count, so first can exceed last and the caller must test for
  // that.
  const std::uint64_t first = to_cell(std::floor(static_cast<double>(lo) / side));
  const std::uint64_t last = std::min(to_cell(std::ceil(static_cast<double>(hi) / side)), count);
  return {first, last};
}

// Boxes that don't meet give an inverted result, with an end before its start. paint_shape tests
// for this, and its overlap helper counts an inverted hole as 0.
Box clip_box(const Box& shape, const Box& clip) {
  return {std::max(shape[0], clip[0]), std::max(shape[1], clip[1]), std::min(shape[2], clip[2]),
          std::min(shape[3], clip[3])};
}

void paint_shape(RasterLayer& layer, const Grid& grid, const CoverageShape& shape,
                 const Box& clip) {
  if (shape.weight <= 0 || shape.colour[3] <= 0.0001f) return;
  const Box r = clip_box(shape.rect, clip);
  if (r[2] <= r[0] || r[3] <= r[1]) return;
  const auto [c0, c1] = cell_span(r[0], r[2], grid.side, grid.width);
  const auto [r0, r1] = cell_span(r[1], r[3], grid.side, grid.height);
  if (c0 >= c1 || r0 >= r1) return;
  std::optional<Box> hole;
  // The hole is cut to the visible part of the shape, so only area that was counted can be
  // subtracted.
  if (shape.hole) hole = clip_box(*shape.hole, r);
  const float cell_area = grid.side * grid.side;
  auto overlap = [](float lo, float hi, float cell_lo, float cell_hi) {
    return std::max(0.0f, std::min(hi, cell_hi) - std::max(lo, cell_lo));
  };
  for (std::uint64_t row = r0; row < r1; ++row) {
    const float top = static_cast<float>(row) * grid.side, bottom = top + grid.side;
    const float v = overlap(r[1], r[3], top, bottom);
    const float hv = hole ? overlap((*hole)[1], (*hole)[3], top, bottom) : 0;
    Rgba colour = shape.colour;
    if (shape.bottom) {
      // The colour is taken at the middle of the cell row and measured against the unclipped rect,
      // so clipping doesn't shift the gradient. The 0.001 floor avoids dividing by a zero height.
      const float t = std::clamp(((static_cast<float>(row) + 0.5f) * grid.side - shape.rect[1]) /
                                     std::max(shape.rect[3] - shape.rect[1], 0.001f),
                                 0.0f, 1.0f);
      for (int k = 0; k < 4; ++k) colour[k] = colour[k] + t * ((*shape.bottom)[k] - colour[k]);
    }
    for (std::uint64_t col = c0; col < c1; ++col) {
      const float left = static_cast<float>(col) * grid.side, right = left + grid.side;
      float area = overlap(r[0], r[2], left, right) * v;
      // With a side of 12, a full cell has area 144. If the hole covers 9 by 12 of it, 36 remains
      // and the coverage is 0.25.
      if (hole) area -= overlap((*hole)[0], (*hole)[2], left, right) * hv;
      const float c = std::clamp(area / cell_area, 0.0f, 1.0f) * shape.weight;
      if (c <= 0) continue;
      Rgba& cell = layer.cells[row * grid.width + col];
      // Source-over for premultiplied colours: coverage 0.5 with alpha 0.8 keeps 0.6 of what was
      // there. The same formula updates alpha.
      const float keep = 1 - c * colour[3];
      for (int k = 0; k < 4; ++k) cell[k] = cell[k] * keep + c * colour[k];
    }
  }
}

void composite(RasterLayer& below, const RasterLayer& top) {
  const std::size_t n = std::min(top.cells.size(), below.cells.size());
  const float o = top.opacity;
  for (std::size_t i = 0; i < n; ++i) {
    // The layer's opacity scales its colour and its alpha alike, which keeps the values
    // premultiplied.
    const float keep = 1 - top.cells[i][3] * o;
    for (int k = 0; k < 4; ++k) below.cells[i][k] = top.cells[i][k] * o + below.cells[i][k] * keep;
  }
}

// The glyph keys of a frame, looked up once per glyph instance.
using GlyphKeySet = std::set<std::pair<std::uint64_t, std::uint32_t>>;

std::vector<CoverageShape> coverage_shapes(const Instance& in, const GlyphKeySet& glyphs) {
  // The instance stores x, y, width and height; the boxes here need two corners.
  const Box rect{in.rect.x, in.rect.y, in.rect.x + in.rect.z, in.rect.y + in.rect.w};
  std::vector<CoverageShape> shapes;
  const std::optional<InstanceKind> kind = in.kind();
  if (!kind) return shapes;
  switch (*kind) {
    case InstanceKind::rounded_rect:
      // Corners are painted square. The border follows the fill as a second shape, so it lands on
      // top.
      shapes.push_back(CoverageShape(rect, 1, rgba(in.fill)));
      if (in.ring_width() > 0)
        shapes.push_back(
            CoverageShape(rect, 1, rgba(in.border)).with_hole(inset(rect, in.ring_width())));
      break;
    case InstanceKind::shadow: {
      const float s = std::max(in.sigma(), 0.5f);
      const Vec4& window = gate_fields::shadow_window(in);
      // Three nested boxes imitate the blur: the centre gets all three, the outermost band just
      // one. Each is blended over the last, so an opaque fill peaks at 1 - (2/3)^3, about 0.70.
      for (const float d : {s, 0.0f, -s}) {
        CoverageShape shape(inset(rect, d), 1.0f / 3, rgba(in.fill));
        // The sign of window.z picks the mode: positive cuts a hole, negative trims the shape, and
        // zero leaves it whole.
        if (window.z > 0)
          shape.hole = Box{rect[0] + window.x, rect[1] + window.y, rect[0] + window.x + window.z,
                           rect[1] + window.y + window.w};
        if (window.z < 0) {
          shape.rect[0] = std::max(shape.rect[0], rect[0] + window.x);
          shape.rect[1] = std::max(shape.rect[1], rect[1] + window.y);
          shape.rect[2] = std::min(shape.rect[2], rect[0] - window.z);
          shape.rect[3] = std::min(shape.rect[3], rect[1] + window.w);
        }
        shapes.push_back(shape);
      }
      break;
    }
    case InstanceKind::glyph: {
      const RasterGlyphKey key = raster_glyph_key(in);
      const bool known = glyphs.contains({key.uv_bits, key.params_z_bits});
      // A known glyph's ink lies a texel inside its cell of the atlas.
      const Vec4& texels = gate_fields::glyph_texels(in);
      float dx = 0, dy = 0;
      // At 2 texels, an inset of one texel from both sides would leave no box, hence the strict
      // test. A rect 20 wide over 10 texels is inset by 2 on each side.
      if (known && texels.z > 2 && texels.w > 2) {
        dx = in.rect.z / texels.z;
        dy = in.rect.w / texels.w;
      }
      // The glyph's pixels aren't read here, so its ink is spread as a flat 0.35 over the box.
      shapes.push_back(CoverageShape({rect[0] + dx, rect[1] + dy, rect[2] - dx, rect[3] - dy},
                                     0.35f, rgba(in.fill)));
      break;
    }
    case InstanceKind::vertical_gradient:
      // Unlike a rounded rect, this paints either the ring or the fill, never both. The ring takes
      // its top colour from the border.
      if (in.ring_width() > 0)
        shapes.push_back(CoverageShape(rect, 1, rgba(in.border))
                             .with_hole(inset(rect, in.ring_width()))
                             .with_bottom(rgba(gate_fields::gradient_bottom(in))));
      else
        shapes.push_back(CoverageShape(rect, 1, rgba(in.fill))
                             .with_bottom(rgba(gate_fields::gradient_bottom(in))));
      break;
    case InstanceKind::stroke_segment: {
      const float w = gate_fields::half_width(in);
      const Vec4& ends = gate_fields::segment_ends(in);
      const Box box{std::min(ends.x, ends.z) - w, std::min(ends.y, ends.w) - w,
                    std::max(ends.x, ends.z) + w, std::max(ends.y, ends.w) + w};
      const float length = std::hypot(ends.z - ends.x, ends.w - ends.y);
      const float area = (box[2] - box[0]) * (box[3] - box[1]);
      // The weight is the stroke's area, with its ends extended by w, over the area of its
      // bounding box. For w = 1, a line from (0, 0) to (10, 0) fills its 12 by 2 box and weighs 1;
      // one to (10, 10) covers about 32.3 of 144, so 0.22.
      shapes.push_back(CoverageShape(
          box, std::min(1.0f, 2 * w * (2 * w + length) / std::max(area, 0.001f)), rgba(in.fill)));
      break;
    }
    case InstanceKind::triangle: {
      const auto [ax, ay, bx, by, cx, cy] = gate_fields::triangle_corners(in);
      // A triangle fills at most half of its bounding box, hence the weight of 0.5.
      shapes.push_back(CoverageShape({std::min({ax, bx, cx}), std::min({ay, by, cy}),
                                      std::max({ax, bx, cx}), std::max({ay, by, cy})},
                                     0.5f, rgba(in.fill)));
      break;
    }
    case InstanceKind::image: {
      const float a = in.opacity();
      // The picture's content isn't read; mid grey stands in for it, already multiplied by the
      // opacity.
      shapes.push_back(CoverageShape(rect, 1, {0.5f * a, 0.5f * a, 0.5f * a, a}));
      break;
    }
    case InstanceKind::dashed_border:
      // Half weight stands for dashes and gaps together. With a ring width of 0 the hole equals
      // the rect and nothing is painted.
      shapes.push_back(CoverageShape(rect, 0.5f, rgba(in.fill))
                           .with_hole(inset(rect, in.ring_width()))
                           .with_bottom(rgba(gate_fields::gradient_bottom(in))));
      break;
    case InstanceKind::stop_gradient: {
      const Vec4& from = gate_fields::stop_from_color(in);
      const Vec4& to = gate_fields::stop_to_color(in);
      // The whole segment gets one flat colour, halfway between its two stops.
      const Rgba mean{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2,
                      (from.w + to.w) / 2};
      // The share of the gradient's run this segment covers, open ends aside.
      const float weight = std::min(1.0f, std::fabs(std::fmod(gate_fields::stop_to(in), 2.0f) -
                                                    std::fmod(gate_fields::stop_from(in), 2.0f)));
      shapes.push_back(CoverageShape(rect, weight, mean));
      break;
    }
    // Insets, effects, backdrops and scope records leave no coverage of their own.
    case InstanceKind::inset_shadow:
    case InstanceKind::layer_composite:
    case InstanceKind::scope_end:
    case InstanceKind::effect_slot:
    case InstanceKind::backdrop_blur:
      break;
  }
  return shapes;
}

}  // namespace

// Packs the raw bits of the floats, y in the high half and x in the low, so lookups need an exact
// match and NaN can't upset the set's ordering.
RasterGlyphKey raster_glyph_key(const Instance& glyph) {
  const Vec4& texels = gate_fields::glyph_texels(glyph);
  return {(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(texels.y)) << 32) |
              std::bit_cast<std::uint32_t>(texels.x),
          std::bit_cast<std::uint32_t>(gate_fields::glyph_page_field(glyph))};
}

LabCell lab_cell_from(const std::array<float, 3>& lab) {
  return {fixed_component(lab[0]), fixed_component(lab[1]), fixed_component(lab[2])};
}

std::array<float, 3> lab_of(const LabCell& cell) {
  constexpr float kUnit = 1.0f / 8192;
  return {cell.l * kUnit, cell.a * kUnit, cell.b * kUnit};
}

// Applies the sRGB curve, linear near black and a power above: 0.5 encodes to about 0.735 and
// becomes 188. NaN passes through clamp unchanged, so it is set to 0 separately.
std::uint8_t srgb_byte(float linear) {
  float c = std::clamp(linear, 0.0f, 1.0f);
  if (std::isnan(linear)) c = 0;
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::clamp(std::round(encoded * 255), 0.0f, 255.0f));
}

FrameRaster rasterize_frame(std::span<const Instance> instances,
                            std::span<const RasterGlyphKey> glyphs, float logical_width,
                            float logical_height, float scale) {
  // Cells are counted in logical size while their side is scaled, so the same frame gives the same
  // grid at any scale.
  const Grid grid{cell_count(logical_width), cell_count(logical_height), kRasterCellPoints * scale};
  const std::size_t cells = grid.width * grid.height;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  GlyphKeySet known;
  for (const RasterGlyphKey& g : glyphs) known.insert({g.uv_bits, g.params_z_bits});
  std::vector<RasterLayer> stack;
  // The base layer has no clip and full opacity. It is never popped, so stack.back() is valid
  // throughout.
  stack.push_back({std::vector<Rgba>(cells, Rgba{}), {-kInf, -kInf, kInf, kInf}, 1});
  for (const Instance& in : instances) {
    const std::optional<InstanceKind> kind = in.kind();
    if (kind == InstanceKind::layer_composite) {
      const Box& parent = stack.back().clip;
      auto tighter = [](float mine, float theirs, bool larger) {
        // A NaN edge means no limit of its own, so the parent's edge is taken over.
        if (std::isnan(mine)) return theirs;
        return larger ? std::max(theirs, mine) : std::min(theirs, mine);
      };
      const Box clip{tighter(in.clip.x, parent[0], true), tighter(in.clip.y, parent[1], true),
                     tighter(in.clip.z, parent[2], false), tighter(in.clip.w, parent[3], false)};
      // The clip was built as a copy beforehand because push_back may move the stack's storage,
      // which would leave parent dangling.
      stack.push_back(
          {std::vector<Rgba>(cells, Rgba{}), clip, std::clamp(in.opacity(), 0.0f, 1.0f)});
      continue;
    }
    if (kind == InstanceKind::scope_end) {
      // A scope end with no open scope is ignored, which protects the base layer.
      if (stack.size() < 2) continue;
      RasterLayer top = std::move(stack.back());
      stack.pop_back();
      composite(stack.back(), top);
      continue;
    }
    RasterLayer& layer = stack.back();
    // The layer's clip comes first on purpose: std::max and std::min return their first argument
    // when the second is NaN, so a NaN edge in the instance keeps the layer's edge.
    const Box clip = clip_box(layer.clip, {in.clip.x, in.clip.y, in.clip.z, in.clip.w});
    for (const CoverageShape& shape : coverage_shapes(in, known))
      paint_shape(layer, grid, shape, clip);
  }
  // Scopes still open at the end of the list are folded here, innermost first, so their content
  // isn't lost.
  while (stack.size() > 1) {
    RasterLayer top = std::move(stack.back());
    stack.pop_back();
    composite(stack.back(), top);
  }
  FrameRaster raster{.cells = {}, .width = grid.width, .height = grid.height};
  raster.cells.reserve(cells);
  // Alpha is dropped from premultiplied colours, so cells that aren't fully covered look as if
  // they lay on black.
  for (const Rgba& c : stack.front().cells)
    raster.cells.push_back(lab_cell_from(linear_srgb_to_oklab(c[0], c[1], c[2])));
  return raster;
}

std::array<float, 4> raster_cell_rgba(const FrameRaster& raster, std::uint64_t index) {
  if (index >= raster.cells.size()) std::abort();  // a caller's bug, not input
  const auto lab = lab_of(raster.cells[index]);
  const auto rgb = oklab_to_linear_srgb(lab[0], lab[1], lab[2]);
  // The trip through fixed point and the matrices can land slightly outside 0 to 1.
  auto limit = [](float c) { return std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f); };
  return {limit(rgb[0]), limit(rgb[1]), limit(rgb[2]), 1};
}

}  // namespace oskel
