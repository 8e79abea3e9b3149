#pragma once
// The settings window as the runner sees it (its slot, scenes and hooks),
// and the requests the application posts into it from any thread.

#include <functional>
#include <optional>
#include <string>

#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"

namespace kiv::settings_window {

struct SettingsWindowSetup {
  // The live settings when the window's state is made.
  std::function<core::Settings()> live_settings;
  SettingsSink host_sink;
  // Everything the pages ask of the desktop, the updater and the speech
  // service; none leaves those rows empty and their buttons inert.
  std::shared_ptr<const SettingsHost> host;
  // The handle the application posts into the window with; a new one when
  // absent.
  std::shared_ptr<oskel::WindowAppHandle> app;
  // The handle the always-on-top setting reaches the window through; a new
  // one when absent.
  std::shared_ptr<oskel::WindowHandle> handle;
};

// Title and size from `settings` at start-up; the state is made the first
// time the window's runtime is.
oskel::WindowSlot settings_window_slot(const core::Settings& settings, SettingsWindowSetup setup);

// Shows the window, at a section ("dictate", "updates", "permissions",
// "key") or none; the first show after a close applies the default size.
void show_settings_at(oskel::WindowAppHandle& app, std::optional<std::string> section);
// The outcome of saving a committed copy; `kept` is what the application
// went back to after a failure.
void post_save_result(oskel::WindowAppHandle& app, bool saved, core::Settings kept);
// The updater's state for the general page's updates row; the application
// posts every change.
void post_update_state(oskel::WindowAppHandle& app, account::UpdateState update);
// Follows a zoom change while the window is open and has a known size.
void post_zoom_resize(oskel::WindowAppHandle& app, double old_zoom, double new_zoom);

}  // namespace kiv::settings_window
