#pragma once
// latest.json read into a ReleaseManifest, the addresses an entry may carry,
// and the one Release meant for this installation.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json.h"
#include "kiv-account/update_config.h"

namespace kiv::account {

// The largest package the manifest may announce, in bytes.
inline constexpr std::uint64_t kMaxReleaseSize = 800'000'000;
// Release notes, in UTF-16 code units.
inline constexpr std::size_t kMaxReleaseNotesUnits = 20'000;

struct LinuxEntry {
  std::string url{};
  std::string sha256{};  // 64 lower-case hex digits
  std::optional<std::string> signature{};
  std::uint64_t size = 0;
};

struct WindowsEntry {
  std::string url{};
  std::string sha256{};
  std::optional<std::string> signature{};
  std::uint64_t size = 0;
  std::string minimum{};  // "minimumWindows"
};

struct ReleaseManifest {
  std::string version{};
  std::string notes{};
  std::string minimum{};  // "minimumMacOS"
  std::string url{};      // "zip"
  std::string sha256{};
  std::uint64_t size = 0;
  std::optional<std::string> signature{};
  std::optional<WindowsEntry> windows{};
  std::map<std::string, LinuxEntry> linux_entries{};  // by platform name
};

struct Release {
  std::string minimum{};
  std::string notes{};
  std::string sha256{};
  std::string version{};
  std::string url{};
  std::optional<std::string> signature{};
  std::optional<WindowsEntry> windows{};
  std::uint64_t size = 0;
  std::map<std::string, LinuxEntry> linux_entries{};
  InstallKind kind = InstallKind::unpackaged;
};

// A failure's message is the name of the first offending field ("version",
// "zip", "size", ...), exactly as the update check classifies it.
Result<ReleaseManifest> read_release_manifest(const json::Json& value, const UpdateConfig& config);
Result<LinuxEntry> read_linux_entry(const json::Json& value, const UpdateConfig& config,
                                    std::string_view version, InstallKind kind);
Result<WindowsEntry> read_windows_entry(const json::Json& value, const UpdateConfig& config,
                                        std::string_view version);

// Exactly three dot-separated runs of ASCII digits: 2.3.3.
bool is_release_version(std::string_view text);

using VersionTriple = std::array<double, 3>;
// 1 to 3 numeric parts after trimming, missing parts 0: "5" reads as 5.0.0.
std::optional<VersionTriple> parse_version(std::string_view text);

enum class ReleaseDecision { newer, not_newer, unreadable };
// Part by part, numerically: 2.3.10 is newer than 2.3.3.
ReleaseDecision decide_release(std::string_view running, std::string_view release);

// The only addresses an entry may name.
std::string update_base_url(const UpdateConfig& config);
std::string expected_archive_url(const UpdateConfig& config, std::string_view version);
std::string expected_installer_url(const UpdateConfig& config, std::string_view version);
std::string expected_package_url(const UpdateConfig& config, std::string_view version,
                                 InstallKind kind);

// The entry for an install kind: the archive for `unpackaged`, the Linux or
// Windows entry otherwise; none when the manifest has no such entry.
std::optional<Release> select_release(const ReleaseManifest& manifest, InstallKind kind);

}  // namespace kiv::account
