#pragma once
// The record every window draws with: a 128-byte `Instance` per instanced
// quad, read by the GPU as one vertex-buffer element. Its layout is binding:
// the shaders, the paint build and the renderer agree on it and on nothing
// else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace oskel {

// Programming errors of the paint list or the renderer stop the program with
// one "oskel: " line.
[[noreturn]] void render_stop(std::string_view message);

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const Vec4&) const = default;
};

struct UVec4 {
  std::uint32_t x = 0, y = 0, z = 0, w = 0;
  bool operator==(const UVec4&) const = default;
};

enum class InstanceKind : std::uint8_t {
  rounded_rect = 0,
  shadow = 1,
  glyph = 2,
  inset_shadow = 3,
  vertical_gradient = 4,
  stroke_segment = 5,
  triangle = 6,
  image = 7,
  layer_composite = 8,
  scope_end = 9,
  dashed_border = 10,
  stop_gradient = 11,
  effect_slot = 12,
  backdrop_blur = 13,
};

inline constexpr Vec4 kUnboundedClip{-1e6f, -1e6f, 1e6f, 1e6f};

// Window device pixels, origin top-left, y down. `clip` is x0, y0, x1, y1;
// `fade` holds the four clip words (see pack_clip_fade and pack_clip_radii).
// The fields are the GPU's vertex layout; what each means depends on the
// kind in `params.y`, so code makes records with the per-kind constructors
// and reads them with the named readers below, never by slot.
struct Instance {
  Vec4 rect;
  Vec4 radii;
  Vec4 fill;
  Vec4 border;
  Vec4 params;  // y is the kind
  Vec4 uv;
  Vec4 clip;
  UVec4 fade;

  // --- one constructor per kind; each record starts unclipped (`clip`
  // unbounded, clip words 0). Colours are linear, premultiplied.

  // A rounded rectangle with an optional ring of `ring_width` inside its edge.
  static Instance rounded_rect(const Vec4& rect, const Vec4& radii, const Vec4& fill,
                               const Vec4& ring_color = {}, float ring_width = 0,
                               float softness = 0);
  // A Gaussian shadow of `rect` (already offset and spread).
  static Instance shadow(const Vec4& rect, float radius, const Vec4& color, float sigma);
  // One glyph quad: coverage from atlas `page` (0 the main atlas, k extra
  // page k - 1) at the texel origin, one texel per pixel.
  static Instance glyph(const Vec4& rect, const Vec4& color, std::uint32_t page, float texel_x,
                        float texel_y, float coverage_exponent = 1, float rotation = 0);
  static Instance inset_shadow(const Vec4& rect, const Vec4& radii, const Vec4& color, float spread,
                               float sigma, float offset_x, float offset_y);
  // Without a ring the body runs from `top` to `bottom`; with one the body is
  // `top` and the ring runs from `ring_top` to `bottom`.
  static Instance vertical_gradient(const Vec4& rect, const Vec4& radii, const Vec4& top,
                                    const Vec4& bottom, const Vec4& ring_top = {},
                                    float ring_width = 0, float softness = 0);
  // A line from (x0, y0) to (x1, y1); `bounds` covers it.
  static Instance stroke_segment(const Vec4& bounds, float x0, float y0, float x1, float y1,
                                 const Vec4& color, float half_width, bool round_caps);
  // Corners (ax, ay), (bx, by), (cx, cy); `outline_edges` bit 0 is a->b, 1 b->c,
  // 2 c->a: the edges on the polygon's outline, which are antialiased.
  static Instance triangle(const Vec4& bounds, float ax, float ay, float bx, float by, float cx,
                           float cy, const Vec4& color, std::uint32_t outline_edges);
  // `texels` is the image's origin and size in the atlas page.
  static Instance image(const Vec4& rect, const Vec4& radii, float opacity, std::uint32_t page,
                        const Vec4& texels, bool premultiplied);
  // The opening record of a layer scope; see turned() and cached().
  static Instance layer_composite(const Vec4& rect, float opacity, bool dissolve = false,
                                  float blur_sigma = 0);
  static Instance scope_end();
  // Dashes coloured from `top` (top) to `bottom` (bottom) along a ring.
  static Instance dashed_border(const Vec4& rect, const Vec4& radii, const Vec4& top,
                                const Vec4& bottom, float ring_width, float dash, float gap,
                                float phase, float softness = 0);
  // One segment from `from` at t0 to `to` at t1 (2 added marks an open end);
  // `geometry` is the radial centre and radii (z > 0) or the linear direction.
  static Instance stop_gradient(const Vec4& rect, const Vec4& radii, const Vec4& from, float t0,
                                const Vec4& to, float t1, const Vec4& geometry, float softness = 0);
  // `size` is the effect's size parameter times the window scale.
  static Instance effect_slot(const Vec4& rect, const Vec4& radii, std::uint32_t effect_id,
                              bool reads_backdrop, float size, float window_scale,
                              const Vec4& parameters);
  // `radius` in pixels (points times the window scale); `radii` negated for
  // continuous corners.
  static Instance backdrop_blur(const Vec4& rect, const Vec4& radii, float opacity, float radius,
                                float window_scale);

  // This layer composite record, turned by `angle` radians about a pivot.
  Instance turned(float angle, float pivot_x, float pivot_y) const;
  // This layer composite record as a cache layer with its key and content
  // fingerprint (each kept as four 16-bit quarters).
  Instance cached(std::uint64_t key, std::uint64_t fingerprint) const;

  // --- readers
  // The kind, or nothing when `params.y` holds none of them: the shader then
  // draws nothing and the renderer treats the record as a plain one.
  std::optional<InstanceKind> kind() const;
  void set_kind(InstanceKind kind) { params.y = static_cast<float>(kind); }

  // Rounded rect, vertical gradient, dashed border.
  float ring_width() const { return params.x; }
  // Edge softness of those and of the stop gradient.
  float softness() const { return params.z; }
  // Shadow and inset shadow.
  float sigma() const { return params.z; }
  float glyph_rotation() const { return params.x; }
  std::uint32_t glyph_page() const;
  std::uint32_t image_page() const;
  // Layer composite.
  float opacity() const { return fill.w; }
  bool dissolve() const { return params.x == 1.0f; }
  float blur_sigma() const { return params.z; }
  bool is_cache_layer() const { return params.w == 1.0f; }
  std::uint64_t cache_key() const;
  std::uint64_t fingerprint() const;
  bool is_turned() const { return border.y != 0; }
  float turn_angle() const { return border.y; }
  float pivot_x() const { return border.z; }
  float pivot_y() const { return border.w; }
  // Effect slot.
  std::uint32_t effect_id() const;
  bool reads_backdrop() const { return params.x != 0; }
  float effect_size() const { return params.z; }
  const Vec4& effect_parameters() const { return uv; }
  // Effect slot and backdrop blur.
  float window_scale() const { return params.w; }
  // Backdrop blur, in pixels.
  float blur_radius() const { return params.x; }
};
static_assert(sizeof(Instance) == 128);
static_assert(offsetof(Instance, rect) == 0);
static_assert(offsetof(Instance, radii) == 16);
static_assert(offsetof(Instance, fill) == 32);
static_assert(offsetof(Instance, border) == 48);
static_assert(offsetof(Instance, params) == 64);
static_assert(offsetof(Instance, uv) == 80);
static_assert(offsetof(Instance, clip) == 96);
static_assert(offsetof(Instance, fade) == 112);

struct NativeSurfaceShared;

// One native surface (a video plane) placed in the record stream. The
// renderer's native-surface code reads the rest; the paint list needs the
// clip, opacity and stream position.
struct SurfacePlacement {
  Vec4 rect;   // node rectangle x, y, w, h
  Vec4 radii;  // corner radii tl, tr, br, bl
  Vec4 clip;   // x0, y0, x1, y1
  UVec4 fade;  // clip words
  std::shared_ptr<NativeSurfaceShared> surface;
  std::uint8_t natural_size = 0;  // bit 0: one device pixel per frame pixel
  std::uint8_t align_x = 1;       // 0 start, 1 centre, 2 end
  std::uint8_t align_y = 1;
  std::uint8_t cover = 0;   // 1 = cover the node, else fit inside
  std::uint32_t index = 0;  // drawn before the record of this index
  float opacity = 1;
};

struct PaintList {
  std::vector<Instance> instances;
  // One spring node per record while GPU springs are on for the window.
  std::vector<std::uint32_t> spring_ids;
  std::vector<SurfacePlacement> surfaces;

  void clear() {
    instances.clear();
    spring_ids.clear();
    surfaces.clear();
  }
};

// The four clip words for fade widths (left, top, right, bottom) that start
// at `fade_rect` with the record's `clip` inside it; word 3 is 0.
UVec4 pack_clip_fade(float left, float top, float right, float bottom, const Vec4& fade_rect,
                     const Vec4& clip);
// Word 3: the clip's corner radii (tl, tr, br, bl; negative = continuous).
std::uint32_t pack_clip_radii(const Vec4& clip, float tl, float tr, float br, float bl);
// IEEE 754 half precision, round to nearest even, subnormals and NaN kept.
std::uint16_t float_to_half(float value);

// Closes the scope opened at `open_index`: folds a trivial scope into its
// single item or appends the kind-9 end record. `surfaces_at_open` is the
// placement count when the scope opened.
void close_layer_scope(PaintList& list, std::size_t open_index, std::size_t surfaces_at_open);

}  // namespace oskel
