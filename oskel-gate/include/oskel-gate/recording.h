#pragma once
// What a headless run with the motion gate on remembers: per element path a
// history of geometry, opacity, flags, texts and paint values, and per frame
// the commit reasons, the instant flag, a colour raster and any masked
// rectangle. Everything is keyed by the element path text; a node's index is
// its order of first appearance and never changes.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "oskel-gate/frame_raster.h"
#include "oskel-runtime/commit_input.h"

namespace oskel {

using Rgba = std::array<float, 4>;   // linear
using Rect4 = std::array<float, 4>;  // x, y, width, height in points

// Flag bits of a sample.
namespace sample_flag {
inline constexpr std::uint8_t exiting = 1u << 0;
inline constexpr std::uint8_t motion_c = 1u << 1;
inline constexpr std::uint8_t motion_ab = 1u << 2;
inline constexpr std::uint8_t motion_mask = 1u << 3;
inline constexpr std::uint8_t motion_d = 1u << 4;
inline constexpr std::uint8_t text = 1u << 5;
inline constexpr std::uint8_t shows = 1u << 7;
}  // namespace sample_flag

struct GateSample {
  std::uint64_t frame = 0;
  Rect4 rect{};
  Rect4 visible_rect{};
  std::array<float, 2> translation{};
  float opacity = 1;
  float scale = 1;
  float loop_phase = std::numeric_limits<float>::quiet_NaN();
  std::uint8_t flags = 0;
};

enum class ImageTag : std::uint32_t { none = 0, present = 1, no_paint = 2 };

struct GatePaint {
  ImageTag image_tag = ImageTag::no_paint;
  std::array<std::uint64_t, 2> image_id{};
  Rgba fill{}, border{}, text_color{}, shadow{}, gradient{}, outline{}, gradient_end{};
  std::array<float, 2> fill_weights{};
  bool effect_present = false;
  std::array<float, 4> effect{};
  float radius = 0, border_width = 0, blur = 0, backdrop_blur = 0, shadow_blur = 0;
  std::uint32_t z_order = 0;
  std::uint16_t intent = 0;  // motion kinds the element declares (see declares_intent)
  std::uint16_t held = 0;    // bit i: property i left out of this frame's series
  bool instant = false;

  bool present() const { return image_tag != ImageTag::no_paint; }
};

// A painted look's properties, in the order of the report's rows
// (kPaintProperties); the first six are colours.
enum class PaintProperty : std::uint8_t {
  fill,
  border,
  text_color,
  shadow,
  gradient,
  outline,
  radius,
  border_width,
  blur,
  backdrop_blur,
  shadow_blur,
  effect,
  image,
};
inline constexpr std::size_t kPaintColourCount = 6;
inline constexpr std::size_t kPaintPropertyCount = 13;

// The paint property of a report row.
inline PaintProperty paint_property_at(std::size_t row) {
  return row < kPaintPropertyCount ? static_cast<PaintProperty>(row) : PaintProperty::image;
}

// The colour of a colour property; outline for any other.
const Rgba& paint_colour(const GatePaint& paint, PaintProperty property);

struct GateTextChange {
  std::uint64_t frame = 0;
  std::string text;
};

struct GateNode {
  std::optional<std::uint64_t> parent;
  std::string path;
  std::vector<GateSample> samples;
  std::vector<GateTextChange> texts;
  std::vector<GateTextChange> labels;
  std::vector<GatePaint> paints;  // index-aligned with samples
  std::optional<std::string> first_text;
};

struct GateMark {
  std::uint64_t frame = 0;
  std::string label;
};

struct FrameReasons {
  bool scrolling = false;  // a scroll of the window is in motion
  CommitWhy reasons;       // only bits 0 to 3 are kept
};

struct MaskedRect {
  bool present = false;
  Rect4 rect{};
};

struct GateRecording {
  std::vector<GateNode> nodes;
  std::vector<GateMark> marks;
  std::vector<FrameReasons> frame_reasons;
  std::vector<std::uint8_t> instant;
  std::vector<std::shared_ptr<const FrameRaster>> rasters;  // null: no raster
  std::vector<MaskedRect> masked_rects;
  std::unordered_map<std::string, std::uint64_t> path_index;
  std::array<float, 2> viewport{};
  double fps = 60;
  std::uint64_t frame_count = 0;
  std::uint64_t last_raster_key = 0;
  std::shared_ptr<const FrameRaster> last_raster;
};

// One element of a frame as the runner saw it, in tree order.
struct NodeSnapshot {
  std::optional<double> loop_phase;
  std::optional<std::uint64_t> parent;  // index into the same list
  std::string path;
  std::optional<std::string> text;
  std::string role;
  Rect4 rect{};
  Rgba fill{};
  Rect4 visible_rect{};
  std::array<float, 2> translation{};
  float opacity = 1;
  float scale = 1;
  std::uint32_t motion_mask = 0;
  bool focusable = false;
  bool exiting = false;
  std::uint8_t motion_a = 0, motion_b = 0, motion_c = 0, motion_d = 0;
};

// A frame's paint values by (path, exiting).
struct PaintKey {
  std::string path;
  bool exiting = false;
  bool operator==(const PaintKey&) const = default;
};
struct PaintKeyHash {
  std::size_t operator()(const PaintKey& k) const {
    return std::hash<std::string>{}(k.path) ^ (k.exiting ? 0x9e3779b97f4a7c15ull : 0);
  }
};
struct PaintSnapshot {
  GatePaint paint;  // image_tag is set from image_id
  std::optional<std::array<std::uint64_t, 2>> image_id;
};
using PaintMap = std::unordered_map<PaintKey, PaintSnapshot, PaintKeyHash>;

// Folds one frame into the recording; call once per recorded frame.
void gate_record_frame(GateRecording& recording, const std::vector<NodeSnapshot>& snapshots,
                       const PaintMap& paints);

// Files the current frame's raster at index frame_count − 1.
void gate_record_raster(GateRecording& recording, std::shared_ptr<const FrameRaster> raster);

// The raster of the frame's paint list; a list identical to the last one
// rasterised shares that raster instead of building another.
std::shared_ptr<const FrameRaster> gate_frame_raster(GateRecording& recording,
                                                     std::span<const Instance> instances,
                                                     std::span<const RasterGlyphKey> glyphs,
                                                     float scale);

// Index of the sample of `node` at `frame`, by binary search.
std::optional<std::size_t> sample_index_at(const GateNode& node, std::uint64_t frame);
const GateSample* sample_at(const GateNode& node, std::uint64_t frame);
// The paint of that sample when it carries paint data.
const GatePaint* paint_at(const GateNode& node, std::uint64_t frame);

}  // namespace oskel
