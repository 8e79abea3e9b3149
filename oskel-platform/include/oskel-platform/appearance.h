#pragma once
// The desktop's appearance: dark or light from the portal's Settings
// interface (watched on the "oskel-appearance-portal" thread, kept in one
// process-wide byte, windows asked to redraw when it changes), and reduced
// motion: KDE's kdeglobals read on every ask, else GNOME's
// "enable-animations" as the same watcher reads and follows it through the
// portal (GIO is never loaded: its own bus connection could end the process
// when the bus closes).

#include <sdbus-c++/Types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/channel.h"
#include "window/window.h"

namespace oskel {

// The desktop's colour-scheme preference as the watcher stores it.
enum class AppearancePreference : std::uint8_t { none, prefer_dark, prefer_light };

// The portal's "color-scheme": 0 no preference, 1 dark, 2 light.
std::uint8_t system_color_scheme();
AppearancePreference preference_of_color_scheme(std::uint8_t scheme);

// A `u` inside any number of variants; nothing for any other type.
std::optional<std::uint32_t> color_scheme_from_value(const sdbus::Variant& value);
// Stores the value (above 2 as 0); on a change asks every listed window to
// redraw.
void set_system_color_scheme(const sdbus::Variant& value);

// GNOME's "enable-animations" (org.gnome.desktop.interface) as the portal
// reports it; unknown until it has answered.
enum class DesktopAnimations : std::uint8_t { unknown, on, off };
// A `b` inside any number of variants; nothing for any other type.
std::optional<bool> animations_from_value(const sdbus::Variant& value);
// Stores the value when it is a boolean.
void set_desktop_animations(const sdbus::Variant& value);
DesktopAnimations desktop_animations();

// True for dark. Lists the window for redraws; the theme text "dark" or
// "light" decides first, then the window's own theme, then the desktop
// (dark when it has no preference).
bool window_prefers_dark(const std::shared_ptr<kiv::window::Window>& window,
                         std::optional<std::string_view> theme_text);
// How many windows are listed for those redraws.
std::size_t appearance_listed_windows();
// None when the window has a theme of its own or the desktop has no
// preference. The first call starts the watcher and waits for it at most
// 100 ms.
std::optional<kiv::window::Theme> system_theme_fallback(const kiv::window::Window& window);

// Once per process; see system_theme_fallback.
void start_appearance_portal();
// The watcher's body: setup (at most 10 s), a message on `started`, then
// SettingChanged until the bus goes away.
void run_appearance_portal(kiv::Sender<bool> started);

// KDE's AnimationDurationFactor of 0 when the session is KDE's and the file
// sets it; otherwise GNOME's animations switched off. The first call starts
// the watcher as system_theme_fallback does.
bool system_prefers_reduced_motion();

}  // namespace oskel
