/*
 * Works out where the settings and the default vault live from environment variables, with the
 * home directory as the base when no override is set.
 */
#include "kiv-core/paths.h"

#include <cstdlib>

#include "base/utf8.h"

namespace kiv::core {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME")) return home;
  if (const char* profile = std::getenv("USERPROFILE")) return profile;
  return {};
}

std::filesystem::path config_dir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset; it would otherwise give a path relative to the
  // working directory.
  std::filesystem::path base = xdg && *xdg ? std::filesystem::path(xdg) : home_dir() / ".config";
  return base / "Kiv";
}

std::filesystem::path settings_path() {
  if (const char* settings = std::getenv("KIV_SETTINGS")) return settings;
  return config_dir() / "settings.json";
}

std::string default_vault_dir() {
  return decode_utf8_lossy((home_dir() / "Documents" / "Kiv").string());
}

}  // namespace kiv::core
