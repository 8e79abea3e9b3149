/*
 * Makes calls to the desktop portal with a deadline and turns bus errors into PortalError.
 * portal_call() sends one method and waits for its reply. portal_request() handles calls whose
 * real answer comes later as a Response signal: it works out the Request path from the
 * connection's name and the token, subscribes there, sends the call, and then waits for the
 * signal. Both wait through call_within(), which keeps the loop dispatching meanwhile. That is why
 * an answer arriving before the method reply is still caught.
 */
#include "dbus/portal_request.h"

#include <sdbus-c++/Error.h>

#include <optional>

namespace kiv::dbus {
namespace {

// Some failure kinds carry no text, so the bus's own name and message are kept separately in
// bus_error.
PortalError from_exception(const sdbus::Error& e) {
  PortalError error = portal_error_from_bus(e.getName(), e.getMessage());
  error.bus_error = e.getName() + ": " + e.getMessage();
  return error;
}

// The result is at least 1. A deadline already passed would otherwise wrap to a huge unsigned
// number, and 0 makes the library use its default timeout.
std::uint64_t remaining_usec(Deadline deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
  return usec > 1 ? std::uint64_t(usec) : 1;
}

// Waits for the reply of a call on the loop, so the call has a deadline and
// signals that arrive meanwhile are dispatched.
PortalResult<sdbus::MethodReply> call_within(BusLoop& loop, sdbus::IProxy& proxy,
                                             sdbus::MethodCall& call, Deadline deadline) {
  std::optional<PortalResult<sdbus::MethodReply>> answer;
  try {
    auto pending = proxy.callMethod(
        call,
        [&](sdbus::MethodReply& reply, const sdbus::Error* error) {
          if (!error)
            answer = reply;
          else if (error->getName() == "org.freedesktop.DBus.Error.NoReply")
            // The library's own limit, set to our deadline.
            answer =
                std::unexpected(PortalError{PortalFailure::backend, "portal request timed out"});
          else
            answer = std::unexpected(from_exception(*error));
        },
        remaining_usec(deadline));
    if (!loop.run_until([&] { return answer.has_value(); }, deadline)) {
      // The callback writes to the local variable answer, so it must be detached before this
      // function returns; a late reply would write to a dead stack frame.
      pending.cancel();
      return std::unexpected(PortalError{PortalFailure::backend, "portal request timed out"});
    }
  } catch (const sdbus::Error& e) {
    return std::unexpected(from_exception(e));
  }
  return std::move(*answer);
}

// Works on a best-effort basis with a time limit of its own, so it still gets its chance after the
// request's deadline has run out.
void close_request(BusLoop& loop, const std::string& path) {
  auto closed = portal_call(loop, kPortalBusName, path, kPortalRequestInterface, "Close", nullptr,
                            kPortalCloseLimit);
  (void)closed;  // the request's own failure is what the caller reports
}

}  // namespace

std::string portal_token(std::uint32_t id, std::string_view purpose) {
  return "oskel_" + std::to_string(id) + "_" + std::string(purpose);
}

// The portal derives the same path from the caller's bus name: ":1.42" becomes "1_42" as one path
// element.
std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  while (unique_name.starts_with(':')) unique_name.remove_prefix(1);
  std::string sender(unique_name);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalObjectPath) + "/request/" + sender + "/" + std::string(token);
}

// Names are compared whole. The five bus errors in the loop mean that nobody offers the service,
// object or method, so they count as unsupported; a name not listed here becomes a backend failure
// with its text kept.
PortalError portal_error_from_bus(std::string_view name, std::string_view message) {
  if (name == "org.freedesktop.portal.Error.Exists") return {PortalFailure::exists, {}};
  if (name == "org.freedesktop.portal.Error.Cancelled" ||
      name == "org.freedesktop.portal.Error.NotAllowed")
    return {PortalFailure::declined, {}};
  if (name == "org.freedesktop.portal.Error.InvalidArgument")
    return {PortalFailure::invalid_argument, std::string(message)};
  for (std::string_view missing :
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownObject",
        "org.freedesktop.DBus.Error.UnknownInterface"})
    if (name == missing) return {PortalFailure::unsupported, {}};
  return {PortalFailure::backend, std::string(name) + ": " + std::string(message)};
}

PortalResult<sdbus::MethodReply> portal_call(BusLoop& loop, const std::string& destination,
                                             const std::string& path, const std::string& interface,
                                             const std::string& method,
                                             const std::function<void(sdbus::MethodCall&)>& write,
                                             std::chrono::milliseconds limit) {
  // The limit also covers setting up the proxy and writing the arguments.
  const Deadline deadline = std::chrono::steady_clock::now() + limit;
  try {
    auto proxy = sdbus::createProxy(loop.connection(), destination, path);
    proxy->finishRegistration();
    auto call = proxy->createMethodCall(interface, method);
    // A null writer sends the call without arguments, as close_request() does.
    if (write) write(call);
    return call_within(loop, *proxy, call, deadline);
  } catch (const sdbus::Error& e) {
    return std::unexpected(from_exception(e));
  }
}

PortalResult<PortalResponse> portal_request(BusLoop& loop, sdbus::IProxy& proxy,
                                            const std::string& interface, const std::string& method,
                                            const std::function<void(sdbus::MethodCall&)>& write,
                                            std::string_view token, std::chrono::milliseconds limit,
                                            PortalHandleMismatch mismatch, PortalWaitFrom wait_from,
                                            PortalFailedRequest failed) {
  const std::string unique = loop.unique_name();
  // Without a unique name the Request path cannot be worked out in advance.
  if (unique.empty()) return std::unexpected(PortalError{PortalFailure::unsupported, {}});
  const std::string path = portal_request_path(unique, token);

  // Subscribed before the call: the match names the portal's bus name as
  // sender, the expected path, the interface and the member.
  std::optional<PortalResult<PortalResponse>> response;
  auto subscribe = [&](const std::string& at) -> PortalResult<std::unique_ptr<sdbus::IProxy>> {
    try {
      auto request = sdbus::createProxy(loop.connection(), kPortalBusName, at);
      request->registerSignalHandler(kPortalRequestInterface, "Response", [&](sdbus::Signal& s) {
        // The first answer stands; a repeated signal cannot overwrite it.
        if (response) return;
        try {
          PortalResponse r;
          s >> r.code >> r.results;
          response = std::move(r);
        } catch (const sdbus::Error& e) {
          // A malformed signal is stored as the outcome, which ends the wait at once instead of
          // letting it run to the deadline.
          response = std::unexpected(from_exception(e));
        }
      });
      request->finishRegistration();
      return request;
    } catch (const sdbus::Error& e) {
      return std::unexpected(from_exception(e));
    }
  };
  auto request = subscribe(path);
  // Nothing has been sent yet, so there is no Request to close.
  if (!request) return std::unexpected(request.error());
  std::string handle_path = path;

  Deadline deadline = std::chrono::steady_clock::now() + limit;
  const bool closes = failed == PortalFailedRequest::close;
  // Closes whatever handle_path names at that moment: the expected path until the reply has been
  // read and accepted, the returned handle afterwards.
  auto fail_and_close = [&](PortalError error) -> PortalResult<PortalResponse> {
    if (closes) close_request(loop, handle_path);
    return std::unexpected(std::move(error));
  };
  PortalResult<sdbus::MethodReply> reply = [&]() -> PortalResult<sdbus::MethodReply> {
    try {
      auto call = proxy.createMethodCall(interface, method);
      if (write) write(call);
      return call_within(loop, proxy, call, deadline);
    } catch (const sdbus::Error& e) {
      return std::unexpected(from_exception(e));
    }
  }();
  // A call that timed out may still have created its Request, so a close is attempted here too.
  if (!reply) return fail_and_close(reply.error());
  // With a 400 ms limit and a reply after 250 ms, the wait now ends 650 ms after the call instead
  // of 400 ms.
  if (wait_from == PortalWaitFrom::reply) deadline = std::chrono::steady_clock::now() + limit;
  try {
    sdbus::ObjectPath handle;
    *reply >> handle;
    if (handle != path && mismatch == PortalHandleMismatch::refuse)
      return fail_and_close({PortalFailure::backend, "portal returned an unexpected request path"});
    handle_path = handle;
  } catch (const sdbus::Error& e) {
    return fail_and_close(from_exception(e));
  }
  // An older portal names the request itself: the answer comes on the
  // handle it returned, so listen there instead.
  if (handle_path != path) {
    // The new subscription is made before the old one is replaced, so a failure here leaves the
    // old one in place.
    auto moved = subscribe(handle_path);
    if (!moved) return fail_and_close(moved.error());
    *request = std::move(*moved);
  }
  // The signal may have been dispatched while the reply was awaited; the condition then holds
  // already.
  if (!loop.run_until([&] { return response.has_value(); }, deadline)) {
    // A lost bus still gets its Close tried: it fails at once, ignored.
    if (loop.broken()) return fail_and_close({PortalFailure::backend, kPortalLost});
    return fail_and_close({PortalFailure::backend, "portal request timed out"});
  }
  if (!*response) return fail_and_close(response->error());
  // A refusal is a valid answer, returned as a value with its code and not as an error, but its
  // Request is closed like a failed one.
  if (closes && !(*response)->is(PortalAnswer::success)) close_request(loop, handle_path);
  return std::move(**response);
}

}  // namespace kiv::dbus
