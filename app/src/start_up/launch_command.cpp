#include "kiv-app/launch_command.h"

#include <array>
#include <string>
#include <utility>

namespace kiv::app {

std::optional<LaunchKind> launch_flag_kind(std::string_view argument) {
  constexpr std::array<std::pair<std::string_view, LaunchKind>, 6> kFlags = {{
      {"--capture", LaunchKind::capture},
      {"--note", LaunchKind::quick_note},
      {"--draw", LaunchKind::draw},
      {"--annotate", LaunchKind::annotate},
      {"--voice", LaunchKind::voice_note},
      {"--dictate", LaunchKind::dictate},
  }};
  for (const auto& [flag, kind] : kFlags)
    if (argument == flag) return kind;
  return std::nullopt;
}

std::vector<LaunchCommand> launch_flag_commands(const std::vector<std::string>& arguments) {
  std::vector<LaunchCommand> commands;
  for (const std::string& argument : arguments)
    if (auto kind = launch_flag_kind(argument))
      commands.push_back({*kind, static_cast<std::uint8_t>(LaunchPhase::toggle)});
  return commands;
}

}  // namespace kiv::app
