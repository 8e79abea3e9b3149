/*
 * Turns a parsed JSON release document into a ReleaseManifest, then narrows that to the Release
 * one install kind can use. read_release_manifest checks its members in order and stops at the
 * first bad top-level one, returning an error that names it. The version comes first because the
 * download addresses are rebuilt from it and the UpdateConfig, and an address in the document must
 * equal the rebuilt one exactly. The version helpers also compare a running build with an offered
 * one.
 */
#include "kiv-account/release_manifest.h"

#include <charconv>
#include <cmath>

#include "ascii_case.h"
#include "base/utf8.h"

namespace kiv::account {
namespace {

using json::Json;

// The name of the refused member is the whole error text, with a prefix inside a platform entry,
// as in "linux.sha256".
std::unexpected<Error> field(std::string name) {
  return fail(ErrorKind::invalid_input, std::move(name));
}

// An empty part is not a number, which is what makes "1..2" and "1.2." fail in both version
// readers below.
bool all_digits(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Upper-case digests are accepted but stored in lower case. A missing member, a length other than
// 64 or a character outside hex gives nullopt.
std::optional<std::string> read_sha256(const Json& object) {
  auto text = json::get_string(object, "sha256");
  if (!text || text->size() != 64) return std::nullopt;
  *text = ascii_lower(std::move(*text));
  for (char c : *text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return text;
}

// Any JSON number, read as a double: whole, 1 to the release limit, so
// 1024.0 counts as 1024 and 1024.5 is refused.
std::optional<std::uint64_t> read_size(const Json& object) {
  auto size = json::get_number(object, "size");
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The range also has to hold before the cast below, as converting an out-of-range double is
  // undefined.
  if (!size || !(*size >= 1 && *size <= static_cast<double>(kMaxReleaseSize))) return std::nullopt;
  if (std::trunc(*size) != *size) return std::nullopt;
  return static_cast<std::uint64_t>(*size);
}

// A missing signature does not fail the entry here; the empty optional travels on into the
// Release.
std::optional<std::string> read_signature(const Json& object) {
  return json::get_string(object, "signature");
}

// For version 1.2.3 and file f the result is the base address followed by "/v1.2.3/f", the path
// shape is_package_path accepts before a download.
std::string version_folder_url(const UpdateConfig& config, std::string_view version,
                               std::string_view file) {
  return update_base_url(config) + "/v" + std::string(version) + "/" + std::string(file);
}

}  // namespace

bool is_release_version(std::string_view text) {
  int parts = 0;
  while (true) {
    std::size_t dot = text.find('.');
    // With no dot left, substr(0, npos) takes the whole rest, so the last group needs no separate
    // case.
    if (!all_digits(text.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 3;
}

// The loose form, for minimum systems and comparisons: outer blanks are dropped and missing groups
// stay 0, so " 14.2 " reads as 14, 2, 0.
std::optional<VersionTriple> parse_version(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
  VersionTriple triple{0, 0, 0};
  std::size_t index = 0;
  while (true) {
    // Reached with a full triple only when a dot followed the third group, so a fourth group is
    // refused before it could be stored past the end.
    if (index == triple.size()) return std::nullopt;
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (!all_digits(part)) return std::nullopt;
    std::from_chars(part.data(), part.data() + part.size(), triple[index]);
    ++index;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return triple;
}

// Groups are compared as numbers from the left, so 1.10.0 is newer than 1.9.9 although it sorts
// lower as text. Equal versions are not_newer, and one unreadable side is enough for unreadable.
ReleaseDecision decide_release(std::string_view running, std::string_view release) {
  auto have = parse_version(running);
  auto offered = parse_version(release);
  if (!have || !offered) return ReleaseDecision::unreadable;
  return *offered > *have ? ReleaseDecision::newer : ReleaseDecision::not_newer;
}

// The port appears only when it differs from the scheme's own: https with 443 adds nothing, https
// with 8443 adds ":8443". Addresses in the manifest must use the same spelling, since they are
// compared as plain text.
std::string update_base_url(const UpdateConfig& config) {
  std::string url = config.scheme + "://" + config.host;
  bool default_port = (config.scheme == "http" && config.port == 80) ||
                      (config.scheme == "https" && config.port == 443);
  if (!default_port) url += ":" + std::to_string(config.port);
  return url;
}

std::string expected_archive_url(const UpdateConfig& config, std::string_view version) {
  return version_folder_url(config, version, "Kiv-" + std::string(version) + "-arm64-mac.zip");
}

std::string expected_installer_url(const UpdateConfig& config, std::string_view version) {
  return version_folder_url(config, version, "Kiv-" + std::string(version) + "-x64-setup.exe");
}

std::string expected_package_url(const UpdateConfig& config, std::string_view version,
                                 InstallKind kind) {
  return version_folder_url(config, version, package_file_name(kind, version));
}

Result<LinuxEntry> read_linux_entry(const Json& value, const UpdateConfig& config,
                                    std::string_view version, InstallKind kind) {
  if (!value.is_object()) return field("linux");
  LinuxEntry entry;
  auto url = json::get_string(value, "url");
  // Equality with the rebuilt address ties the entry to this host, version and kind; even a
  // different but equivalent spelling is refused.
  if (!url || *url != expected_package_url(config, version, kind)) return field("linux.url");
  entry.url = std::move(*url);
  auto sha256 = read_sha256(value);
  if (!sha256) return field("linux.sha256");
  entry.sha256 = std::move(*sha256);
  auto size = read_size(value);
  if (!size) return field("linux.size");
  entry.size = *size;
  entry.signature = read_signature(value);
  return entry;
}

Result<WindowsEntry> read_windows_entry(const Json& value, const UpdateConfig& config,
                                        std::string_view version) {
  if (!value.is_object()) return field("windows");
  WindowsEntry entry;
  auto url = json::get_string(value, "url");
  if (!url || *url != expected_installer_url(config, version)) return field("windows.url");
  entry.url = std::move(*url);
  auto sha256 = read_sha256(value);
  if (!sha256) return field("windows.sha256");
  entry.sha256 = std::move(*sha256);
  auto size = read_size(value);
  if (!size) return field("windows.size");
  entry.size = *size;
  entry.signature = read_signature(value);
  auto minimum = json::get_string(value, "minimumWindows");
  // The minimum only has to parse, so "10" is enough. It is stored as written, not in its parsed
  // form.
  if (!minimum || !parse_version(*minimum)) return field("windows.minimumWindows");
  entry.minimum = std::move(*minimum);
  return entry;
}

Result<ReleaseManifest> read_release_manifest(const Json& value, const UpdateConfig& config) {
  if (!value.is_object()) return field("manifest is not an object");
  ReleaseManifest manifest;
  auto version = json::get_string(value, "version");
  if (!version || !is_release_version(*version)) return field("version");
  manifest.version = std::move(*version);
  auto zip = json::get_string(value, "zip");
  // Uses manifest.version because the local version was moved from just above.
  if (!zip || *zip != expected_archive_url(config, manifest.version)) return field("zip");
  manifest.url = std::move(*zip);
  auto sha256 = read_sha256(value);
  if (!sha256) return field("sha256");
  manifest.sha256 = std::move(*sha256);
  auto size = read_size(value);
  if (!size) return field("size");
  manifest.size = *size;
  auto notes = json::get_string(value, "notes");
  // Notes must be present but may be empty. The limit counts UTF-16 units, not bytes.
  if (!notes || utf16_length(*notes) > kMaxReleaseNotesUnits) return field("notes");
  manifest.notes = std::move(*notes);
  auto minimum = json::get_string(value, "minimumMacOS");
  if (!minimum || !parse_version(*minimum)) return field("minimumMacOS");
  manifest.minimum = std::move(*minimum);

  // Entries for other platforms may be malformed without making the
  // document unusable for this one.
  if (const Json* windows = json::find_member(value, "windows")) {
    // A refused entry is dropped along with its error. manifest.windows then stays empty and
    // select_release answers nullopt for that platform.
    if (auto entry = read_windows_entry(*windows, config, manifest.version)) {
      manifest.windows = std::move(*entry);
    }
  }
  if (const Json* linux_object = json::find_member(value, "linux");
      linux_object && linux_object->is_object()) {
    for (InstallKind kind : kLinuxInstallKinds) {
      // Dereferenced without a test, so each kind listed in kLinuxInstallKinds must have a
      // platform name. The same name is the JSON member and the key select_release looks up.
      std::string name(*platform_name(kind));
      const Json* member = json::find_member(*linux_object, name);
      if (!member) continue;
      if (auto entry = read_linux_entry(*member, config, manifest.version, kind)) {
        manifest.linux_entries.emplace(std::move(name), std::move(*entry));
      }
    }
  }
  manifest.signature = read_signature(value);
  return manifest;
}

// Starts from the top-level fields and overwrites those that differ for a platform; version and
// notes are shared by all kinds. nullopt means the manifest has no usable entry for this kind.
std::optional<Release> select_release(const ReleaseManifest& manifest, InstallKind kind) {
  Release release{.minimum = manifest.minimum,
                  .notes = manifest.notes,
                  .sha256 = manifest.sha256,
                  .version = manifest.version,
                  .url = manifest.url,
                  .signature = manifest.signature,
                  .windows = manifest.windows,
                  .size = manifest.size,
                  .linux_entries = manifest.linux_entries,
                  .kind = kind};
  // An unpackaged build keeps the top-level archive values as they are.
  if (kind == InstallKind::unpackaged) return release;
  if (kind == InstallKind::windows_x64) {
    if (!manifest.windows) return std::nullopt;
    release.minimum = manifest.windows->minimum;
    release.sha256 = manifest.windows->sha256;
    release.url = manifest.windows->url;
    release.signature = manifest.windows->signature;
    release.size = manifest.windows->size;
    return release;
  }
  auto entry = manifest.linux_entries.find(std::string(platform_name(kind).value_or("")));
  if (entry == manifest.linux_entries.end()) return std::nullopt;
  // Linux entries carry no minimum of their own. "0" parses as 0, 0, 0, and no parsed version is
  // lower.
  release.minimum = "0";
  release.sha256 = entry->second.sha256;
  release.url = entry->second.url;
  release.signature = entry->second.signature;
  release.size = entry->second.size;
  return release;
}

}  // namespace kiv::account
