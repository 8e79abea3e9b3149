#include "kiv-shell/desktop_open.h"

#include <sdbus-c++/Message.h>

#include <vector>

#include "base/run_child_process.h"
#include "base/utf8.h"
#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"

namespace kiv::shell {
namespace {

// As long as dbus-send waits for a reply by default.
constexpr std::chrono::seconds kShowItemsLimit{25};

bool escaped_in_uri(unsigned char byte) {
  if (byte <= 0x20 || byte >= 0x7F) return true;
  return std::string_view("\"#%<>?\\`{}").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

Result<void> open_path(std::string_view target) {
  // A target beginning with "-" would reach the launcher as an option.
  std::string argument(target);
  if (argument.starts_with('-')) argument.insert(0, "./");
  const std::vector<ChildCommand> launchers = {
      {.program = "xdg-open", .arguments = {argument}, .capture_stderr = false},
      {.program = "gio", .arguments = {"open", argument}, .capture_stderr = false},
  };
  for (const ChildCommand& launcher : launchers) {
    const ChildRun run = run_child_process(launcher);
    if (run.outcome == ChildOutcome::finished && run.status.success()) return {};
  }
  return fail(ErrorKind::unsupported, "no launcher worked, at least one error");
}

Result<void> reveal_in_file_manager(const std::filesystem::path& path) {
  // Called directly rather than through dbus-send, whose "array:string:"
  // argument splits a path at every comma and still exits with 0.
  if (auto loop = dbus::BusLoop::open_session()) {
    const std::vector<std::string> uris = {file_uri(path)};
    auto reply = dbus::portal_call(
        **loop, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems",
        [&](sdbus::MethodCall& call) { call << uris << std::string(); }, kShowItemsLimit);
    if (reply) return {};
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : path;
  return open_path(folder.string());
}

std::string file_uri(const std::filesystem::path& path) {
  std::string text = decode_utf8_lossy(path.string());
  std::erase(text, '\0');
  std::string uri = "file://";
  if (!text.starts_with('/')) uri += '/';
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!escaped_in_uri(byte)) {
      uri += c;
      continue;
    }
    uri += '%';
    uri += kHex[byte >> 4];
    uri += kHex[byte & 0xF];
  }
  return uri;
}

}  // namespace kiv::shell
