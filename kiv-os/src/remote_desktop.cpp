#include "kiv-os/remote_desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <system_error>

#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "dbus/portal_request.h"
#include "kiv-core/paths.h"
#include "kiv-os/desktop_portal.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::os {
namespace {

constexpr std::uint32_t kKeyboardDevice = 1;
constexpr std::uint32_t kPersistUntilRevoked = 2;
constexpr std::chrono::seconds kCallLimit{25};

std::string prefixed(std::string_view text) {
  return kPortalErrorPrefix + std::string(text);
}

// The D-Bus object path grammar: "/" or "/"-separated non-empty elements
// of [A-Za-z0-9_].
bool is_object_path(std::string_view path) {
  if (path == "/") return true;
  if (path.empty() || path.front() != '/' || path.back() == '/') return false;
  char previous = '\0';
  for (char c : path) {
    const bool element =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!element && (c != '/' || previous == '/')) return false;
    previous = c;
  }
  return true;
}

dbus::PortalResult<sdbus::MethodReply> portal_method(
    dbus::BusLoop& loop, const std::string& interface, const std::string& method,
    const std::function<void(sdbus::MethodCall&)>& write) {
  return dbus::portal_call(loop, dbus::kPortalBusName, dbus::kPortalObjectPath, interface, method,
                           write, kCallLimit);
}

std::optional<bool> query_remote_desktop_keyboard() {
  auto loop = dbus::BusLoop::open_session();
  if (!loop) return std::nullopt;
  auto reply =
      portal_method(**loop, "org.freedesktop.DBus.Properties", "Get", [](sdbus::MethodCall& call) {
        call << std::string(kRemoteDesktopInterface) << std::string("AvailableDeviceTypes");
      });
  if (!reply) return std::nullopt;
  try {
    sdbus::Variant value;
    *reply >> value;
    if (value.peekValueType() != "u") return std::nullopt;
    return (value.get<std::uint32_t>() & kKeyboardDevice) != 0;
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

// One key event; true for the portal's empty answer.
bool notify_keysym(dbus::BusLoop& loop, const std::string& session, std::uint32_t keysym,
                   bool pressed) {
  auto reply = portal_method(
      loop, kRemoteDesktopInterface, "NotifyKeyboardKeysym", [&](sdbus::MethodCall& call) {
        call << sdbus::ObjectPath(session) << std::map<std::string, sdbus::Variant>{}
             << static_cast<std::int32_t>(keysym) << static_cast<std::uint32_t>(pressed ? 1 : 0);
      });
  return reply && reply->isEmpty();
}

}  // namespace

std::filesystem::path remote_desktop_token_path() {
  return core::config_dir() / "remote-desktop-token";
}

std::string read_remote_desktop_token() {
  std::ifstream file(remote_desktop_token_path(), std::ios::binary);
  if (!file) return {};
  std::ostringstream content;
  content << file.rdbuf();
  if (!file.good() && !file.eof()) return {};
  const std::string text = content.str();
  if (!is_valid_utf8(text)) return {};
  return std::string(unicode::trim(text, unicode::is_white_space));
}

bool write_remote_desktop_token(const std::string& token) {
  std::error_code ignored;
  std::filesystem::create_directories(core::config_dir(), ignored);
  UniqueFd file(::open(remote_desktop_token_path().c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return false;
  // An older file may have been made with wider permissions.
  if (::fchmod(file.get(), 0600) != 0) return false;
  return write_all(file.get(), token).has_value();
}

bool remote_desktop_keyboard_available() {
  static std::once_flag once;
  static bool available = false;
  std::call_once(once, [] {
    std::optional<bool> answer;
    try {
      std::thread([&answer] {
        // A query that fails in an unforeseen way counts as no keyboard.
        try {
          answer = query_remote_desktop_keyboard();
        } catch (...) {
          answer.reset();
        }
      }).join();
    } catch (const std::system_error&) {
      answer = false;  // no thread to ask the portal on
    }
    available = answer.value_or(false);
  });
  return available;
}

std::expected<RemoteDesktopSession, std::string> open_remote_desktop_session() {
  auto loop = dbus::BusLoop::open_session();
  if (!loop) return std::unexpected(prefixed(loop.error().message));
  std::map<std::string, sdbus::Variant> create;
  create["session_handle_token"] = sdbus::Variant("kiv" + std::to_string(::getpid()));
  auto created = portal_request(**loop, kRemoteDesktopInterface, "CreateSession", {}, create);
  if (!created) return std::unexpected(created.error());
  const auto handle = portal_result_text(*created, "session_handle");
  if (!handle) return std::unexpected(prefixed("no session"));
  if (!is_object_path(*handle)) return std::unexpected(prefixed("invalid object path " + *handle));

  const std::string token = read_remote_desktop_token();
  std::map<std::string, sdbus::Variant> devices;
  devices["types"] = sdbus::Variant(kKeyboardDevice);
  devices["persist_mode"] = sdbus::Variant(kPersistUntilRevoked);
  if (!token.empty()) devices["restore_token"] = sdbus::Variant(token);
  const auto write_session = [&](sdbus::MethodCall& call) { call << sdbus::ObjectPath(*handle); };
  auto selected =
      portal_request(**loop, kRemoteDesktopInterface, "SelectDevices", write_session, devices);
  if (!selected) return std::unexpected(selected.error());
  auto started = portal_request(
      **loop, kRemoteDesktopInterface, "Start",
      [&](sdbus::MethodCall& call) { call << sdbus::ObjectPath(*handle) << std::string(); }, {});
  if (!started) return std::unexpected(started.error());
  if (const auto new_token = portal_result_text(*started, "restore_token"))
    write_remote_desktop_token(*new_token);
  return RemoteDesktopSession{std::move(*loop), *handle};
}

void run_remote_desktop_session(Sender<bool> open_report, Receiver<KeysymRequest> requests) {
  auto session = open_remote_desktop_session();
  if (!session) {
    std::fprintf(stderr, "kiv: %s\n", session.error().c_str());
    std::error_code ignored;
    std::filesystem::remove(remote_desktop_token_path(), ignored);
    open_report.send(false);
    return;
  }
  open_report.send(true);
  while (true) {
    auto request = requests.recv();
    if (!request) return;
    bool success = true;
    for (std::uint32_t keysym : request->keysyms)
      success =
          notify_keysym(*session->connection, session->session_handle, keysym, true) && success;
    for (auto keysym = request->keysyms.rbegin(); keysym != request->keysyms.rend(); ++keysym)
      success =
          notify_keysym(*session->connection, session->session_handle, *keysym, false) && success;
    request->reply.send(success);
    if (!success) return;
  }
}

}  // namespace kiv::os
