#pragma once
// An application's icon as a desktop shows it: from an icon file, or from a
// desktop entry's "Icon" looked up in the hicolor theme and the pixmaps
// folders under the XDG data folders. Searches the disk on every call.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "oskel-image/image_levels.h"

namespace oskel {

// XDG_DATA_HOME (or $HOME/.local/share), then XDG_DATA_DIRS's non-empty
// pieces (default /usr/local/share:/usr/share).
std::vector<std::filesystem::path> xdg_data_folders();

// The hicolor (then pixmaps) file for icon `name` nearest to `size` pixels:
// the smallest fixed size not below it, else the first scalable one, else
// the largest fixed size. Empty when nothing is found.
std::filesystem::path find_theme_icon(const std::vector<std::filesystem::path>& folders,
                                      std::string_view name, std::uint32_t size);

// Raster icons at their own size (at most 1024 a side); SVG icons with the
// longer side `size` (1..1024).
kiv::Result<RgbaImage> load_app_icon(std::string_view path, std::uint32_t size);

}  // namespace oskel
