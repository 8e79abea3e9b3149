#pragma once
// Bringing the platform's input method in line with the window after each
// event: it is on only while the window has keyboard focus and something
// takes composed text (a focused text field, or the window's own hook when
// no text field has focus), never for a secure field; and its candidate
// window goes where the focused field's caret is.

#include <array>
#include <optional>
#include <vector>

namespace oskel {

struct WindowRuntimeCore;

// What the host last told the platform.
struct InputMethodCache {
  bool secure = false;   // a secure field has focus while the window has
  bool allowed = false;  // the input method is on
};

struct InputMethodUpdate {
  // The values to hand the platform's input-method switch, in order.
  std::vector<bool> allowed;
  // Where the caret is (window points: x, y, width, height).
  std::optional<std::array<float, 4>> area;
};

// After a focus change the switch goes off and on again even when its value
// stays, so the platform starts afresh at the new field.
InputMethodUpdate sync_input_method(WindowRuntimeCore& runtime, bool window_focused,
                                    InputMethodCache& cache);

}  // namespace oskel
