/*
 * Picks the first dropped path that is an image inside a given folder, comparing resolved paths so
 * that symbolic links and ".." cannot mislead the test.
 */
#include "oskel-app/dropped_image.h"

#include <algorithm>

namespace oskel {

bool path_lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code error;
  // canonical fails for a path that does not exist, which then counts as outside.
  const std::filesystem::path inner = std::filesystem::canonical(path, error);
  if (error) return false;
  const std::filesystem::path outer = std::filesystem::canonical(folder, error);
  if (error) return false;
  // Whole components: "/vault-old/a.png" is not inside "/vault".
  const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  // The folder itself is not inside: something must remain after its components.
  return end == outer.end() && rest != inner.end();
}

std::optional<std::string> first_image_inside(
    std::span<const std::string> paths, const std::filesystem::path& folder,
    const std::function<bool(std::string_view name)>& is_image) {
  for (const std::string& path : paths)
    if (path_lies_inside(path, folder) && is_image(path)) return path;
  return std::nullopt;
}

}  // namespace oskel
