/*
 * Turns command-line flags into launch commands. A first start and a launch forwarded over the
 * socket both go through launch_flag_commands, so flags mean the same in either case.
 */
#include "kiv-app/launch_command.h"

#include <array>
#include <string>
#include <utility>

namespace kiv::app {

// Matches the whole argument, case included: "--note" gives quick_note, while "--note=x" and
// "--Note" give nullopt.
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

std::string_view launch_usage() {
  return "Windows (in the running Kiv, which starts when none is running):\n"
         "  kiv --note       open the quick-note panel\n"
         "  kiv --draw       open the drawing window\n"
         "  kiv --annotate   take a screenshot and annotate it\n"
         "  kiv --voice      start or stop a voice note\n"
         "  kiv --dictate    start or stop dictating into the focused window\n"
         "  kiv --capture    save the text selected in another window as a note\n";
}

// Keeps order and repeats and skips whatever is no flag: {"--note", "a.md", "--note"} gives two
// quick_note commands. route_launch looks for links and files only when the result is empty.
std::vector<LaunchCommand> launch_flag_commands(const std::vector<std::string>& arguments) {
  std::vector<LaunchCommand> commands;
  for (const std::string& argument : arguments)
    if (auto kind = launch_flag_kind(argument))
      commands.push_back({*kind, static_cast<std::uint8_t>(LaunchPhase::toggle)});
  return commands;
}

}  // namespace kiv::app
