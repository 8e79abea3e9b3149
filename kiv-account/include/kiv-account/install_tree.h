#pragma once
// Install trees on disk: finding the product tree an archive unpacked into,
// and swapping a new tree for the installed one in one atomic step.

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace kiv::account {

// A tarball install root carries this file at its top: the swap replaces only
// a folder that says it is Kiv's alone, never a shared prefix like ~/.local.
inline constexpr const char* kInstallRootMarker = ".kiv-install-root";

// The first entry, in listing order, holding a regular file bin/kiv-app and
// a folder share/kiv (links followed); unreadable entries are skipped.
std::optional<std::filesystem::path> find_install_root(const std::filesystem::path& folder);

// Exchanges `new_tree` and `root` atomically (both must exist on one file
// system): afterwards `root` holds the new tree and `new_tree` the old one.
Result<void> exchange_trees(const std::filesystem::path& new_tree,
                            const std::filesystem::path& root);

}  // namespace kiv::account
