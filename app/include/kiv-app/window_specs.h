#pragma once
// Every window of the program described to the framework: the main note
// window with its state, scenes and tick, and the other windows. Windows
// whose views are not built yet start as specifications with an empty view,
// so their keys, handles and host messages exist from the first run.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"
#include "window/monitor.h"

namespace kiv::app {

// 360 by 600 scaled by the zoom (narrowed to 32 bits), each side rounded
// half away from zero.
oskel::LogicalSize main_window_default_size(double zoom);

// The main window ("inbox"): its state is built once, from `environment`,
// when the framework creates the window's runtime.
oskel::WindowSlot main_window_slot(const core::Settings& settings,
                                   std::shared_ptr<std::optional<AppStateEnvironment>> environment);

// The eleven other windows in their fixed order: draw, annotate, region
// capture, onboarding, permission, voice panel, note panel, preview panel,
// reminder panel, settings, file.
std::vector<oskel::WindowSlot> other_window_slots();

// The links through which the application reaches those windows, by slot.
void link_other_windows(AppServices& services, const std::vector<oskel::WindowSlot>& slots);

// The note panel's idea of the screen width: the primary monitor's (or
// the first one's) logical width; 900 until a monitor is known.
using ScreenWidthCell = std::shared_ptr<std::atomic<float>>;
std::optional<float> primary_logical_width(const std::vector<window::MonitorInfo>& monitors);

// Whether the window of that key is kept above the main window, which is
// then its owner to the window manager.
bool stays_above_main_window(const std::string& key);

// The runner's setup closure: records the screen width and returns the
// twelve spawners.
std::vector<std::unique_ptr<oskel::WindowSpawner>> spawn_windows(
    const std::vector<window::MonitorInfo>& monitors, oskel::WindowSlot main,
    std::vector<oskel::WindowSlot> others, const ScreenWidthCell& screen_width);

// The main window as it opens: it takes the always-on-top setting the shared
// model holds then and is listed for later changes of it.
void register_main_window(const AppState& state,
                          const std::shared_ptr<oskel::WindowHandle>& handle);

}  // namespace kiv::app
