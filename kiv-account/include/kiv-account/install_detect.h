#pragma once
// How this copy of Kiv was installed, found once at start-up: by dpkg, by
// rpm, from a tarball into a folder of the user's, or not at all.

#include <filesystem>
#include <string>
#include <string_view>

#include "kiv-account/update_config.h"

namespace kiv::account {

enum class PackageFormat { deb, rpm, tar, none };

// Runs `program argument path` (looked up on PATH) with its output thrown
// away; true only for a start that ends with status 0.
bool run_quiet(std::string_view path, std::string_view program, std::string_view argument);

// Whether a file can be created in the folder (a probe file, removed again).
bool folder_is_writable(const std::filesystem::path& folder);

// From the executable's canonical path: its grandparent must hold share/kiv.
PackageFormat detect_install_kind(const std::filesystem::path& executable);

// The path the system reports for the running program; empty when unknown.
std::filesystem::path running_executable_path();

// `<exe folder>/../share/kiv` is a folder, the path taken as reported.
bool is_packaged(const std::filesystem::path& executable);

// The record start-up builds once; runs the package-tool probes.
UpdateConfig make_update_config(std::string_view current_version);

}  // namespace kiv::account
