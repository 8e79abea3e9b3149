#include "kiv-shell/notification.h"

#include <sdbus-c++/Message.h>
#include <sdbus-c++/Types.h>

#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"

namespace kiv::shell {

void show_notification(std::string summary, std::string body) {
  try {
    std::thread([summary = std::move(summary), body = std::move(body)] {
      auto loop = dbus::BusLoop::open_session();
      if (!loop) return;
      (void)dbus::portal_call(
          **loop, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
          "org.freedesktop.Notifications", "Notify",
          [&](sdbus::MethodCall& call) {
            call << std::string("Kiv") << std::uint32_t{0} << std::string() << summary << body
                 << std::vector<std::string>{} << std::map<std::string, sdbus::Variant>{}
                 << std::int32_t{-1};
          },
          std::chrono::seconds(25));
    }).detach();
  } catch (const std::system_error&) {
    return;  // no thread, no notice: the caller is never held up or told
  }
}

}  // namespace kiv::shell
