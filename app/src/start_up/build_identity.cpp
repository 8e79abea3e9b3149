/*
 * Builds the stamp that identifies this build and finds the folder of its companion programs, both
 * starting from the running executable.
 */
#include "kiv-app/build_identity.h"

#include <cstdlib>

#include "base/app_identity.h"
#include "base/running_executable.h"
#include "base/utf8.h"
#include "kiv-core/onboarding.h"

namespace kiv::app {

std::string build_identity() {
  const char* variable = std::getenv("KIV_BUILD");
  // A variable that is unset or not valid UTF-8 counts as empty.
  const std::string_view kiv_build = variable && is_valid_utf8(variable) ? variable : "";
  const auto executable = running_executable();
  const double millis = executable ? modified_millis(*executable) : 0;
  return core::build_stamp(kiv_build, kVersion, millis);
}

std::filesystem::path companion_folder() {
  const auto executable = running_executable();
  const std::filesystem::path folder =
      executable ? executable->parent_path() : std::filesystem::path{};
  std::error_code error;
  const auto resources = folder / ".." / "Resources" / "bin";
  // The error-code overload returns false for a missing folder instead of throwing, and the search
  // moves on.
  if (!folder.empty() && std::filesystem::is_directory(resources, error)) return resources;
  if (const char* bin = std::getenv("KIV_BIN_DIR")) return bin;
  return folder;
}

}  // namespace kiv::app
