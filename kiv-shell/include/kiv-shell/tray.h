#pragma once
// The application's tray: creation on the first refresh, in-place refreshes
// after that, and reading a menu choice back on the UI thread.
//
// Every refresh replaces the action list and starts a new generation; the
// generation is part of each item's native id, so a choice made in a menu
// shown before the refresh is ignored instead of running whatever action now
// stands at its place (a stale click on "Archive" must not archive another
// note or quit).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbus/status_notifier.h"
#include "kiv-core/settings.h"
#include "kiv-core/tray_menu.h"
#include "kiv-shell/menu_entries.h"
#include "kiv-shell/tray_icon.h"

namespace kiv::shell {

// The icon's fixed identifier.
inline constexpr const char* kTrayId = "9f2e4c1a-7b83-4d6e-a510-c8d3f1b6e294";

// Dropping the handle unregisters its menu's route.
struct TrayHandle {
  std::unique_ptr<dbus::StatusNotifier> icon{};
  std::string route_prefix{};  // "tray" n ":", registered with the router

  explicit TrayHandle(std::string prefix) : route_prefix(std::move(prefix)) {}
  TrayHandle(TrayHandle&& other) noexcept;
  TrayHandle& operator=(TrayHandle&& other) noexcept;
  ~TrayHandle();
};

// What the application state keeps for its tray; used on the UI thread only.
struct AppTray {
  std::optional<TrayHandle> handle{};
  std::vector<core::TrayCommand> actions{};  // of the latest refresh
  std::uint64_t generation = 0;
  unsigned next_counter = 0;
};

// Hands the text after the route prefix ("activate" for a click on the icon)
// to the UI thread; called through the route registry on the tray service's
// thread.
using TrayPost = std::function<void(std::string)>;

// The two texts the tray shows besides its menu.
struct TrayTexts {
  std::string title;  // the number of open notes, or empty
  std::string tooltip;
};

// What the tray model is built from: the application's notes, dictations,
// settings, language and key status (0 starting, 1 live, 2 denied, 3
// failed), with the clock, the local time zone and the autostart entry read
// now.
core::TrayState tray_model_input(const core::Settings& settings,
                                 const std::vector<core::NoteRef>& notes,
                                 const std::vector<std::string>& dictations,
                                 i18n::UiLanguage language, std::uint8_t key_status);

// Builds the menu from `state`, then creates the tray or refreshes it in
// place. A failed creation is written to `errors` ("kiv: no tray: …") and
// tried again at the next refresh under the next route prefix.
void tray_refresh(AppTray& tray, const core::TrayState& state, std::string_view icon_setting,
                  const TrayPost& post, std::ostream& errors);

// The refresh from an already built menu (what tray_refresh does after
// asking the model).
void tray_refresh_with(AppTray& tray, const std::vector<core::TrayItem>& menu,
                       const TrayTexts& texts, std::string_view icon_setting, const TrayPost& post,
                       std::ostream& errors);

void tray_set_menu(TrayHandle& handle, const std::vector<MenuEntry>& entries,
                   std::uint64_t generation);
Result<void> tray_set_icon_style(TrayHandle& handle, TrayIconStyle style);

struct TrayChoice {
  enum class Kind { none, activate, action };
  Kind kind = Kind::none;
  core::TrayCommand command{};
};

// What a posted text means now: "activate", an action of the current
// generation within the list, or nothing.
TrayChoice read_tray_choice(const AppTray& tray, std::string_view text);

}  // namespace kiv::shell
