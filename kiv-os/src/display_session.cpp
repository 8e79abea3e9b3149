#include "kiv-os/display_session.h"

#include <chrono>
#include <cstdlib>

#include "base/utf8.h"

namespace kiv::os {

std::atomic<std::uint64_t> synthetic_key_quiet_until_ms{0};
std::atomic<bool> selection_capture_active{false};

namespace {

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[index]) != lower(b[index])) return false;
  }
  return true;
}

}  // namespace

bool is_wayland_session() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && is_valid_utf8(type) && equals_ascii_case_insensitive(type, "wayland")) return true;
  return std::getenv("WAYLAND_DISPLAY") != nullptr;
}

std::optional<window::XcbConnection> open_x11_display() {
  if (is_wayland_session()) return std::nullopt;
  auto libraries = window::load_xcb_libraries();
  if (!libraries) return std::nullopt;
  return window::XcbConnection::open(std::move(*libraries));
}

std::string x11_error_text(std::string_view text) {
  return "X11: " + std::string(text);
}

std::string x11_error_text(const xcb_generic_error_t& error) {
  return x11_error_text("X11 error " + std::to_string(error.error_code) + " (request " +
                        std::to_string(error.major_code) + "." + std::to_string(error.minor_code) +
                        ", resource " + std::to_string(error.resource_id) + ")");
}

std::string x11_connection_error_text(int code) {
  return x11_error_text("connection error " + std::to_string(code));
}

std::uint64_t wall_clock_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace kiv::os
