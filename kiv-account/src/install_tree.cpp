#include "kiv-account/install_tree.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "base/system_error.h"

namespace kiv::account {

namespace fs = std::filesystem;

std::optional<fs::path> find_install_root(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return std::nullopt;
  for (auto it = listing; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::nullopt;
    fs::path candidate = it->path();
    std::error_code ignored;
    if (!fs::is_regular_file(candidate / "bin" / "kiv-app", ignored)) continue;
    if (!fs::is_directory(candidate / "share" / "kiv", ignored)) continue;
    return candidate;
  }
  return std::nullopt;
}

Result<void> exchange_trees(const fs::path& new_tree, const fs::path& root) {
  if (::renameat2(AT_FDCWD, new_tree.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) != 0)
    return std::unexpected(system_error(errno));
  return {};
}

}  // namespace kiv::account
