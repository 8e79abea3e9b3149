#pragma once
// Requests to the desktop portal as the desktop integration makes them: a
// handle token from one process-wide counter ("kiv4242_7"), the Response
// subscribed before the call (and only from the portal's bus name), and
// failures as plain texts: "desktop portal: …", or exactly "cancelled" when
// the user cancelled.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"

namespace kiv::os {

inline constexpr const char* kPortalErrorPrefix = "desktop portal: ";
inline constexpr const char* kPortalCancelled = "cancelled";

// "kiv" + process id + "_" + the next counter value (the first is 0).
std::string next_portal_token();

// Calls `interface.method` on the portal: `write_leading` adds the
// method's leading arguments, then one options dictionary with
// "handle_token" and `extra_options` follows.
std::expected<dbus::PortalResults, std::string> portal_request(
    dbus::BusLoop& loop, const std::string& interface, const std::string& method,
    const std::function<void(sdbus::MethodCall&)>& write_leading,
    std::map<std::string, sdbus::Variant> extra_options);

// The text of a string entry; none for a missing key or another type.
std::optional<std::string> portal_result_text(const dbus::PortalResults& results,
                                              std::string_view key);

}  // namespace kiv::os
