#pragma once
// What the windowing layer reports about one window.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "window/geometry.h"
#include "window/keyboard.h"

namespace kiv::window {

// The display server's own identifier of the window (an X11 window id, or
// the protocol id of a Wayland surface).
using WindowId = uint64_t;

enum class Theme : uint8_t { light, dark };

enum class MouseButton : uint8_t { left, right, middle, back, forward, other };

struct Resized {
  PhysicalSize size;
};
struct Moved {
  PhysicalPosition position;
};  // outer top-left corner
struct CloseRequested {};
struct Destroyed {};
struct Focused {
  bool focused = false;
};
struct KeyboardInput {
  KeyEvent event;
};
struct ModifiersChanged {
  Modifiers modifiers;
};

// Input-method traffic. `cursor` is a byte range in `text` for a pre-edit.
struct Ime {
  enum class Kind : uint8_t { enabled, preedit, commit, disabled };
  Kind kind = Kind::enabled;
  std::string text;
  std::optional<std::pair<size_t, size_t>> cursor;
};

// Pointer positions are physical pixels relative to the window's inner
// top-left corner.
struct CursorMoved {
  double x = 0;
  double y = 0;
};
struct CursorEntered {};
struct CursorLeft {};

enum class TouchPhase : uint8_t { started, moved, ended, cancelled };

struct MouseWheel {
  enum class Unit : uint8_t {
    lines,   // notches of a wheel; X11 reports these
    pixels,  // physical pixels, from touchpads that scroll smoothly
  };
  Unit unit = Unit::lines;
  // Positive x scrolls content to the right is left to the user of the
  // event; positive y is a turn of the wheel away from the user (up).
  double dx = 0;
  double dy = 0;
  TouchPhase phase = TouchPhase::moved;
};

// Touchpad gestures, with the phase of the gesture they belong to. A
// pinch's `delta` is the change of magnification since its previous event
// (0.1: ten percent larger); a rotation's, degrees clockwise since then.
struct PinchGesture {
  double delta = 0;
  TouchPhase phase = TouchPhase::moved;
};
struct RotationGesture {
  double delta = 0;
  TouchPhase phase = TouchPhase::moved;
};

struct MouseInput {
  MouseButton button = MouseButton::left;
  uint16_t number = 0;  // the X11 button number, for `other`
  bool pressed = false;
  // When the device saw the button, in milliseconds on the display
  // server's wrapping clock. Double presses are timed by it, so a slow
  // frame between two presses still counts them as one double press.
  std::optional<uint32_t> time_ms;
};

// A file dragged from another program. Positions are physical pixels
// relative to the window's inner top-left corner.
struct FileHovered {
  std::string path;
  double x = 0;
  double y = 0;
};
struct FileDropped {
  std::string path;
  double x = 0;
  double y = 0;
};
struct FileHoverCancelled {};

struct ScaleFactorChanged {
  double scale_factor = 1;
};
struct ThemeChanged {
  Theme theme = Theme::light;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};

using WindowEventData =
    std::variant<Resized, Moved, CloseRequested, Destroyed, Focused, KeyboardInput,
                 ModifiersChanged, Ime, CursorMoved, CursorEntered, CursorLeft, MouseWheel,
                 MouseInput, PinchGesture, RotationGesture, FileHovered, FileDropped,
                 FileHoverCancelled, ScaleFactorChanged, ThemeChanged, Occluded, RedrawRequested>;

// Events that carry user input, for which the loop's caller stamps the time
// of arrival.
bool is_input_event(const WindowEventData& event);

}  // namespace kiv::window
