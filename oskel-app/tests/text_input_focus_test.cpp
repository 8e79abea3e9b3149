// When the platform's input method may serve a window.

#include <gtest/gtest.h>

#include "oskel-app/text_input_focus.h"

namespace oskel {
namespace {

// Composing needs four things at once: focus, being shown, no frame still pending, and a size with
// neither side zero. A covered window is recognised by its pending frame.
TEST(TextInputFocus, OnlyAFocusedWindowOnScreenWithAnAreaComposes) {
  using kiv::window::PhysicalSize;
  struct Case {
    const char* name;
    bool focused, shown, frame_pending;
    PhysicalSize size;
    bool composes;
  };
  // Each row after the first breaks just one condition, so a failure points at it.
  const Case cases[] = {
      {"focused and on screen", true, true, false, {300, 200}, true},
      {"not focused", false, true, false, {300, 200}, false},
      {"hidden", true, false, false, {300, 200}, false},
      {"covered by other windows", true, true, true, {300, 200}, false},
      {"no width", true, true, false, {0, 200}, false},
      {"no height", true, true, false, {300, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_input_focus(c.focused, c.shown, c.frame_pending, c.size), c.composes) << c.name;
}

}  // namespace
}  // namespace oskel
