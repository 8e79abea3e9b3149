#pragma once
// The tray icon's picture: one of six built-in glyphs, chosen by the
// "trayIcon" setting and always shown white.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "dbus/status_notifier.h"

namespace kiv::shell {

enum class TrayIconStyle { drov = 0, shift = 1, inbox = 2, pin = 3, dot = 4, fold = 5 };

// Exact, case-sensitive: "drov", "shift", "inbox", "pin", "dot", "fold".
std::optional<TrayIconStyle> tray_icon_style(std::string_view setting);

// The style's built-in PNG with every pixel's colour set to white and its
// alpha kept. Any decoding failure is the error "tray icon PNG".
Result<dbus::IconImage> tray_icon_image(TrayIconStyle style);

// The decoding step alone, for any PNG bytes.
Result<dbus::IconImage> white_icon_from_png(std::span<const std::uint8_t> png);

}  // namespace kiv::shell
