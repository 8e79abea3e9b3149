#include "kiv-app/build_identity.h"

#include <cstdlib>

#include "base/app_identity.h"
#include "base/running_executable.h"
#include "base/utf8.h"
#include "kiv-core/onboarding.h"

namespace kiv::app {

std::string build_identity() {
  const char* variable = std::getenv("KIV_BUILD");
  const std::string_view kiv_build = variable && is_valid_utf8(variable) ? variable : "";
  const auto executable = running_executable();
  const double millis = executable ? modified_millis(*executable) : 0;
  return core::build_stamp(kiv_build, kVersion, millis);
}

std::optional<std::filesystem::path> app_bundle_path(const std::filesystem::path& executable) {
  for (std::filesystem::path path = executable; !path.empty(); path = path.parent_path()) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (name != ".." && dot != std::string::npos && dot > 0 && dot + 4 == name.size()) {
      std::string extension = name.substr(dot + 1);
      for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (extension == "app") return path;
    }
    if (path == path.parent_path()) break;
  }
  return std::nullopt;
}

std::filesystem::path companion_folder() {
  const auto executable = running_executable();
  const std::filesystem::path folder =
      executable ? executable->parent_path() : std::filesystem::path{};
  std::error_code error;
  const auto resources = folder / ".." / "Resources" / "bin";
  if (!folder.empty() && std::filesystem::is_directory(resources, error)) return resources;
  if (const char* bin = std::getenv("KIV_BIN_DIR")) return bin;
  return folder;
}

}  // namespace kiv::app
