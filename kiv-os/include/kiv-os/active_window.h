#pragma once
// Where a capture came from: the active window's application and cleaned
// title, read from the window manager's EWMH and ICCCM properties on a fresh
// X connection per call. On Wayland every read is empty.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiv::os {

struct WindowIdentity {
  std::string name;  // WM_CLASS class, else instance
  std::string id;    // the same text as name on X11
  std::uint32_t window = 0;
  std::uint32_t pid = 0;
  bool operator==(const WindowIdentity&) const = default;
};

struct CaptureContext {
  std::string app;
  std::string title;
  std::string extra;  // other platforms' third text; always empty here
  bool operator==(const CaptureContext&) const = default;
};

WindowIdentity active_window_identity();
// The empty context when no window is active or its application is one of
// `exclusions` (exact names).
CaptureContext capture_context(std::span<const std::string> exclusions);
// White space runs as one space, " - High memory usage" and what follows
// cut, then " - app", " — app" and " – app" removed from the end.
std::string clean_window_title(std::string_view title, std::string_view app);
// Asks the window manager to bring the window to the front.
void active_window_x11(std::uint32_t window);

}  // namespace kiv::os
