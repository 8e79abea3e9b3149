#pragma once
// The desktop portal's request pattern: a method call returns a Request
// object path at once and the answer comes later as that object's "Response"
// signal. The expected path is known before the call (our unique name and a
// handle token), so the signal is subscribed first and no early answer is
// lost; a portal that returns another path (older ones do) is then listened
// to there. Only signals sent by the portal's own bus name count: no other
// peer on the session bus can fake an answer.

#include <sdbus-c++/IProxy.h>
#include <sdbus-c++/Message.h>
#include <sdbus-c++/Types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "dbus/bus_loop.h"

namespace kiv::dbus {

inline constexpr const char* kPortalBusName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalObjectPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kPortalRequestInterface = "org.freedesktop.portal.Request";
inline constexpr std::chrono::seconds kPortalRequestLimit{120};
inline constexpr std::chrono::seconds kPortalCloseLimit{5};
// The text of a request whose bus connection went away before the answer.
inline constexpr const char* kPortalLost = "portal disconnected";

enum class PortalFailure {
  unsupported,       // no portal, or it lacks the interface or method
  declined,          // cancelled or not allowed by the user or the desktop
  exists,            // already registered
  invalid_argument,  // the portal refused an argument
  backend,           // anything else, with its text
};

struct PortalError {
  PortalError() = default;
  PortalError(PortalFailure kind, std::string text, std::string bus_error = {})
      : kind(kind), text(std::move(text)), bus_error(std::move(bus_error)) {}

  PortalFailure kind = PortalFailure::backend;
  std::string text;
  // The bus error's name and message as the bus gave them, whatever the
  // kind; empty for a failure that was not a bus error.
  std::string bus_error;
  bool operator==(const PortalError&) const = default;
};

template <class T>
using PortalResult = std::expected<T, PortalError>;

using PortalResults = std::map<std::string, sdbus::Variant>;

// The codes of a Request's Response; a backend may send others.
enum class PortalAnswer : std::uint32_t { success = 0, cancelled = 1, ended = 2 };

inline bool portal_answer_is(std::uint32_t code, PortalAnswer answer) {
  return code == static_cast<std::uint32_t>(answer);
}

struct PortalResponse {
  std::uint32_t code = 0;  // see PortalAnswer
  PortalResults results;

  bool is(PortalAnswer answer) const { return portal_answer_is(code, answer); }
};

// "oskel_{id}_{purpose}".
std::string portal_token(std::uint32_t id, std::string_view purpose);
// "/org/freedesktop/portal/desktop/request/{sender}/{token}", the sender
// being the unique name without its leading ":" and with "." as "_".
std::string portal_request_path(std::string_view unique_name, std::string_view token);

// Bus error names to failures, compared whole.
PortalError portal_error_from_bus(std::string_view name, std::string_view message);

// What a request does when the portal's reply names another Request than the
// expected one: listen there, or fail (and close the expected one).
enum class PortalHandleMismatch : std::uint8_t { follow, refuse };

// Where the wait for the answer starts: with the call (the limit covers the
// call and the wait), or once the call returned its Request.
enum class PortalWaitFrom : std::uint8_t { call, reply };

// What becomes of the Request object of a failed request: closed, or left
// to the portal.
enum class PortalFailedRequest : std::uint8_t { close, leave };

// One request exchange on `proxy` (at the portal's object): subscribes to the
// expected Request's Response, calls `interface.method` with what `write`
// adds, and waits for the answer within `limit` (counted as `wait_from`
// says). Unless told to leave it, every failure after the call and every
// answer other than code 0 also closes the Request (at most 5 s).
PortalResult<PortalResponse> portal_request(
    BusLoop& loop, sdbus::IProxy& proxy, const std::string& interface, const std::string& method,
    const std::function<void(sdbus::MethodCall&)>& write, std::string_view token,
    std::chrono::milliseconds limit = kPortalRequestLimit,
    PortalHandleMismatch mismatch = PortalHandleMismatch::follow,
    PortalWaitFrom wait_from = PortalWaitFrom::call,
    PortalFailedRequest failed = PortalFailedRequest::close);

// Calls a method that answers at once, within `limit`.
PortalResult<sdbus::MethodReply> portal_call(BusLoop& loop, const std::string& destination,
                                             const std::string& path, const std::string& interface,
                                             const std::string& method,
                                             const std::function<void(sdbus::MethodCall&)>& write,
                                             std::chrono::milliseconds limit);

}  // namespace kiv::dbus
