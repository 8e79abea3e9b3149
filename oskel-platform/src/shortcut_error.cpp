/*
 * Turns a shortcut failure into one line of text and reads a registration id back from decimal
 * text, with no state of its own.
 */
#include "oskel-platform/shortcut_error.h"

#include <charconv>

namespace oskel {

std::string shortcut_error_display(const ShortcutError& error) {
  switch (error.kind) {
    case ShortcutErrorKind::already_registered:
      return "shortcut is already registered";
    case ShortcutErrorKind::unsupported:
      return "global shortcuts are unsupported in this desktop session";
    case ShortcutErrorKind::invalid_accelerator:
      return "invalid accelerator: " + error.text;
    case ShortcutErrorKind::app_not_running:
      return "the shortcut's app is not running";
    case ShortcutErrorKind::not_registered:
      return "unknown shortcut registration";
    case ShortcutErrorKind::permission_declined:
      return "shortcut permission was declined";
    case ShortcutErrorKind::backend:
      break;
  }
  return "shortcut backend: " + error.text;
}

std::optional<ShortcutId> parse_shortcut_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // One leading plus is dropped first because from_chars refuses it, so "+7" gives 7. "++7", "-7",
  // "7a", an empty text and a number too large for ShortcutId give nothing.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  ShortcutId id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace oskel
