#include "kiv-account/update_config.h"

namespace kiv::account {

std::optional<std::string_view> platform_name(InstallKind kind) {
  switch (kind) {
    case InstallKind::linux_x64_deb:
      return "linux-x64-deb";
    case InstallKind::linux_x64_rpm:
      return "linux-x64-rpm";
    case InstallKind::linux_x64_tar:
      return "linux-x64-tar";
    case InstallKind::linux_arm64_deb:
      return "linux-arm64-deb";
    case InstallKind::linux_arm64_rpm:
      return "linux-arm64-rpm";
    case InstallKind::linux_arm64_tar:
      return "linux-arm64-tar";
    case InstallKind::windows_x64:
      return "windows-x64";
    case InstallKind::unpackaged:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string package_file_name(InstallKind kind, std::string_view version) {
  switch (kind) {
    case InstallKind::linux_x64_deb:
      return "kiv_" + std::string(version) + "_amd64.deb";
    case InstallKind::linux_x64_rpm:
      return "kiv-" + std::string(version) + "-1.x86_64.rpm";
    case InstallKind::linux_x64_tar:
      return "kiv-" + std::string(version) + "-linux-x64.tar.gz";
    case InstallKind::linux_arm64_deb:
      return "kiv_" + std::string(version) + "_arm64.deb";
    case InstallKind::linux_arm64_rpm:
      return "kiv-" + std::string(version) + "-1.aarch64.rpm";
    case InstallKind::linux_arm64_tar:
      return "kiv-" + std::string(version) + "-linux-arm64.tar.gz";
    case InstallKind::unpackaged:
    case InstallKind::windows_x64:
      return {};
  }
  return {};
}

}  // namespace kiv::account
