#pragma once
// The gate's picture of a moment: up to nine quarter-size frames around a
// frame of interest, element outlines (matching ones in red) and paint
// swatches of the matching element below each frame.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "oskel-gate/recording.h"

namespace oskel {

struct RgbImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 3 bytes per pixel, rows top to bottom
};

RgbImage gate_contact_sheet(const GateRecording& recording, std::uint64_t frame,
                            std::string_view filter);

// An 8-bit RGB PNG. An image without pixels cannot be one and is refused
// before any encoding starts.
kiv::Result<void> write_rgb_png(const std::filesystem::path& path, const RgbImage& image);

}  // namespace oskel
