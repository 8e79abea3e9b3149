/*
 * Reads glyph outlines through HarfBuzz and color bitmaps through FreeType, and turns outlines
 * into 8-bit coverage with FreeType's rasterizer. Both libraries' font objects sit together in a
 * bounded cache entry per font file and index, and variation coordinates are applied again for
 * each request. Outlines travel as plain command lists, so a caller can reshape them between
 * reading and rasterizing. The FreeType library handle is shared by all drawing methods and must
 * outlive every cached face; without it they yield empty or all-zero results, while outline
 * reading still works.
 */
#include "oskel-text/glyph_scaler.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "oskel-text/font_collection.h"
#include "oskel-text/glyph_atlas.h"
#include "oskel-text/sfnt.h"

namespace oskel {

namespace {

constexpr size_t kMaxFaces = 64;

FT_Library ft(void* library) {
  return static_cast<FT_Library>(library);
}

// Our commands as a FreeType outline in 26.6 fixed point.
class FtOutline {
 public:
  explicit FtOutline(const Outline& commands) {
    for (const PathCommand& c : commands) {
      switch (c.verb) {
        case PathVerb::move:
          // A move ends the contour before it even without a close, as FreeType treats every
          // contour as closed.
          end_contour();
          add(c.p[0], FT_CURVE_TAG_ON);
          break;
        case PathVerb::line:
          add(c.p[0], FT_CURVE_TAG_ON);
          break;
        case PathVerb::quadratic:
          add(c.p[0], FT_CURVE_TAG_CONIC);
          add(c.p[1], FT_CURVE_TAG_ON);
          break;
        case PathVerb::cubic:
          // Both control points are tagged as cubic, so FreeType reads them as one pair between
          // two on-curve points.
          add(c.p[0], FT_CURVE_TAG_CUBIC);
          add(c.p[1], FT_CURVE_TAG_CUBIC);
          add(c.p[2], FT_CURVE_TAG_ON);
          break;
        case PathVerb::close:
          end_contour();
          break;
      }
    }
    end_contour();
  }

  bool empty() const { return m_contours.empty(); }

  // Borrows the vectors, so the result is valid only while this object lives and is unchanged.
  // Translating the view moves the stored points too. Check fits() first, because the counts are
  // narrowed to short here.
  FT_Outline view(FillRule rule) {
    FT_Outline o{};
    o.n_contours = short(m_contours.size());
    o.n_points = short(m_points.size());
    o.points = m_points.data();
    o.tags = m_tags.data();
    o.contours = m_contours.data();
    o.flags = rule == FillRule::even_odd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    return o;
  }

  // FreeType counts points in shorts; larger paths are not drawn.
  bool fits() const { return m_points.size() < 32767 && m_contours.size() < 32767; }

 private:
  void add(PathPoint p, char tag) {
    // Clamping before the scale by 64 keeps the result within 6.4e8, which fits a 32-bit FT_Pos. A
    // coordinate of 1.5 becomes 96.
    m_points.push_back({FT_Pos(std::lround(std::clamp(p.x, -1e7, 1e7) * 64)),
                        FT_Pos(std::lround(std::clamp(p.y, -1e7, 1e7) * 64))});
    m_tags.push_back(tag);
  }
  void end_contour() {
    // FreeType wants the index of each contour's last point. After four points this stores 3; a
    // second call with no new points has last = 3 and first = 4 and adds nothing, so a close
    // followed by a move leaves no empty contour.
    const auto last = short(m_points.size()) - 1;
    const short first = m_contours.empty() ? 0 : short(m_contours.back() + 1);
    if (last >= first) m_contours.push_back(last);
  }
  std::vector<FT_Vector> m_points;
  std::vector<char> m_tags;
  std::vector<short> m_contours;
};

// FreeType draws into the given bitmap without clearing it, so the buffer must hold width · height
// bytes and start zeroed. The positive pitch puts the top row first, although outline y points up.
void render_into(FT_Library library, FT_Outline& outline, uint32_t width, uint32_t height,
                 uint8_t* buffer) {
  FT_Bitmap bitmap{};
  bitmap.rows = height;
  bitmap.width = width;
  bitmap.pitch = int(width);
  bitmap.buffer = buffer;
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Outline_Get_Bitmap(library, &outline, &bitmap);
}

// Handed to HarfBuzz as the untyped data pointer and cast back in each draw callback. The factor
// turns font units into the caller's units.
struct DrawTarget {
  Outline* out;
  double factor;
};

void draw_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* t = static_cast<DrawTarget*>(data);
  t->out->push_back({PathVerb::move, {PathPoint{x * t->factor, y * t->factor}}});
}
void draw_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* t = static_cast<DrawTarget*>(data);
  t->out->push_back({PathVerb::line, {PathPoint{x * t->factor, y * t->factor}}});
}
void draw_quadratic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                    float y, void*) {
  auto* t = static_cast<DrawTarget*>(data);
  const double f = t->factor;
  t->out->push_back({PathVerb::quadratic, {PathPoint{cx * f, cy * f}, PathPoint{x * f, y * f}}});
}
void draw_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
                float c2y, float x, float y, void*) {
  auto* t = static_cast<DrawTarget*>(data);
  const double f = t->factor;
  t->out->push_back(
      {PathVerb::cubic,
       {PathPoint{c1x * f, c1y * f}, PathPoint{c2x * f, c2y * f}, PathPoint{x * f, y * f}}});
}
void draw_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  static_cast<DrawTarget*>(data)->out->push_back({PathVerb::close, {}});
}

hb_draw_funcs_t* draw_funcs() {
  // Built on the first call and kept for the rest of the program. Nothing in it depends on a font,
  // so every outline request can share it; the per-call state travels in DrawTarget.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, draw_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, draw_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, draw_quadratic, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, draw_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, draw_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// The index selects a font inside a collection. An index that cannot be resolved and a missing
// table look the same to the caller.
std::optional<ByteView> font_table(std::span<const uint8_t> bytes, uint32_t index, uint32_t tag) {
  const ByteView file{bytes};
  auto offset = sfnt_font_offset(file, index);
  if (!offset) return std::nullopt;
  return sfnt_table(file, *offset, tag);
}

// Straight RGBA from FreeType's premultiplied BGRA.
std::vector<uint8_t> straight_rgba(const FT_Bitmap& b) {
  std::vector<uint8_t> out(size_t(b.width) * b.rows * 4);
  for (uint32_t y = 0; y < b.rows; ++y) {
    // A FreeType pitch is signed, so the row offset is computed in a signed type.
    const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
    for (uint32_t x = 0; x < b.width; ++x) {
      const uint8_t* px = row + x * 4;
      uint8_t* o = out.data() + (size_t(y) * b.width + x) * 4;
      const uint32_t a = px[3];
      // Undoes the premultiplication with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 =
      // 128. The cap covers a color value above its alpha, and zero alpha gives zero instead of a
      // division by zero.
      auto un = [a](uint32_t c) { return a ? uint8_t(std::min(255u, (c * 255 + a / 2) / a)) : 0; };
      o[0] = un(px[2]);
      o[1] = un(px[1]);
      o[2] = un(px[0]);
      o[3] = uint8_t(a);
    }
  }
  return out;
}

// Box-filters a premultiplied BGRA bitmap to `factor` of its size.
FT_Bitmap* scaled_copy(const FT_Bitmap& src, double factor, std::vector<uint8_t>& storage,
                       FT_Bitmap& dst) {
  // At least one pixel remains in each direction, however small the factor.
  const uint32_t w = std::max(1u, uint32_t(std::lround(src.width * factor)));
  const uint32_t h = std::max(1u, uint32_t(std::lround(src.rows * factor)));
  storage.assign(size_t(w) * h * 4, 0);
  // Steps come from the rounded size rather than from factor, so the target grid spans the source
  // exactly.
  const double sx = double(src.width) / w, sy = double(src.rows) / h;
  for (uint32_t y = 0; y < h; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (uint32_t x = 0; x < w; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double acc[4] = {0, 0, 0, 0}, area = 0;
      for (uint32_t j = uint32_t(y0); j < std::min<double>(std::ceil(y1), src.rows); ++j) {
        // Weights are the overlap of a source pixel with the target pixel's box. Going from 3
        // columns to 2, sx is 1.5, so target column 0 takes all of source column 0 and half of
        // column 1.
        const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
        for (uint32_t i = uint32_t(x0); i < std::min<double>(std::ceil(x1), src.width); ++i) {
          const double wx = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
          const uint8_t* p = src.buffer + ptrdiff_t(j) * src.pitch + i * 4;
          // Averaging premultiplied values keeps the color of transparent pixels from bleeding
          // into the edges.
          for (int k = 0; k < 4; ++k) acc[k] += p[k] * wx * wy;
          area += wx * wy;
        }
      }
      uint8_t* o = storage.data() + (size_t(y) * w + x) * 4;
      for (int k = 0; k < 4; ++k) o[k] = area > 0 ? uint8_t(std::lround(acc[k] / area)) : 0;
    }
  }
  dst = {};
  dst.width = w;
  dst.rows = h;
  dst.pitch = int(w * 4);
  // The bitmap only points into storage, which must therefore outlive it and stay unresized.
  dst.buffer = storage.data();
  dst.pixel_mode = FT_PIXEL_MODE_BGRA;
  return &dst;
}

}  // namespace

struct GlyphScaler::Face {
  // Keeps the font bytes alive, because the HarfBuzz blob and the FreeType face both read them in
  // place.
  std::shared_ptr<const FontBlob> data;
  uint32_t index = 0;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;  // units-per-em scale
  FT_Face ft_face = nullptr;
  // Remembers that opening was attempted, so a font FreeType rejects is not opened again for every
  // glyph.
  bool ft_tried = false;
  ~Face() {
    // The destructor body runs before members are destroyed, so these objects are gone before the
    // font bytes can be released.
    if (ft_face) FT_Done_Face(ft_face);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

GlyphScaler::GlyphScaler() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) m_library = library;
}

GlyphScaler::~GlyphScaler() {
  // Faces go first: FT_Done_FreeType also destroys the faces still open in the library, and ~Face
  // would then release them a second time.
  m_faces.clear();
  if (m_library) FT_Done_FreeType(ft(m_library));
}

bool GlyphScaler::readable(std::span<const uint8_t> bytes, uint32_t font_index) {
  return sfnt_font_offset(ByteView{bytes}, font_index).has_value();
}

// Tells only whether the font has such a table; whether one glyph has a color image is answered by
// color_glyph.
bool GlyphScaler::has_color_tables(std::span<const uint8_t> bytes, uint32_t font_index) {
  for (const char* tag : {"COLR", "CBDT", "sbix"})
    if (font_table(bytes, font_index, font_tag(tag))) return true;
  return false;
}

GlyphScaler::Face* GlyphScaler::face(const FontInstanceRef& font) {
  const uint64_t key = word_hash_step(word_hash_step(0, font.data->id()), font.font_index);
  auto it = m_faces.find(key);
  // The key is a hash, so the entry is compared with the real font before use. On a collision the
  // code below replaces the old entry.
  if (it != m_faces.end() && it->second->data == font.data && it->second->index == font.font_index)
    return it->second.get();
  // Emptying the whole cache destroys every Face, so a pointer from an earlier call must not be
  // kept across a request for another font.
  if (m_faces.size() >= kMaxFaces) m_faces.clear();
  auto f = std::make_unique<Face>();
  f->data = font.data;
  f->index = font.font_index;
  const auto bytes = font.data->bytes();
  f->blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  f->face = hb_face_create(f->blob, font.font_index);
  f->font = hb_font_create(f->face);
  const int upem = int(hb_face_get_upem(f->face));
  // With the scale equal to units per em, HarfBuzz reports coordinates in font units, and the draw
  // factor alone sets the final size.
  hb_font_set_scale(f->font, upem, upem);
  Face* raw = f.get();
  m_faces[key] = std::move(f);
  return raw;
}

uint32_t GlyphScaler::units_per_em(const FontInstanceRef& font) {
  return hb_face_get_upem(face(font)->face);
}

bool GlyphScaler::outline(const FontInstanceRef& font, uint32_t glyph_id, double factor,
                          Outline& out) {
  Face* f = face(font);
  std::vector<int> coords(font.coords.begin(), font.coords.end());
  // The HarfBuzz font is shared by all variations of a face, so the coordinates are set on every
  // call. An empty list returns it to the default instance instead of leaving the previous
  // caller's variation active.
  hb_font_set_var_coords_normalized(f->font, coords.data(), unsigned(coords.size()));
  out.clear();
  DrawTarget target{&out, factor};
  hb_font_get_glyph_shape(f->font, glyph_id, draw_funcs(), &target);
  // A glyph with no commands, or with moves alone, counts as blank. A space is the usual case.
  return std::any_of(out.begin(), out.end(),
                     [](const PathCommand& c) { return c.verb != PathVerb::move; });
}

// Each early return leaves found unset, which makes hint_outline do nothing.
HintMetrics GlyphScaler::hint_metrics(const FontInstanceRef& font) {
  HintMetrics m;
  const auto bytes = font.data->bytes();
  auto head = font_table(bytes, font.font_index, font_tag("head"));
  if (!font_table(bytes, font.font_index, font_tag("glyf")) || !head || !head->has(0, 44)) return m;
  Face* f = face(font);
  m.units_per_em = hb_face_get_upem(f->face);
  // yMax sits at byte 42 of the head table, hence the check for 44 bytes above. It is one value
  // for the whole font, while the two tops below follow the variation coordinates.
  m.y_max = *head->i16(42);
  auto top_of = [&](uint32_t ch) -> std::optional<double> {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(f->font, ch, &glyph)) return std::nullopt;
    Outline outline;
    // This looks the face up again, but for the same font, so it hits the cache and f stays valid.
    if (!this->outline(font, glyph, 1.0, outline)) return std::nullopt;
    // Takes the highest of all points, control points included, which can lie above the curve
    // itself.
    double top = -1e300;
    for (const PathCommand& c : outline)
      for (int i = 0; i < c.point_count(); ++i) top = std::max(top, c.p[i].y);
    return top;
  };
  auto o = top_of('o'), x = top_of('X');
  if (!o || !x) return m;
  m.o_top = *o;
  m.x_top = *x;
  char name[64] = {};
  unsigned size = sizeof name;
  hb_ot_name_get_utf8(f->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
  const std::string_view ps(name, size);
  // Zero tells hint_outline to use the height of 'X' instead.
  m.name_height = ps.starts_with(".SFNS") ? 79 : ps == "Helvetica" ? 85 : 0;
  m.found = true;
  return m;
}

// Returns an image only when FreeType produces a real BGRA bitmap; an ordinary glyph yields
// nothing.
std::optional<GlyphImage> GlyphScaler::color_glyph(const FontInstanceRef& font, uint32_t glyph_id,
                                                   float px) {
  if (!m_library) return std::nullopt;
  Face* f = face(font);
  if (!f->ft_tried) {
    f->ft_tried = true;
    const auto bytes = font.data->bytes();
    if (FT_New_Memory_Face(ft(m_library), bytes.data(), FT_Long(bytes.size()),
                           FT_Long(font.font_index), &f->ft_face) != 0)
      f->ft_face = nullptr;
  }
  FT_Face face = f->ft_face;
  if (!face) return std::nullopt;
  const float size = std::max(px, 0.0f);
  double factor = 1;
  if (FT_IS_SCALABLE(face)) {
    // At 72 dpi a point equals a pixel, and sizes are in 26.6 fixed point: 16 px is passed as
    // 1024.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) != 0)
      return std::nullopt;
    if (FT_HAS_MULTIPLE_MASTERS(face)) {
      std::vector<FT_Fixed> coords;
      // Converts 2.14 to 16.16 fixed point: 16384, which is 1.0, becomes 65536.
      for (int16_t c : font.coords) coords.push_back(FT_Fixed(c) * 4);
      FT_Set_Var_Blend_Coordinates(face, FT_UInt(coords.size()), coords.data());
    }
  } else if (face->num_fixed_sizes > 0) {
    // The smallest strike at least as large as the size, else the largest.
    int best = -1;
    // With strikes of 20, 40 and 64 and a size of 32, the search moves from 20 to 40 and stays
    // there, since 64 is no closer. The factor is then 32 / 40 = 0.8.
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      const double ppem = face->available_sizes[i].y_ppem / 64.0;
      const double best_ppem = best < 0 ? 0 : face->available_sizes[best].y_ppem / 64.0;
      if (best < 0 || (best_ppem < size ? ppem > best_ppem : (ppem >= size && ppem < best_ppem)))
        best = i;
    }
    if (FT_Select_Size(face, best) != 0) return std::nullopt;
    const double ppem = face->available_sizes[best].y_ppem / 64.0;
    if (ppem > 0) factor = size / ppem;
  } else {
    return std::nullopt;
  }
  if (FT_Load_Glyph(face, glyph_id, FT_LOAD_COLOR | FT_LOAD_NO_HINTING) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  // Glyphs not stored as bitmaps are rendered here. Those without color come out gray and are
  // turned away by the next check.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return std::nullopt;
  if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || slot->bitmap.width == 0 ||
      slot->bitmap.rows == 0)
    return std::nullopt;
  const FT_Bitmap* bitmap = &slot->bitmap;
  std::vector<uint8_t> storage;
  FT_Bitmap scaled;
  if (factor != 1) bitmap = scaled_copy(slot->bitmap, factor, storage, scaled);
  GlyphImage image;
  image.width = bitmap->width;
  image.height = bitmap->rows;
  // The bearings belong to the unscaled strike, so they shrink or grow with the bitmap.
  image.left = int32_t(std::lround(slot->bitmap_left * factor));
  image.top = int32_t(std::lround(slot->bitmap_top * factor));
  // The pixels are copied out here, because the slot's bitmap is overwritten by the next glyph
  // loaded from this face.
  image.rgba = straight_rgba(*bitmap);
  return image;
}

void GlyphScaler::rasterize(const Outline& outline, FillRule rule, Coverage& out) {
  out = {};
  FtOutline o(outline);
  if (o.empty() || !o.fits() || !m_library) return;
  FT_Outline view = o.view(rule);
  FT_BBox box;
  if (FT_Outline_Get_BBox(&view, &box) != 0) return;
  // Rounds outward to whole pixels: xMin = −10 gives −1 and xMax = 130 gives 3, a width of 4.
  const auto x0 = int32_t(std::floor(box.xMin / 64.0)), y0 = int32_t(std::floor(box.yMin / 64.0));
  const auto x1 = int32_t(std::ceil(box.xMax / 64.0)), y1 = int32_t(std::ceil(box.yMax / 64.0));
  if (x1 <= x0 || y1 <= y0) return;
  out.left = x0;
  out.top = y1;
  out.width = uint32_t(x1 - x0);
  out.height = uint32_t(y1 - y0);
  // Very large boxes cannot be placed anyway; keep the buffer bounded.
  if (out.width > kAtlasSide || out.height > kAtlasSide) {
    out.width = out.height = 0;
    return;
  }
  out.bytes.assign(size_t(out.width) * out.height, 0);
  // Moves the box's lower left corner to the origin. The shift is a whole number of pixels, so the
  // subpixel position of the edges is preserved.
  FT_Outline_Translate(&view, -FT_Pos(x0) * 64, -FT_Pos(y0) * 64);
  render_into(ft(m_library), view, out.width, out.height, out.bytes.data());
}

// Unlike rasterize, this does not fit the box to the shape: the outline must already be in pixels
// of the box, with y = height at the top row.
void GlyphScaler::rasterize_box(const Outline& outline, FillRule rule, uint32_t width,
                                uint32_t height, std::vector<uint8_t>& out) {
  out.assign(size_t(width) * height, 0);
  FtOutline o(outline);
  if (o.empty() || !o.fits() || !m_library) return;
  FT_Outline view = o.view(rule);
  render_into(ft(m_library), view, width, height, out.data());
}

void GlyphScaler::stroke_box(const Outline& path, const StrokeStyle& style, uint32_t width,
                             uint32_t height, std::vector<uint8_t>& out) {
  out.assign(size_t(width) * height, 0);
  // Written as a negation so that a NaN width is rejected as well.
  if (!m_library || !(style.width > 0)) return;
  FT_Stroker stroker = nullptr;
  if (FT_Stroker_New(ft(m_library), &stroker) != 0) return;
  const FT_Stroker_LineCap cap = style.cap == LineCap::round    ? FT_STROKER_LINECAP_ROUND
                                 : style.cap == LineCap::square ? FT_STROKER_LINECAP_SQUARE
                                                                : FT_STROKER_LINECAP_BUTT;
  // SVG's miter falls back to a bevel beyond the limit: FreeType's fixed miter.
  const FT_Stroker_LineJoin join = style.join == LineJoin::round ? FT_STROKER_LINEJOIN_ROUND
                                   : style.join == LineJoin::bevel
                                       ? FT_STROKER_LINEJOIN_BEVEL
                                       : FT_STROKER_LINEJOIN_MITER_FIXED;
  // FreeType takes a radius in 26.6 units, so the factor is 64 / 2: a width of 2 becomes 64, one
  // pixel to each side. The miter limit is 16.16.
  FT_Stroker_Set(stroker, FT_Fixed(std::lround(std::min(style.width, 1e6) * 32)), cap, join,
                 FT_Fixed(style.miter_limit * 65536));
  auto v = [](PathPoint p) {
    FT_Vector r{FT_Pos(std::lround(std::clamp(p.x, -1e7, 1e7) * 64)),
                FT_Pos(std::lround(std::clamp(p.y, -1e7, 1e7) * 64))};
    return r;
  };
  // Subpaths: a move starts one; it is closed when a close follows.
  size_t i = 0;
  while (i < path.size()) {
    // Commands that do not follow a move, such as those after a close, belong to no subpath and
    // are skipped.
    if (path[i].verb != PathVerb::move) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < path.size() && path[j].verb != PathVerb::move && path[j].verb != PathVerb::close)
      ++j;
    const bool closed = j < path.size() && path[j].verb == PathVerb::close;
    if (j > i + 1) {
      FT_Vector start = v(path[i].p[0]);
      // The last argument says whether the subpath is open: open ones get caps at both ends,
      // closed ones a join.
      FT_Stroker_BeginSubPath(stroker, &start, !closed);
      for (size_t k = i + 1; k < j; ++k) {
        const PathCommand& c = path[k];
        FT_Vector a = v(c.p[0]), b = v(c.p[1]), e = v(c.p[2]);
        if (c.verb == PathVerb::line) FT_Stroker_LineTo(stroker, &a);
        if (c.verb == PathVerb::quadratic) FT_Stroker_ConicTo(stroker, &a, &b);
        if (c.verb == PathVerb::cubic) FT_Stroker_CubicTo(stroker, &a, &b, &e);
      }
      FT_Stroker_EndSubPath(stroker);
    }
    // Steps over a close but stays on a move, which starts the next subpath.
    i = closed ? j + 1 : j;
  }
  FT_UInt points = 0, contours = 0;
  FT_Stroker_GetCounts(stroker, &points, &contours);
  if (points > 0 && points < 32767 && contours < 32767) {
    FT_Outline stroked;
    if (FT_Outline_New(ft(m_library), points, FT_Int(contours), &stroked) == 0) {
      // FT_Outline_New sets the counts to the full capacity, and the export appends after the
      // current counts, so they must start at zero.
      stroked.n_points = 0;
      stroked.n_contours = 0;
      FT_Stroker_Export(stroker, &stroked);
      stroked.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;  // non-zero; keep the owner flag
      render_into(ft(m_library), stroked, width, height, out.data());
      FT_Outline_Done(ft(m_library), &stroked);
    }
  }
  FT_Stroker_Done(stroker);
}

}  // namespace oskel
