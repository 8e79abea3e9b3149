/*
 * Finds the running program's path, reads a file's modification time, and locates the enclosing
 * application bundle from a path's text alone. Failures come back as an empty optional or 0, not
 * as exceptions from the file calls.
 */
#include "base/running_executable.h"

#include <sys/stat.h>

#include <string>

namespace kiv {

std::optional<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

double modified_millis(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return 0;
  const auto& time = status.st_mtim;
  if (time.tv_sec < 0 || time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000) return 0;
  // Whole milliseconds of the nanoseconds, as the build stamp counts them.
  const long millis = time.tv_nsec / 1'000'000;
  // Example: 12 s and 345678901 ns give 12345.0.
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(millis);
}

// Walks from the path towards the root and returns the innermost component ending in ".app", in
// any letter case.
std::optional<std::filesystem::path> app_bundle_path(const std::filesystem::path& executable) {
  for (std::filesystem::path path = executable; !path.empty(); path = path.parent_path()) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // For "Foo.app" the dot is at 3 and 3 + 4 equals the length 7; a bare ".app" fails dot > 0.
    if (name != ".." && dot != std::string::npos && dot > 0 && dot + 4 == name.size()) {
      std::string extension = name.substr(dot + 1);
      for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (extension == "app") return path;
    }
    // The root is its own parent, so without this an absolute path would loop forever.
    if (path == path.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace kiv
