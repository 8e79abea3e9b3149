// The "oskel-appearance-portal" watcher: reads the portal's color-scheme and
// GNOME's enable-animations once and follows SettingChanged on a bus
// connection of its own.

#include <sdbus-c++/IProxy.h>

#include <chrono>
#include <optional>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "oskel-platform/appearance.h"

namespace oskel {
namespace {

constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kGnomeNamespace = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";
constexpr std::chrono::seconds kSetupLimit{10};

// ReadOne, or Read where the portal predates it (as 1.16 does); both within
// what is left of the setup's time.
std::optional<sdbus::Variant> read_setting(kiv::dbus::BusLoop& loop, const char* name_space,
                                           const char* key,
                                           std::chrono::steady_clock::time_point deadline) {
  for (const char* method : {"ReadOne", "Read"}) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (limit <= std::chrono::milliseconds::zero()) break;
    auto reply = kiv::dbus::portal_call(
        loop, kiv::dbus::kPortalBusName, kiv::dbus::kPortalObjectPath, kSettingsInterface, method,
        [&](sdbus::MethodCall& call) { call << name_space << key; }, limit);
    if (!reply) continue;
    try {
      sdbus::Variant value;
      *reply >> value;
      return value;
    } catch (const sdbus::Error&) {
      continue;  // an undecodable answer counts as none
    }
  }
  return std::nullopt;
}

}  // namespace

void run_appearance_portal(kiv::Sender<bool> started) {
  const auto deadline = std::chrono::steady_clock::now() + kSetupLimit;
  auto loop = kiv::dbus::BusLoop::open_session();
  std::unique_ptr<sdbus::IProxy> settings;
  if (loop) {
    try {
      settings = sdbus::createProxy((*loop)->connection(), kiv::dbus::kPortalBusName,
                                    kiv::dbus::kPortalObjectPath);
      settings->registerSignalHandler(kSettingsInterface, "SettingChanged", [](sdbus::Signal& s) {
        try {
          std::string name_space, key;
          sdbus::Variant value;
          s >> name_space >> key >> value;
          if (name_space == kNamespace && key == kKey) set_system_color_scheme(value);
          if (name_space == kGnomeNamespace && key == kAnimationsKey) set_desktop_animations(value);
        } catch (const sdbus::Error&) {
          return;  // an undecodable change is ignored
        }
      });
      settings->finishRegistration();
    } catch (const sdbus::Error&) {
      settings.reset();
    }
  }
  if (settings) {
    if (auto value = read_setting(**loop, kNamespace, kKey, deadline))
      set_system_color_scheme(*value);
    // Reduced motion asks for this one; a desktop without it leaves it unknown.
    if (auto value = read_setting(**loop, kGnomeNamespace, kAnimationsKey, deadline))
      set_desktop_animations(*value);
  }
  started.send(true);
  if (!settings || std::chrono::steady_clock::now() >= deadline) return;
  // Until the bus goes away; the scheme then keeps its last value.
  while (!(*loop)->broken())
    (*loop)->run_until([] { return false; },
                       std::chrono::steady_clock::now() + std::chrono::hours(24));
}

}  // namespace oskel
