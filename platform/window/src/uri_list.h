#pragma once
// File drops arrive as a text/uri-list on X11 and Wayland alike.

#include <string>
#include <string_view>
#include <vector>

namespace kiv::window::detail {

// Local paths of the file URIs in a text/uri-list; other URIs are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view list);

}  // namespace kiv::window::detail
