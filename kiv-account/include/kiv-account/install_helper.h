#pragma once
// The step that actually replaces Kiv, run after Kiv has quit: as root
// through pkexec for deb and rpm, as the user for a tarball install. It
// trusts nothing it is handed: it copies the package out of the user's
// folder through a descriptor, checks size, SHA-256 and the release entry's
// signature against the build's own key, and only then installs.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "kiv-account/update_config.h"

namespace kiv::account {

inline constexpr const char* kInstallHelperName = "kiv-update-install";
inline constexpr const char* kOwnFolderText =
    "Kiv can't find its own folder, so it did not change.";
inline constexpr const char* kUnpackFailedText =
    "The update couldn't be unpacked. Kiv did not change.";
inline constexpr const char* kNoKivInsideText = "The update has no Kiv in it. Kiv did not change.";
inline constexpr const char* kInstallCheckFailedText =
    "The update did not pass its checks. Kiv did not change.";
inline constexpr const char* kInstallNotNewerText =
    "The update is not newer than the installed Kiv. Kiv did not change.";
inline constexpr const char* kInstallFailedText =
    "The package manager could not install the update. Kiv did not change.";

// What the signed manifest entry says about the package.
struct PackageClaim {
  InstallKind kind = InstallKind::unpackaged;
  std::string version;
  std::string sha256;
  std::uint64_t size = 0;
  std::string signature;
};

// The helper's command line after its name:
// platform (linux-x64-deb, ...), package path, version, sha256, size, signature.
Result<PackageClaim> read_package_claim(std::span<const std::string> arguments);
std::vector<std::string> package_claim_arguments(const PackageClaim& claim,
                                                 const std::filesystem::path& package);

// Copies the package (never through a link) into `folder` as a new 0600 file
// and checks it against the claim and `key`; the copy is what gets installed.
Result<std::filesystem::path> copy_verified_package(const std::filesystem::path& package,
                                                    const std::filesystem::path& folder,
                                                    const PackageClaim& claim,
                                                    std::string_view key);

// Verifies, unpacks beside `root` (one file system), requires the install
// root marker in the old and the new tree, and exchanges them atomically.
// Any failure leaves `root` as it was and nothing beside it.
Result<void> install_tar_update(const std::filesystem::path& package, const PackageClaim& claim,
                                const std::filesystem::path& root, std::string_view key);

// As root: verifies a copy in a fresh root-only folder under `private_base`,
// checks the package's own name and version and that it is newer than the
// installed one, then installs it with dpkg or rpm.
Result<void> install_system_package(const std::filesystem::path& package, const PackageClaim& claim,
                                    std::string_view key,
                                    const std::filesystem::path& private_base = "/var/cache");

// The whole helper: prints "installed" or the failure text; 0 on success.
int run_install_helper(std::span<const std::string> arguments);

}  // namespace kiv::account
