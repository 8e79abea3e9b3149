#include "base/running_executable.h"

#include <sys/stat.h>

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
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(millis);
}

}  // namespace kiv
