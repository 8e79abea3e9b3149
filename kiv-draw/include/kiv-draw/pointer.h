#pragma once
// Pointer input on the canvas: each press starts one gesture, moves update
// it and the items, and the release finishes it (usually one undo step). The
// hover test picks the cursor for the pointer position.

#include <cstdint>

#include "kiv-draw/doc.h"

namespace kiv::draw {

struct PointerModifiers {
  bool shift = false;
  bool alt = false;
};

void pointer_press(DrawDoc& doc, Vec2 window_point, PointerModifiers modifiers,
                   std::uint32_t click_count, bool pan_button);
void pointer_move(DrawDoc& doc, Vec2 window_point, PointerModifiers modifiers);
void pointer_release(DrawDoc& doc, bool cancelled);
// Ends a gesture without completing it: a new item it was drawing is removed;
// moves, resizes and rotations keep what they did so far.
void cancel_gesture(DrawDoc& doc, DrawGesture gesture);
// Whether the hover cursor changed.
bool update_hover_cursor(DrawDoc& doc, Vec2 window_point);

}  // namespace kiv::draw
