#pragma once
// The window host's way in for pointer events (in window points) and its
// way out for the cursor: one call per event routes it to the pointer,
// hover and file-drag code, and the cursor choice says what the element
// under the pointer (or the one holding it) asks for.

#include <optional>
#include <string>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct PointerInput {
  enum class Kind : uint8_t {
    moved,
    left,
    press,
    release,
    files_hovered,
    files_dropped,
    files_cancelled,
  };
  Kind kind = Kind::moved;
  float x = 0, y = 0;
  PointerButton button;
  std::vector<std::string> items;  // file paths of a file drag
  // When the device saw a press or release, in seconds on a clock of the
  // platform's; presses are counted by it. Unset: when the runtime routes it.
  std::optional<double> time;
};

// Routes one event; true when the window has input waiting for a frame or
// something new to draw (a selection dragged over plain text queues nothing).
bool handle_pointer_input(WindowRuntimeCore& runtime, const PointerInput& event);

struct CursorChoice {
  CursorKind kind = CursorKind::Default;
  bool inside = false;  // the pointer position is known and inside the window
  CursorValue image;    // the image and hotspot of an `Image` cursor
  bool operator==(const CursorChoice&) const = default;
};

// The cursor the window wants: the captured element's while a press is
// held, else the one under the pointer (a text field's I-beam when it sets
// none), else the nearest ancestor's that sets one. A hidden cursor shows
// only while the window has keyboard focus.
CursorChoice update_pointer_cursor(const WindowRuntimeCore& runtime, bool window_focused);

}  // namespace oskel
