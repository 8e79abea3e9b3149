// Reduced motion as the desktop asks for it: KDE's AnimationDurationFactor
// in kdeglobals, otherwise GNOME's "enable-animations" as the portal reports
// it. GIO's GSettings is not used: its dconf backend keeps a bus connection
// of its own, and GIO ends the process when that bus closes.

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "oskel-platform/appearance.h"

namespace oskel {
namespace {

std::string_view trim(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::filesystem::path> config_folder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) return std::filesystem::path(config);
  if (const char* home = std::getenv("HOME")) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

bool kde_session() {
  const char* value = std::getenv("XDG_CURRENT_DESKTOP");
  std::string_view desktops = value && kiv::is_valid_utf8(value) ? value : "";
  while (true) {
    const std::size_t colon = desktops.find(':');
    const std::string_view part = desktops.substr(0, colon);
    if (part.size() == 3 && (part[0] | 0x20) == 'k' && (part[1] | 0x20) == 'd' &&
        (part[2] | 0x20) == 'e')
      return true;
    if (colon == std::string_view::npos) return false;
    desktops.remove_prefix(colon + 1);
  }
}

// The first AnimationDurationFactor line that holds a number decides.
std::optional<bool> kde_reduced_motion(const std::filesystem::path& folder) {
  std::ifstream in(folder / "kdeglobals", std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!kiv::is_valid_utf8(text)) return std::nullopt;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim(line.substr(0, eq)) != "AnimationDurationFactor")
      continue;
    std::string_view number = trim(line.substr(eq + 1));
    // A number may carry a plus sign, which from_chars does not take.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.remove_prefix(1);
    double factor = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), factor);
    if (ec != std::errc() || ptr != number.data() + number.size()) continue;
    return factor == 0;
  }
  return std::nullopt;
}

}  // namespace

bool system_prefers_reduced_motion() {
  if (kde_session())
    if (const auto folder = config_folder())
      if (const auto kde = kde_reduced_motion(*folder)) return *kde;
  // GNOME's switch comes through the portal watcher's own connection.
  start_appearance_portal();
  return desktop_animations() == DesktopAnimations::off;
}

}  // namespace oskel
