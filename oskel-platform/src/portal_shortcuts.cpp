#include "oskel-platform/portal_shortcuts.h"

#include <sdbus-c++/Error.h>

#include <map>
#include <vector>

namespace oskel {
namespace {

using kiv::dbus::PortalFailure;
using Options = std::map<std::string, sdbus::Variant>;

std::unexpected<ShortcutError> fail(ShortcutErrorKind kind, std::string text = {}) {
  return std::unexpected(ShortcutError{kind, std::move(text)});
}

// The exchange's answer: success, declined, anything else the backend's.
std::expected<Options, ShortcutError> answered(
    const kiv::dbus::PortalResult<kiv::dbus::PortalResponse>& response) {
  if (!response) return std::unexpected(shortcut_error_from_portal(response.error()));
  using kiv::dbus::PortalAnswer;
  if (response->is(PortalAnswer::success)) return response->results;
  if (response->is(PortalAnswer::cancelled)) return fail(ShortcutErrorKind::permission_declined);
  return fail(ShortcutErrorKind::backend, "portal response " + std::to_string(response->code));
}

// Whether the bind's results list the shortcut `id`.
bool bound(const Options& results, ShortcutId id) {
  const auto it = results.find("shortcuts");
  if (it == results.end()) return false;
  try {
    using Entry = sdbus::Struct<std::string, Options>;
    if (!it->second.containsValueOfType<std::vector<Entry>>()) return false;
    for (const Entry& entry : it->second.get<std::vector<Entry>>())
      if (entry.get<0>() == std::to_string(id)) return true;
  } catch (const sdbus::Error&) {
    return false;
  }
  return false;
}

// D-Bus object path syntax: "/" or "/"-separated non-empty [A-Za-z0-9_] runs.
bool valid_object_path(std::string_view path) {
  if (path == "/") return true;
  if (!path.starts_with('/') || path.ends_with('/')) return false;
  char previous = 0;
  for (char c : path) {
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && (c != '/' || previous == '/')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

ShortcutError shortcut_error_from_portal(const kiv::dbus::PortalError& error) {
  switch (error.kind) {
    case PortalFailure::exists:
      return {ShortcutErrorKind::already_registered, {}};
    case PortalFailure::declined:
      return {ShortcutErrorKind::permission_declined, {}};
    case PortalFailure::invalid_argument:
      return {ShortcutErrorKind::invalid_accelerator, error.text};
    case PortalFailure::unsupported:
      return {ShortcutErrorKind::unsupported, {}};
    case PortalFailure::backend:
      break;
  }
  return {ShortcutErrorKind::backend, error.text};
}

std::expected<std::string, ShortcutError> bind_portal_shortcut(kiv::dbus::BusLoop& loop,
                                                               sdbus::IProxy& shortcuts,
                                                               ShortcutId id,
                                                               const std::string& chord_text,
                                                               const std::string& trigger_text) {
  const std::string create = kiv::dbus::portal_token(id, "create");
  const std::string session_token = kiv::dbus::portal_token(id, "session");
  const Options created = KIV_TRY(answered(kiv::dbus::portal_request(
      loop, shortcuts, kGlobalShortcutsInterface, "CreateSession",
      [&](sdbus::MethodCall& call) {
        call << Options{{"handle_token", sdbus::Variant(create)},
                        {"session_handle_token", sdbus::Variant(session_token)}};
      },
      create, kiv::dbus::kPortalRequestLimit, kiv::dbus::PortalHandleMismatch::refuse)));

  const auto found = created.find("session_handle");
  if (found == created.end())
    return fail(ShortcutErrorKind::backend, "portal omitted session_handle");
  std::string session;
  try {
    if (found->second.containsValueOfType<sdbus::ObjectPath>())
      session = found->second.get<sdbus::ObjectPath>();
    else
      session = sdbus::ObjectPath(found->second.get<std::string>());
    if (!valid_object_path(session))
      return fail(ShortcutErrorKind::backend, "invalid object path: " + session);
  } catch (const sdbus::Error& e) {
    return fail(ShortcutErrorKind::backend, e.getMessage());
  }

  const std::string bind = kiv::dbus::portal_token(id, "bind");
  using Entry = sdbus::Struct<std::string, Options>;
  const std::vector<Entry> entries{
      Entry(std::to_string(id), Options{{"description", sdbus::Variant("Shortcut " + chord_text)},
                                        {"preferred_trigger", sdbus::Variant(trigger_text)}})};
  auto result = answered(kiv::dbus::portal_request(
      loop, shortcuts, kGlobalShortcutsInterface, "BindShortcuts",
      [&](sdbus::MethodCall& call) {
        call << sdbus::ObjectPath(session) << entries << std::string()
             << Options{{"handle_token", sdbus::Variant(bind)}};
      },
      bind, kiv::dbus::kPortalRequestLimit, kiv::dbus::PortalHandleMismatch::refuse));
  if (!result) {
    (void)close_portal_session(loop, session);
    return std::unexpected(result.error());
  }
  if (!bound(*result, id)) {
    (void)close_portal_session(loop, session);
    return fail(ShortcutErrorKind::permission_declined);
  }
  return session;
}

std::expected<void, ShortcutError> close_portal_session(kiv::dbus::BusLoop& loop,
                                                        const std::string& session_handle) {
  auto closed = kiv::dbus::portal_call(loop, kiv::dbus::kPortalBusName, session_handle,
                                       "org.freedesktop.portal.Session", "Close", nullptr,
                                       kiv::dbus::kPortalCloseLimit);
  if (!closed) {
    // The limit passing is the portal request's own time-out text.
    return std::unexpected(shortcut_error_from_portal(closed.error()));
  }
  return {};
}

}  // namespace oskel
