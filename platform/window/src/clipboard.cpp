#include "window/clipboard.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/secret_string.h"
#include "base/utf8.h"
#include "clipboard_worker.h"
#include "uri_list.h"
#include "wayland_clipboard.h"
#include "x11_clipboard.h"

namespace kiv::window {

using detail::ClipboardBackend;

namespace {

// Wayland's data-control first when the session is Wayland; X11 (XWayland
// too) when that fails and there is a display.
Result<std::unique_ptr<ClipboardBackend>> open_backend() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return detail::open_x11_clipboard();
  auto backend = detail::open_wayland_clipboard();
  const char* display = std::getenv("DISPLAY");
  if (backend || !display || !*display) return backend;
  return detail::open_x11_clipboard();
}

}  // namespace

Result<std::unique_ptr<SystemClipboard>> SystemClipboard::open() {
  std::unique_ptr<ClipboardBackend> backend = KIV_TRY(open_backend());
  auto worker = KIV_TRY(detail::ClipboardWorker::start(std::move(backend)));
  return std::unique_ptr<SystemClipboard>(new SystemClipboard(std::move(worker)));
}

ClipboardOffer::~ClipboardOffer() {
  if (text) wipe_string(*text);
  if (html) wipe_string(*html);
}

SystemClipboard::SystemClipboard(std::unique_ptr<detail::ClipboardWorker> worker)
    : m_worker(std::move(worker)) {}

SystemClipboard::~SystemClipboard() = default;

Result<std::vector<std::string>> SystemClipboard::targets(Selection selection) {
  return m_worker->call<Result<std::vector<std::string>>>(
      [selection](ClipboardBackend& backend) { return backend.targets(selection); });
}

Result<std::string> SystemClipboard::read(std::string_view target, Selection selection) {
  return m_worker->call<Result<std::string>>(
      [selection, target = std::string(target)](ClipboardBackend& backend) {
        return backend.read(selection, target);
      });
}

Result<std::string> SystemClipboard::read_text(Selection selection) {
  return m_worker->call<Result<std::string>>([selection](ClipboardBackend& backend) {
    // Some programs answer every text target with the same bytes, whatever
    // their encoding: text that is not UTF-8 tries the next target, and
    // comes back mended only when none gives better.
    Result<std::string> first = fail(ErrorKind::not_found, "the clipboard holds no text");
    for (const std::string& target : backend.text_targets()) {
      Result<std::string> text = backend.read(selection, target);
      if (text && is_valid_utf8(*text)) {
        if (first) wipe_string(*first);
        return text;
      }
      if (text && !first) first = std::move(text);
    }
    if (!first) return first;
    std::string mended = decode_utf8_lossy(*first);
    wipe_string(*first);
    return Result<std::string>(std::move(mended));
  });
}

Result<std::string> SystemClipboard::read_html(Selection selection) {
  return read("text/html", selection);
}

Result<std::vector<std::uint8_t>> SystemClipboard::read_png(Selection selection) {
  std::string bytes = KIV_TRY(read("image/png", selection));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Result<std::vector<std::string>> SystemClipboard::read_files(Selection selection) {
  std::string list = KIV_TRY(read("text/uri-list", selection));
  std::vector<std::string> paths = detail::paths_from_uri_list(list);
  wipe_string(list);
  return paths;
}

Result<void> SystemClipboard::write(ClipboardOffer offer, Selection selection) {
  return m_worker->call<Result<void>>([selection, &offer](ClipboardBackend& backend) {
    return backend.write(selection, std::move(offer));
  });
}

Result<void> SystemClipboard::clear(Selection selection) {
  return m_worker->call<Result<void>>(
      [selection](ClipboardBackend& backend) { return backend.clear(selection); });
}

std::string file_uri_list(const std::vector<std::string>& paths) {
  constexpr std::string_view kEscaped = "\"#%;<>?[\\]^`{|}";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string list;
  for (const std::string& path : paths) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (error) continue;
    if (!list.empty()) list += "\r\n";
    list += "file://";
    for (char c : canonical.native()) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x21 || byte >= 0x7F || kEscaped.find(c) != std::string_view::npos) {
        list += '%';
        list += kHex[byte >> 4];
        list += kHex[byte & 0xF];
      } else {
        list += c;
      }
    }
  }
  return list;
}

}  // namespace kiv::window
