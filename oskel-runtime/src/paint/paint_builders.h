#pragma once
// Record builders for the harder cases of the paint build: big shadows and
// rings split into bands that leave their interior unrasterised, backdrop
// blur and effect slot records, scaling a built record about a point, the
// colour of a gradient end over an opaque backdrop, and rectangle geometry.
// Device pixels; clip rectangles are (left, top, right, bottom).

#include <array>
#include <optional>
#include <utility>

#include "oskel-render/instance.h"
#include "oskel-runtime/paint_state.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/turn.h"

namespace oskel {

// How far a corner of signed radius `r` reaches (a negative radius is a
// continuous corner).
float corner_extent(float r);

// Appends `record` as four bands around `window` (relative to the record's
// origin) when the window is at least 96 pixels both ways and lies inside
// the record (with `margin` around it); else the record itself.
void push_banded(PaintList& list, const Instance& record, const Vec4& window, float margin);

// A border ring (a rounded rect whose fill is transparent) as bands.
void push_ring_banded(PaintList& list, const Instance& record);

// A blurred shadow whose interior its opaque box covers, as bands.
void push_shadow_banded(PaintList& list, const Instance& shadow, const Vec4& box,
                        const Vec4& radii);

// The backdrop-blur record of a box; returns its effective corner radius
// (negative for continuous corners).
float push_backdrop_record(PaintList& list, const Vec4& rect, const Vec4& radii, bool continuous,
                           const ClipInput& clip, const std::optional<RoundedClip>& rounded,
                           float radius, float scale, float opacity);

struct EffectSpec {
  float radius = 0;  // points
  Vec4 data;         // the effect's parameters
  bool reads_backdrop = false;
  uint32_t word = 0;
};

// An effect slot record; below full opacity wrapped in a group. Returns
// whether a group was opened and the slot record's index.
std::pair<bool, size_t> push_effect_slot(PaintList& list, const EffectSpec& effect,
                                         const Vec4& rect, const Vec4& radii, const ClipInput& clip,
                                         float scale, float opacity);

// Opens the layer scope of a turned subtree: a composite that the renderer
// turns by `angle` radians about `pivot` (device pixels), clipped by the
// clip in force outside the turn and by the corners of `rounded`. A rounded
// clip that sticks out of the clip rectangle needs a plain layer around the
// turned one to keep both. Inside, the subtree starts unclipped: `clip` is
// reset.
void open_turned_layer(PaintList& list, std::vector<LayerScopeEntry>& scopes, uint32_t node,
                       const Vec4& rect, float angle, std::array<float, 2> pivot, ClipInput& clip,
                       const std::optional<RoundedClip>& rounded);

// `record` (already built) grown by `factor` about `from`, which lands on
// `to`. A glyph keeps sampling the atlas footprint it was built with.
Instance scale_instance_about(Instance record, std::array<float, 2> to, std::array<float, 2> from,
                              float factor);

// How a record painted in an earlier frame is painted again: it was made at
// `stored_scale` with `from` as its origin (device pixels of that scale);
// `from` now lands on `to` (device pixels at `scale`), with sizes times
// `size_factor`, colours times `opacity`, under `clip`.
struct StoredQuadPlacement {
  float stored_scale = 1;
  float scale = 1;
  std::array<float, 2> from{};
  std::array<float, 2> to{};
  float size_factor = 1;
  float opacity = 1;
  ClipInput clip;
};

// Writes the stored `record`, placed again, into `list` at `slot` (appended
// when `slot` is the list's end). A glyph keeps sampling the atlas footprint
// it had, so a window that changed its scale since shows the old raster
// stretched rather than a wrong region of the atlas.
void paint_quad_from_frame(PaintList& list, size_t slot, Instance record,
                           const StoredQuadPlacement& placement);

// A gradient end's fill, laid over an opaque `backdrop` fill when given.
Vec4 gradient_stop_colour(const Color& linear, float opacity, bool encode_srgb,
                          const std::optional<Vec4>& backdrop);

// The parts of `a` outside `b`: top, bottom, left, right, the empty ones left out.
std::vector<Vec4> rect_subtract(const Vec4& a, const Vec4& b);

// The axis-aligned hull of `rect` mapped by the turn's affine.
Vec4 transform_rect_bounds(const Turn& turn, const Vec4& rect);

}  // namespace oskel
