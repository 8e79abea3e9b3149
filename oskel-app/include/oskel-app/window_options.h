#pragma once
// The options a window slot carries and the size rules the window host
// applies to them: the minimum size the user can shrink a window to, and
// the clamp of a size the application asks for.

#include <cstdint>
#include <optional>
#include <string>

#include "window/geometry.h"
#include "window/window.h"

namespace oskel {

struct LogicalSize {
  float width = 0;
  float height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// Copied from the window slot into the host unchanged.
struct WindowOptions {
  std::optional<kiv::window::PhysicalPosition> position{};   // outer top-left corner
  std::optional<kiv::window::PhysicalSize> physical_size{};  // inner size
  std::optional<LogicalSize> min_size{};
  std::optional<LogicalSize> max_size{};
  bool transparent = false;
  bool undecorated = false;
  bool click_through = false;  // pointer input passes through the window
  bool always_on_top = false;
  bool visible = true;  // shown when created before the host has started
  bool resizable = true;
  // Whether the pointer is over a pressed element (a release there clicks):
  // decided by its painted hit regions alone, or never.
  bool hit_regions_only = false;
  bool inside_test_off = false;
  // What the window is to the window manager (window.h).
  kiv::window::WindowType type = kiv::window::WindowType::normal;
  // Where it stacks among the application's own windows (window.h).
  kiv::window::StackRole stack_role = kiv::window::StackRole::ordinary;
};

// A window that names no minimum gets this one.
inline constexpr LogicalSize kDefaultMinimumSize{420, 400};

// `min_size`, else `fallback`, else 420 by 400; each side lowered to
// `max_size` when that is set (a NaN maximum side leaves the minimum's).
LogicalSize minimum_inner_size(const WindowOptions& options, std::optional<LogicalSize> fallback);

// A size the application asked for, raised to `minimum` and lowered to the
// options' `max_size`, side by side; NaN bounds are ignored.
LogicalSize clamp_to_size_limits(LogicalSize size, LogicalSize minimum,
                                 const std::optional<LogicalSize>& maximum);

// The size a window takes when its OS window reports `reported`: the size
// the application last asked for when both sides lie within one logical
// pixel of it (the request's answer, off only by the rounding to physical
// pixels), else the reported size.
LogicalSize size_answering_request(LogicalSize reported,
                                   const std::optional<LogicalSize>& requested);

// The warning a window deserves when its default size is smaller than its
// minimum (the window silently opens larger otherwise); none when it fits.
std::optional<std::string> small_default_size_warning(const std::string& window_name,
                                                      LogicalSize default_size,
                                                      LogicalSize minimum);

}  // namespace oskel
