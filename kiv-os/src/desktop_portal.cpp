#include "kiv-os/desktop_portal.h"

#include <unistd.h>

#include <atomic>

namespace kiv::os {
namespace {

std::atomic<std::uint64_t> g_portal_requests{0};

std::string portal_error(std::string_view text) {
  return kPortalErrorPrefix + std::string(text);
}

}  // namespace

std::string next_portal_token() {
  return "kiv" + std::to_string(::getpid()) + "_" + std::to_string(g_portal_requests.fetch_add(1));
}

std::expected<dbus::PortalResults, std::string> portal_request(
    dbus::BusLoop& loop, const std::string& interface, const std::string& method,
    const std::function<void(sdbus::MethodCall&)>& write_leading,
    std::map<std::string, sdbus::Variant> extra_options) {
  const std::string token = next_portal_token();
  if (loop.unique_name().empty()) return std::unexpected(portal_error("no bus name"));
  extra_options["handle_token"] = sdbus::Variant(token);
  std::unique_ptr<sdbus::IProxy> proxy;
  try {
    proxy = sdbus::createProxy(loop.connection(), dbus::kPortalBusName, dbus::kPortalObjectPath);
    proxy->finishRegistration();
  } catch (const sdbus::Error& error) {
    return std::unexpected(portal_error(error.getName() + ": " + error.getMessage()));
  }
  auto response = dbus::portal_request(
      loop, *proxy, interface, method,
      [&](sdbus::MethodCall& call) {
        if (write_leading) write_leading(call);
        call << extra_options;
      },
      token, dbus::kPortalRequestLimit, dbus::PortalHandleMismatch::follow,
      dbus::PortalWaitFrom::reply, dbus::PortalFailedRequest::leave);
  if (!response) {
    const dbus::PortalError& error = response.error();
    if (!error.bus_error.empty()) return std::unexpected(portal_error(error.bus_error));
    if (error.text == "portal request timed out") return std::unexpected(portal_error("no answer"));
    if (error.text == dbus::kPortalLost) return std::unexpected(portal_error("closed"));
    return std::unexpected(portal_error(error.text));
  }
  if (response->is(dbus::PortalAnswer::cancelled)) return std::unexpected(kPortalCancelled);
  if (!response->is(dbus::PortalAnswer::success))
    return std::unexpected(portal_error(method + " failed"));
  return std::move(response->results);
}

std::optional<std::string> portal_result_text(const dbus::PortalResults& results,
                                              std::string_view key) {
  auto found = results.find(std::string(key));
  if (found == results.end()) return std::nullopt;
  try {
    if (found->second.peekValueType() != "s") return std::nullopt;
    return found->second.get<std::string>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

}  // namespace kiv::os
