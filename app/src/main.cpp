// kiv: start-up. Loads the settings (saving back one-time migrations, and
// keeping a damaged file aside before anything overwrites it), finds the
// vault folder and runs the windows on this thread until the last one
// closes, or, with tooling flags, one window headless.

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/app_identity.h"
#include "base/log.h"
#include "kiv-core/paths.h"
#include "kiv-core/settings.h"
#include "oskel-app/application_id.h"
#include "oskel-tooling/run_app.h"
#include "stand_in_window.h"
#include "window/activation.h"

int main(int argc, char** argv) {
  // The launch's activation token leaves the environment before any thread
  // exists: changing the environment while another thread reads it is a race.
  kiv::window::LaunchTokens launch_tokens = kiv::window::take_launch_tokens();
  std::setlocale(LC_ALL, "");
  std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const auto& argument : arguments) {
    if (argument == "--version") {
      std::printf("kiv %.*s\n", static_cast<int>(kiv::kVersion.size()), kiv::kVersion.data());
      return 0;
    }
  }
  auto tooling = oskel::tooling_options(arguments);
  if (!tooling) {
    std::fprintf(stderr, "%s\n", tooling.error().message.c_str());
    return 2;
  }
  if (tooling->help) {
    const std::string_view usage = oskel::tooling_usage();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(usage.size()), usage.data());
    return 0;
  }

  auto path = kiv::core::settings_path();
  kiv::core::LoadedSettings loaded = kiv::core::load_settings(path);
  if (loaded.needs_save || loaded.damaged) {
    if (auto saved = kiv::core::save_settings(loaded.settings, path, loaded.damaged); !saved)
      kiv::log_line(kiv::kKivLogPrefix,
                    "could not save " + path.string() + ": " + saved.error().message);
  }
  // A tooling run's standard output is its report (window keys, scene
  // names), nothing else.
  const std::string vault = kiv::core::vault_dir().string();
  const bool tooling_run = oskel::tooling_requested(tooling->options);
  if (!tooling_run) {
    std::printf("kiv %.*s: vault %s\n", static_cast<int>(kiv::kVersion.size()),
                kiv::kVersion.data(), vault.c_str());
    std::fflush(stdout);
  }

  oskel::set_application_id(std::string(kiv::kApplicationId));
  const kiv::app::StandInState shown{"Version " + std::string(kiv::kVersion), vault};
  auto setup = [&shown](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<oskel::WindowSpawner>> spawners;
    spawners.push_back(oskel::make_spawner(kiv::app::stand_in_main_window(shown)));
    return spawners;
  };
  if (auto failed = oskel::run_app(setup, std::move(tooling->options), launch_tokens)) {
    kiv::log_line(kiv::kKivLogPrefix, *failed);
    return 1;
  }
  return 0;
}
