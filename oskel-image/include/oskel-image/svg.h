#pragma once
// SVG documents: recognising them by content or by name, and rendering one
// (librsvg onto a cairo pixmap) at a chosen pixel size.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "oskel-image/image_levels.h"

namespace oskel {

inline constexpr std::size_t kMaxSvgBytes = 33'554'432;

// Gzip data, or data whose first byte after a byte-order mark and white
// space is "<".
bool looks_like_svg(std::span<const std::uint8_t> bytes);
// The last component's extension is "svg" or "svgz" in any case.
bool path_has_svg_extension(std::string_view path);

// The document with its longer side `px` pixels; px 0 is its natural size
// doubled (at most 4096).
kiv::Result<RgbaImage> rasterize_svg(std::span<const std::uint8_t> bytes, std::uint32_t px);

}  // namespace oskel
