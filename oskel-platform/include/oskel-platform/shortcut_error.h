#pragma once
// Failures of global shortcut registration, shared by the service and its
// X11 and portal backends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oskel {

enum class ShortcutErrorKind : std::uint8_t {
  already_registered,
  unsupported,
  invalid_accelerator,  // with a text
  app_not_running,
  not_registered,
  permission_declined,
  backend,  // with a text
};

struct ShortcutError {
  ShortcutErrorKind kind = ShortcutErrorKind::backend;
  std::string text;  // for invalid_accelerator and backend
  bool operator==(const ShortcutError&) const = default;
};

// "shortcut is already registered", "invalid accelerator: …", ….
std::string shortcut_error_display(const ShortcutError& error);

using ShortcutId = std::uint32_t;

// A portal's shortcut id text as a registration id: decimal with an optional
// leading "+"; anything else (empty, "-7", "7a", above 32 bits) is nothing.
std::optional<ShortcutId> parse_shortcut_id(std::string_view text);

}  // namespace oskel
