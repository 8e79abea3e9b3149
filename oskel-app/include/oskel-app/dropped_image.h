#pragma once
// Which of the paths dropped on a window is an image the window may take:
// the first that lies inside a given folder and names an image file.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace oskel {

// Whether `path` lies inside `folder` once both are resolved to canonical
// absolute form (symbolic links and ".." followed); a path that does not
// exist lies nowhere.
bool path_lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The first of `paths`, in order, inside `folder` whose name `is_image`
// accepts (the application's own test of image names); none otherwise.
std::optional<std::string> first_image_inside(
    std::span<const std::string> paths, const std::filesystem::path& folder,
    const std::function<bool(std::string_view name)>& is_image);

}  // namespace oskel
