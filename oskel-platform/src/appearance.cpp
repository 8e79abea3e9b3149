/*
 * Holds the desktop's color scheme and animation setting in process-wide atomics and decides from
 * the scheme whether a window is drawn dark. The portal's watcher thread feeds values in through
 * the two setters, and readers load them without a lock. The first theme question that falls back
 * to the system starts that watcher. Asking also lists the window by weak reference, so a later
 * change of scheme can request its redraw without keeping it alive.
 */
#include "oskel-platform/appearance.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace oskel {
namespace {

std::atomic<std::uint8_t> g_color_scheme{0};
// GNOME's "enable-animations" as the portal last told it.
std::atomic<DesktopAnimations> g_animations{DesktopAnimations::unknown};

struct AppearanceWindows {
  std::mutex mutex;
  std::vector<std::weak_ptr<kiv::window::Window>> windows;
};

AppearanceWindows& appearance_windows() {
  static AppearanceWindows list;
  return list;
}

}  // namespace

std::uint8_t system_color_scheme() {
  return g_color_scheme.load();
}

AppearancePreference preference_of_color_scheme(std::uint8_t scheme) {
  if (scheme == 1) return AppearancePreference::prefer_dark;
  if (scheme == 2) return AppearancePreference::prefer_light;
  return AppearancePreference::none;
}

// Nested variants are unwrapped by recursion, so a uint32 1 inside two variants still gives 1. Any
// other type gives nothing rather than a default.
std::optional<std::uint32_t> color_scheme_from_value(const sdbus::Variant& value) {
  try {
    if (value.containsValueOfType<sdbus::Variant>())
      return color_scheme_from_value(value.get<sdbus::Variant>());
    if (value.containsValueOfType<std::uint32_t>()) return value.get<std::uint32_t>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
  return std::nullopt;
}

void set_system_color_scheme(const sdbus::Variant& value) {
  const auto scheme = color_scheme_from_value(value);
  if (!scheme) return;
  // Values above 2 count as no preference, so a 7 is stored as 0. The exchange also tells whether
  // anything changed: a 7 after a 0 stops at the next line and no window redraws.
  const std::uint8_t stored = *scheme > 2 ? 0 : std::uint8_t(*scheme);
  if (g_color_scheme.exchange(stored) == stored) return;
  AppearanceWindows& list = appearance_windows();
  std::lock_guard lock(list.mutex);
  for (const auto& weak : list.windows)
    if (auto window = weak.lock()) window->request_redraw();
}

std::optional<bool> animations_from_value(const sdbus::Variant& value) {
  try {
    if (value.containsValueOfType<sdbus::Variant>())
      return animations_from_value(value.get<sdbus::Variant>());
    if (value.containsValueOfType<bool>()) return value.get<bool>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
  return std::nullopt;
}

void set_desktop_animations(const sdbus::Variant& value) {
  if (const auto on = animations_from_value(value))
    g_animations.store(*on ? DesktopAnimations::on : DesktopAnimations::off);
}

DesktopAnimations desktop_animations() {
  return g_animations.load();
}

bool window_prefers_dark(const std::shared_ptr<kiv::window::Window>& window,
                         std::optional<std::string_view> theme_text) {
  {
    // The lock ends with this block, before the fallback below can wait for the watcher, which
    // takes the same mutex when it reports a changed scheme.
    AppearanceWindows& list = appearance_windows();
    std::lock_guard lock(list.mutex);
    std::erase_if(list.windows, [](const auto& weak) { return weak.expired(); });
    // Asked at every frame: a window is listed once, or the list would grow
    // by one entry per frame for as long as the window lives.
    const bool listed = std::ranges::any_of(list.windows, [&](const auto& weak) {
      // Neither owner ordering before the other means one shared control block, so the entry is
      // matched without locking it.
      return !weak.owner_before(window) && !window.owner_before(weak);
    });
    if (!listed) list.windows.push_back(window);
  }
  if (theme_text == "dark") return true;
  if (theme_text == "light") return false;
  if (const auto own = window->theme()) return *own == kiv::window::Theme::dark;
  // An empty fallback also differs from light, so without any preference the window comes out
  // dark.
  return system_theme_fallback(*window) != kiv::window::Theme::light;
}

std::size_t appearance_listed_windows() {
  AppearanceWindows& list = appearance_windows();
  std::lock_guard lock(list.mutex);
  return list.windows.size();
}

std::optional<kiv::window::Theme> system_theme_fallback(const kiv::window::Window& window) {
  start_appearance_portal();
  const AppearancePreference preference = preference_of_color_scheme(g_color_scheme.load());
  if (preference == AppearancePreference::none) return std::nullopt;
  // The windowing layer's own theme for the window applies.
  if (window.theme()) return std::nullopt;
  return preference == AppearancePreference::prefer_dark ? kiv::window::Theme::dark
                                                         : kiv::window::Theme::light;
}

void start_appearance_portal() {
  static std::once_flag once;
  // Callers that arrive meanwhile block until the first one is through. A failed thread start
  // returns normally and so uses up the flag: it is not tried again.
  std::call_once(once, [] {
    auto [sender, receiver] = kiv::make_channel<bool>();
    try {
      std::thread watcher([sender = std::move(sender)]() mutable {
        pthread_setname_np(pthread_self(), "oskel-appearance-portal");
        run_appearance_portal(std::move(sender));
      });
      // The first caller waits briefly so that the first frame can already
      // have the desktop's scheme; later values arrive through redraws.
      (void)receiver.recv_for(std::chrono::milliseconds(100));
      // The watcher can outlive this call by far, and destroying a thread that is still joinable
      // would end the process.
      watcher.detach();
    } catch (const std::system_error&) {
      // No watcher: the scheme stays "no preference".
      return;
    }
  });
}

}  // namespace oskel
