#pragma once
// The small permission window (key "grant", 394 × 110): the program's tile,
// a line saying which permission to allow and where, and a close button.
// On Linux nothing opens it in normal use (every request is answered by
// the desktop itself); its scenes show each permission's text.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "kiv-core/onboarding.h"
#include "kiv-ui/app_model.h"
#include "kiv-win-setup/setup_host.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"
#include "oskel/element.h"

namespace kiv::setup {

struct PermissionWindowState {
  std::optional<std::chrono::steady_clock::time_point> watch_started;
  std::optional<core::PermissionKind> watched_kind;
  std::optional<std::chrono::steady_clock::time_point> last_poll;
  ui::SharedAppModel shared_model;
  std::shared_ptr<SetupHost> host;
  std::function<void()> hide;
  bool dragged = false;
  std::optional<core::PermissionKind> shown_kind;
  // Read once when the window is made: the folder named like an app bundle
  // around the executable (Linux installs have none) and whether this is a
  // development build.
  std::optional<std::filesystem::path> bundle_path;
  bool dev_build = false;
};

// `app` is the handle the application keeps for the window; a new one when
// absent.
oskel::WindowSlot permission_window_slot(ui::SharedAppModel model, std::shared_ptr<SetupHost> host,
                                         std::shared_ptr<oskel::WindowAppHandle> app = nullptr);
oskel::Element permission_window_view(const PermissionWindowState& state, bool system_dark);
// The heading: empty with no kind shown.
std::string permission_heading(const PermissionWindowState& state, i18n::UiLanguage language);
// The watch (when a kind is watched): hides the window once the kind is
// granted, or two minutes after it started.
void permission_window_tick(PermissionWindowState& state,
                            std::chrono::steady_clock::time_point now);

}  // namespace kiv::setup
