#pragma once
// Where updates come from and what this installation is: the one record the
// update check, download and install read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::account {

// The stored values are the manifest's platform order; 6 is what detection
// stores when it found no packaging.
enum class InstallKind : std::uint8_t {
  linux_x64_deb = 0,
  linux_x64_rpm = 1,
  linux_x64_tar = 2,
  linux_arm64_deb = 3,
  linux_arm64_rpm = 4,
  linux_arm64_tar = 5,
  unpackaged = 6,
  windows_x64 = 7,
};

inline constexpr InstallKind kLinuxInstallKinds[] = {
    InstallKind::linux_x64_deb,   InstallKind::linux_x64_rpm,   InstallKind::linux_x64_tar,
    InstallKind::linux_arm64_deb, InstallKind::linux_arm64_rpm, InstallKind::linux_arm64_tar,
};

// The key of the manifest's "linux" object and of the signed text's platform
// line; none for the archive entry.
std::optional<std::string_view> platform_name(InstallKind kind);

// The package file of a Linux kind ("kiv_2.4.0_amd64.deb"); empty for others.
std::string package_file_name(InstallKind kind, std::string_view version);

// The build's own update host and release-entry key (a packager sets both).
std::string_view default_update_host();
std::string_view default_update_public_key();

struct UpdateConfig {
  std::string scheme = "https";
  std::string host = std::string(default_update_host());
  std::uint16_t port = 443;
  // Standard base64 of the 32-byte Ed25519 key that signs release entries.
  std::string public_key = std::string(default_update_public_key());
  std::string current_version{};
  std::string executable_path{};
  bool packaged = false;
  InstallKind install_kind = InstallKind::unpackaged;
};

}  // namespace kiv::account
