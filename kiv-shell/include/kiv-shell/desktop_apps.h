#pragma once
// The desktop applications registered for URL schemes (which coding agents
// are installed), and starting one from its desktop entry's Exec line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::shell {

struct DesktopApp {
  std::string name;            // the entry's Name, else its file name without extension
  std::filesystem::path path;  // the desktop entry file

  bool operator==(const DesktopApp&) const = default;
};

// The data home's "applications" folder, then each data folder's.
std::vector<std::filesystem::path> application_dirs();

// The application `xdg-mime` names as the default for "x-scheme-handler/"
// and the scheme; none for a malformed scheme, an odd answer or a missing
// entry file.
std::optional<DesktopApp> scheme_handler_app(std::string_view scheme);
bool has_scheme_handler(std::string_view scheme);

// The arguments of an Exec line, without field codes (no file or URL is
// passed); "%%" gives "%", quoted parts keep their spaces.
std::vector<std::string> exec_arguments(std::string_view exec);

// Starts the application of the entry without waiting for it.
Result<void> launch_desktop_app(const DesktopApp& app);

}  // namespace kiv::shell
