#pragma once
// A coarse picture of one frame: the paint list composited into 12-point
// cells, each cell's mean colour kept as OKLab in fixed point. The region
// checks and the contact sheet read these; glyph shapes, images and rounded
// corners are approximated by weighted rectangles.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "oskel-render/instance.h"

namespace oskel {

inline constexpr float kRasterCellPoints = 12;

struct LabCell {
  std::int16_t l = 0, a = 0, b = 0;  // each component × 8192
};

struct FrameRaster {
  std::vector<LabCell> cells;  // row-major, row 0 at the top
  std::uint64_t width = 0;     // cell columns
  std::uint64_t height = 0;    // cell rows
};

// A glyph instance the runner can size: its uv.x/uv.y bits and params.z bits.
struct RasterGlyphKey {
  std::uint64_t uv_bits = 0;
  std::uint32_t params_z_bits = 0;
};
// The key of a glyph record: its atlas texel and page, bit for bit.
RasterGlyphKey raster_glyph_key(const Instance& glyph);

FrameRaster rasterize_frame(std::span<const Instance> instances,
                            std::span<const RasterGlyphKey> glyphs, float logical_width,
                            float logical_height, float scale);

// Linear sRGB of one cell, alpha 1, channels limited to 0..1.
std::array<float, 4> raster_cell_rgba(const FrameRaster& raster, std::uint64_t index);

// Colour helpers shared with the contact sheet and the report.
std::array<float, 3> linear_srgb_to_oklab(float r, float g, float b);
std::array<float, 3> oklab_to_linear_srgb(float l, float a, float b);
LabCell lab_cell_from(const std::array<float, 3>& lab);
std::array<float, 3> lab_of(const LabCell& cell);
// Linear 0..1 to an sRGB byte: limited, encoded, × 255, rounded half away.
std::uint8_t srgb_byte(float linear);

}  // namespace oskel
