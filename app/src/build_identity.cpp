/*
 * Works out which build is running and where its files lie. build_identity joins the KIV_BUILD
 * variable, the version and the executable's modification time into one stamp. The two folder
 * lookups start from the executable's path. Failures don't throw here: they turn into nullopt, 0
 * or an empty path.
 */
#include "kiv-app/build_identity.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/app_identity.h"
#include "base/utf8.h"
#include "kiv-core/onboarding.h"

namespace kiv::app {

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

double executable_modified_millis(const std::filesystem::path& executable) {
  // 0 stands for an unknown time, whether stat failed or the time is negative or malformed. For
  // example, 1700000000 s and 123456789 ns give 1700000000123.
  struct stat status {};
  if (::stat(executable.c_str(), &status) != 0) return 0;
  const auto& time = status.st_mtim;
  if (time.tv_sec < 0 || time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000) return 0;
  // Whole milliseconds of the nanoseconds, as the stamp counts them.
  const long millis = time.tv_nsec / 1'000'000;
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(millis);
}

std::string build_identity() {
  const char* variable = std::getenv("KIV_BUILD");
  const std::string_view kiv_build = variable && is_valid_utf8(variable) ? variable : "";
  const auto executable = executable_path();
  const double millis = executable ? executable_modified_millis(*executable) : 0;
  return core::build_stamp(kiv_build, kVersion, millis);
}

std::optional<std::filesystem::path> app_bundle_path(const std::filesystem::path& executable) {
  for (std::filesystem::path path = executable; !path.empty(); path = path.parent_path()) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // The dot must stand fourth from the end and not lead the name: "Kiv.app" has it at 3 with
    // size 7, while ".app" is refused.
    if (name != ".." && dot != std::string::npos && dot > 0 && dot + 4 == name.size()) {
      std::string extension = name.substr(dot + 1);
      for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (extension == "app") return path;
    }
    // The root is its own parent, so without this stop the walk would never end.
    if (path == path.parent_path()) break;
  }
  return std::nullopt;
}

std::filesystem::path companion_folder() {
  const auto executable = executable_path();
  const std::filesystem::path folder =
      executable ? executable->parent_path() : std::filesystem::path{};
  std::error_code error;
  const auto resources = folder / ".." / "Resources" / "bin";
  // An empty folder would make this test look relative to the working directory.
  if (!folder.empty() && std::filesystem::is_directory(resources, error)) return resources;
  if (const char* bin = std::getenv("KIV_BIN_DIR")) return bin;
  return folder;
}

}  // namespace kiv::app
