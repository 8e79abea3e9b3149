/*
 * Deletes stale temporary files directly inside one folder, picked by the shape of their name and
 * then by age. It reports nothing: a folder that cannot be read ends the sweep, and an entry that
 * cannot be examined or removed stays.
 */
#include "files/atomic_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>

#include "base/utf8.h"

namespace kiv::files {
namespace {

bool is_lower_hex(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// ".<anything>.<16 lowercase hex digits>.tmp"
bool is_temp_file_name(std::string_view name) {
  if (!is_valid_utf8(name) || !name.starts_with('.') || !name.ends_with(".tmp")) return false;
  std::string_view stem = name.substr(0, name.size() - 4);
  // In ".INDEX.md.0123456789abcdef.tmp" the last dot of the stem is at 9 and 16 digits follow.
  // ".0123456789abcdef.tmp" has its only dot at 0, so nothing precedes the digits and it is
  // refused.
  size_t dot = stem.size() > 1 ? stem.rfind('.') : std::string_view::npos;
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view digits = stem.substr(dot + 1);
  return digits.size() == 16 && is_lower_hex(digits);
}

}  // namespace

void sweep_temp_files(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  auto now = std::chrono::system_clock::now();
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return;
    const std::filesystem::path& path = entries->path();
    if (!is_temp_file_name(path.filename().string())) continue;
    struct stat status;
    // lstat, so a link is judged by its own age, not its target's.
    if (::lstat(path.c_str(), &status) != 0) continue;
    auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    // A time in the future counts as young. A stale directory of matching name gets past here, but
    // unlink() refuses directories.
    if (modified > now || now - modified <= kTempFileMaxAge) continue;
    (void)::unlink(path.c_str());
  }
}

}  // namespace kiv::files
