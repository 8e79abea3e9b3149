#pragma once
// Where the focused text box's caret stands in the window, and the window's
// record of it: views read it back, and the input method is placed by it.

#include <array>
#include <cstdint>
#include <optional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// An edit the keyboard is in: its model says so, or the window's focus is on it.
bool shows_caret(const WindowRuntimeCore& runtime, const RetainedNode& n);

// The node's edit as a model: its own, or the one its text box binding
// last showed. Only for a node with either.
EditModel edit_of(const RetainedNode& n);
// A text box's shown state as a model.
EditModel edit_of(const EditStateSnapshot& shown);

// A node's selection as its shown text has it: the ordered ends and the
// caret in display offsets. Read without copying the text, which a long
// note would pay on every frame.
struct ShownSelection {
  uint64_t start = 0, end = 0, caret = 0;
  bool composing = false;
  bool secure = false;
  bool single_line = false;
};
ShownSelection shown_selection(const RetainedNode& n);

// How far a single-line field's text is scrolled (pixels) so that its caret
// shows: from the `stored` scroll (pixels), just far enough that the caret
// at `caret_x` with `caret_width` fits the `visible` width, never past the
// caret's left edge, nor before the text's start or after its end
// (`layout_width`).
float edit_scroll_offset(float stored, float caret_x, float caret_width, float visible,
                         float layout_width);

// The caret of a focused edit node (x, y, width 1.5, height; window points),
// a single-line field's overflow scrolled so the caret stays visible; none
// for a node that is not a focused edit with text and layout.
std::optional<std::array<float, 4>> caret_rect(const WindowRuntimeCore& runtime,
                                               const NodeList& nodes, uint32_t node);

// Stores the caret of the first focused edit in `nodes` (the window's own
// when none are given) in `runtime.caret.record`; true when it changed, appeared
// or went away.
bool find_caret(WindowRuntimeCore& runtime, const NodeList* nodes = nullptr);

// The frame's step while a text field takes the keyboard's input-method
// text: the caret's record follows it as it scrolls or moves, and a view
// that reads the caret is built again when it changed.
void track_caret(WindowRuntimeCore& runtime);

}  // namespace oskel
