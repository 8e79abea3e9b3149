#pragma once
// Whether the platform's input method may serve a window: a covered window
// (its frames pending), a hidden one or one collapsed to no area shows no
// caret to compose at, so a composition must not stay open under it.

#include "window/geometry.h"

namespace oskel {

constexpr bool text_input_focus(bool focused, bool shown, bool frame_pending,
                                kiv::window::PhysicalSize size) {
  return focused && shown && !frame_pending && size.width > 0 && size.height > 0;
}

}  // namespace oskel
