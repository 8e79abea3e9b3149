#pragma once
// Images named by a file path or a URL. URLs resolve locally only: a text
// without a scheme is a path, a "file" URL its absolute path, and any other
// scheme is refused; nothing here touches the network.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "oskel-image/image_levels.h"

namespace oskel {

// The whole file, or "<path>: <error>"; over `limit` bytes "<path><too_large>".
kiv::Result<std::vector<std::uint8_t>> read_image_bytes(const std::string& path,
                                                        std::uintmax_t limit,
                                                        std::string_view too_large);

// `size` is the SVG output's longer side (0: natural size).
kiv::Result<LevelList> load_image_file(const std::string& path, std::uint32_t size);
// The local path a URL names, or the refusal.
kiv::Result<std::string> image_url_path(std::string_view url);
kiv::Result<LevelList> resolve_image_url(std::string_view url, std::uint32_t size);

}  // namespace oskel
