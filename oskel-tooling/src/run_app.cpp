#include "oskel-tooling/run_app.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "base/debug_quote.h"
#include "oskel-app/displays.h"
#include "oskel-app/post_to_window.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-tooling/desktop_run.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/interaction_feed.h"
#include "oskel-tooling/otlp_export.h"
#include "oskel-tooling/playground_run.h"
#include "oskel-tooling/script_placement.h"
#include "oskel-tooling/window_trace.h"

namespace oskel {

bool tooling_requested(const ToolingOptions& options) {
  return runs_headless(options);
}

std::optional<nlohmann::json> read_script_file(const ToolingOptions& options) {
  if (!options.script) return std::nullopt;
  const std::string& path = *options.script;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  if (!file || file.bad()) exit_with_file_error(path, std::strerror(errno));
  try {
    return nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& error) {
    exit_with_file_error(path, error.what());
  }
}

namespace {

// The windowed loop with each window's interaction export and motion
// trace; what the export still holds goes out before the program ends.
std::optional<std::string> run_windowed(AppSetup setup, ToolingOptions options,
                                        kiv::window::LaunchTokens launch_tokens) {
  return run_event_loop(std::move(setup), std::move(options), std::move(launch_tokens),
                        WindowHooks{interaction_feed_maker(), window_trace_maker(), &run_headless,
                                    &install_declared_playground, &flush_interaction_export});
}

void check_keys_or_exit(const std::vector<std::unique_ptr<WindowSpawner>>& spawners) {
  std::set<std::string_view> seen;
  for (const auto& spawner : spawners) {
    const std::string_view key = spawner->key();
    if (key.empty() || !seen.insert(key).second)
      exit_with_message("empty or duplicate window key: " + kiv::debug_quoted(key));
  }
}

// The scale of the primary monitor, else of the first; the run's default
// when there are none.
float primary_scale(const std::vector<kiv::window::MonitorInfo>& monitors) {
  const auto primary = std::ranges::find_if(
      monitors, [](const kiv::window::MonitorInfo& monitor) { return monitor.primary; });
  if (primary != monitors.end()) return static_cast<float>(primary->scale_factor);
  return monitors.empty() ? 2.0f : static_cast<float>(monitors.front().scale_factor);
}

std::optional<std::string> run_app_headless(std::vector<std::unique_ptr<WindowSpawner>> spawners,
                                            const std::vector<kiv::window::MonitorInfo>& monitors,
                                            ToolingOptions options,
                                            kiv::window::LaunchTokens launch_tokens,
                                            bool reopen_handled_by_app) {
  spawners = flatten_spawners(std::move(spawners));
  check_keys_or_exit(spawners);
  if (options.list_windows) {
    for (const auto& spawner : spawners)
      std::printf("%.*s\n", static_cast<int>(spawner->key().size()), spawner->key().data());
    std::fflush(stdout);
    return std::nullopt;
  }
  std::size_t chosen = 0;
  if (options.window) {
    chosen = spawners.size();
    for (std::size_t i = 0; i < spawners.size() && chosen == spawners.size(); ++i)
      if (spawners[i]->key() == *options.window) chosen = i;
    if (chosen == spawners.size())
      exit_with_message("no window " + kiv::debug_quoted(*options.window) + "; use --list-windows");
  } else if (spawners.empty()) {
    exit_with_message("the app created no windows");
  }
  if (options.desktop) {
    // The composite exports interactions only when OSKEL_PERF is "1".
    perf_export_enabled(true);
    run_desktop(std::move(spawners), chosen, std::move(options), reopen_handled_by_app);
    return std::nullopt;
  }

  std::unique_ptr<WindowSpawner> spawner = std::move(spawners[chosen]);
  spawners.clear();
  auto own = spawner->tooling_options(options);
  if (!own) exit_with_message(own.error().message);
  if (!runs_headless(*own)) {
    // The window kind's own arguments asked for no tooling: it runs alone in
    // the windowed loop.
    auto setup = [spawner =
                      std::move(spawner)](const std::vector<kiv::window::MonitorInfo>&) mutable {
      std::vector<std::unique_ptr<WindowSpawner>> only;
      only.push_back(std::move(spawner));
      return only;
    };
    return run_windowed(std::move(setup), std::move(*own), std::move(launch_tokens));
  }
  std::shared_ptr<WindowHandle> handle = spawner->take_handle();
  const std::uint8_t spawner_flags = spawner->flags();
  WindowSpec spec = spawner->take_spec();
  // A size the window gives in physical pixels is in points of the display
  // it would open on.
  size_for_headless(spec, primary_scale(monitors));
  run_headless(std::move(spec), std::move(*own), std::move(handle), spawner_flags);
  return std::nullopt;
}

// The window `--window` names (else the first) alone, shown inside the
// playground on screen: its runtime gets the playground when it is built.
std::vector<std::unique_ptr<WindowSpawner>> playground_spawners(
    std::vector<std::unique_ptr<WindowSpawner>> spawners, const ToolingOptions& options) {
  spawners = flatten_spawners(std::move(spawners));
  check_keys_or_exit(spawners);
  if (spawners.empty()) exit_with_message("the app created no windows");
  std::size_t chosen = 0;
  if (options.window) {
    chosen = spawners.size();
    for (std::size_t i = 0; i < spawners.size() && chosen == spawners.size(); ++i)
      if (spawners[i]->key() == *options.window) chosen = i;
    if (chosen == spawners.size())
      exit_with_message("no window " + kiv::debug_quoted(*options.window) + "; use --list-windows");
  }
  WindowSlot slot;
  slot.key = std::string(spawners[chosen]->key());
  slot.spec = spawners[chosen]->take_spec();
  auto state = playground_state_for(slot.spec, *options.playground, options.variant);
  if (!state) exit_with_message(state.error().message);
  // The playground is what the run is for: it shows at once, whatever the
  // window would do at a normal start, and closing it ends the run.
  slot.spec.show_at_start = true;
  slot.spec.hide_on_close = false;
  slot.spec.fixed_size = false;
  slot.spec.default_size = playground_window_size(slot.spec.default_size, state->widths);
  // An ordinary resizable window whatever the app's own window is: a panel's
  // transparency, missing frame or fixed size would cut the columns off.
  slot.spec.options =
      WindowOptions{.position = slot.spec.options.position, .min_size = kPlaygroundMinimumSize};
  slot.spec.options.visible = true;
  slot.options = slot.spec.options;
  // Closing the window leaves the scene on its stage, which is told first.
  auto leave_notice = std::make_shared<PlaygroundLeaveNotice>();
  slot.spec.make_frames = [make = std::move(slot.spec.make_frames),
                           scenes = playground_scenes(slot.spec), state = std::move(*state),
                           leave_notice]() {
    std::unique_ptr<WindowFrames> frames = make();
    if (auto* elements = frames ? frames_as<RuntimeFramesBase>(*frames) : nullptr)
      *leave_notice = install_playground(*elements, state, scenes);
    return frames;
  };
  slot.spec.on_close = [leave_notice, close = std::move(slot.spec.on_close)](
                           WindowFrames& frames, WindowRequests& requests) {
    if (*leave_notice) (*leave_notice)();
    if (close) close(frames, requests);
  };
  std::vector<std::unique_ptr<WindowSpawner>> only;
  only.push_back(make_spawner(std::move(slot)));
  return only;
}

}  // namespace

std::optional<std::string> run_app(AppSetup setup, ToolingOptions options,
                                   kiv::window::LaunchTokens launch_tokens,
                                   bool reopen_handled_by_app) {
  if (!tooling_requested(options) && options.playground) {
    auto in_playground = [setup = std::move(setup),
                          options](const std::vector<kiv::window::MonitorInfo>& monitors) mutable {
      return playground_spawners(setup(monitors), options);
    };
    return run_windowed(std::move(in_playground), std::move(options), std::move(launch_tokens));
  }
  if (!tooling_requested(options))
    return run_windowed(std::move(setup), std::move(options), std::move(launch_tokens));
  const auto script = read_script_file(options);
  const auto monitors = headless_monitors(script_placement(options, script ? &*script : nullptr));
  return run_app_headless(setup(monitors), monitors, std::move(options), std::move(launch_tokens),
                          reopen_handled_by_app);
}

}  // namespace oskel
