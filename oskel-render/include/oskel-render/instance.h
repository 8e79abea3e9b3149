#pragma once
// The record every window draws with: a 128-byte `Instance` per instanced
// quad, read by the GPU as one vertex-buffer element. Its layout is binding:
// the shaders, the paint build and the renderer agree on it and on nothing
// else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

inline constexpr float kind_value(InstanceKind kind) {
  return static_cast<float>(kind);
}

// Window device pixels, origin top-left, y down. `clip` is x0, y0, x1, y1;
// `fade` holds the four clip words (see pack_clip_fade and pack_clip_radii).
struct Instance {
  Vec4 rect;
  Vec4 radii;
  Vec4 fill;
  Vec4 border;
  Vec4 params;  // y is the kind
  Vec4 uv;
  Vec4 clip;
  UVec4 fade;

  float kind() const { return params.y; }
  // This layer composite record, turned by `angle` radians about a pivot.
  Instance turned(float angle, float pivot_x, float pivot_y) const;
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

inline constexpr Vec4 kUnboundedClip{-1e6f, -1e6f, 1e6f, 1e6f};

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
