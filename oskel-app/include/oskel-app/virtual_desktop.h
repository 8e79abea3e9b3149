#pragma once
// VirtualDesktop: the windows of a "--desktop" run side by side on one
// offscreen desktop: their stacking order, the key window, the windows that
// hold the pointer and the file drag, the hit test, and the routing of the
// windows' own requests and of scripted events. Script positions are
// output points: logical pixels from the output's top-left corner.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "oskel-app/desktop_window.h"

namespace oskel {

struct VirtualDesktop {
  std::vector<std::unique_ptr<DesktopWindow>> windows;  // index = identity
  std::vector<size_t> stack;                            // bottom first
  std::optional<size_t> key;
  bool focused = true;
  std::optional<size_t> hover, press, drag_over;
  std::array<float, 2> origin{};  // desktop position of the output's corner
  float scale = 2;
  // The window a pop-up or file-dialog answer goes to without a key window.
  size_t selected = 0;
  // The application's flag that keeps reopen from choosing a window itself.
  bool reopen_handled_by_app = false;
};

// Stacking order 0..n−1 sorted by `is_on_top`, and the topmost visible
// window that accepts focus as the key window (told it has focus).
void desktop_initial_state(VirtualDesktop& desktop);

// Moves `index` to the top, then sorts stably: windows kept on top last.
void raise_window(VirtualDesktop& desktop, size_t index);

// The window's origin in output points, snapped to whole device pixels.
std::array<float, 2> snapped_origin(const VirtualDesktop& desktop, size_t index);

// The topmost visible window that takes focus and holds the point.
std::optional<size_t> window_at(const VirtualDesktop& desktop, std::array<float, 2> point);

// Runs the windows' requests until none is pending, at most 8 passes;
// false (after a line on standard error) when some are left for the next
// frame.
bool route_desktop_requests(VirtualDesktop& desktop, const DisplayList& displays, double time);

// Where a scripted event is aimed.
struct ElementTarget {
  std::string key;
};
struct NoTarget {
  std::array<float, 2> offset{};  // added to the last press position
};
using EventTarget = std::variant<std::array<float, 2>, ElementTarget, NoTarget>;

struct FocusEvent {
  bool focused = false;
};
struct ReopenEvent {};
struct MenuEvent {
  std::string id;
};
struct PopupAnswer {
  std::optional<std::string> item;  // none: cancel
};
struct FileDialogAnswer {
  std::optional<std::string> path;  // none: cancel
};
struct ShortcutEvent {
  uint8_t key = 0, modifiers = 0;
};
enum class FileDragStep : uint8_t { hover, drop, cancel };
struct FileDragEvent {
  FileDragStep step = FileDragStep::hover;
  std::vector<std::string> paths;
};
// One step of a scripted resize: the change from the size the resize began
// at, which its first step (0, 0) takes.
struct ResizeEvent {
  float dw = 0, dh = 0;
};
using DesktopEvent = std::variant<FocusEvent, ReopenEvent, MenuEvent, PopupAnswer, FileDialogAnswer,
                                  ShortcutEvent, FileDragEvent, WindowInput, ResizeEvent>;

struct ScriptedEvent {
  EventTarget target;
  DesktopEvent event;
};

// Applies one scripted event. The error's text is the run's closing message.
kiv::Result<void> route_script_event(VirtualDesktop& desktop, const DisplayList& displays,
                                     ScriptedEvent event, double time,
                                     std::array<float, 2>& last_press);

}  // namespace oskel
