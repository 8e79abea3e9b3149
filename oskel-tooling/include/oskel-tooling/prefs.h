#pragma once
// The framework's own preferences (today the playground's column widths):
// one JSON object in <config>/<app>/prefs.json, separate from the
// application's settings. Unknown keys survive a save; a damaged file is set
// aside as prefs.json.bad and reads as empty. Every change rewrites the file
// whole and atomically.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "nlohmann/json.hpp"

namespace oskel {

struct Prefs {
  std::optional<std::filesystem::path> path;  // none without a base folder
  std::map<std::string, nlohmann::json> values;
};

// The application's name as a folder name: control and reserved characters
// become '_', trailing white space and dots go, "app" when nothing is left.
std::string prefs_folder_name(std::string_view app_name);
// OSKEL_PREFS_DIR, else an absolute XDG_CONFIG_HOME, else HOME/.config.
std::optional<std::filesystem::path> prefs_path(std::string_view app_name);

Prefs read_prefs_file(const std::filesystem::path& path);
Prefs load_prefs(std::string_view app_name);

std::optional<float> prefs_get_number(const Prefs& prefs, const std::string& key);
kiv::Result<void> prefs_set_number(Prefs& prefs, const std::string& key, float value);
kiv::Result<void> prefs_remove(Prefs& prefs, const std::string& key);
kiv::Result<void> save_prefs(const Prefs& prefs);

// (story list width, side column width) in points: 200 and 264 by default.
std::pair<float, float> playground_prefs_load(std::string_view app_name);

}  // namespace oskel
