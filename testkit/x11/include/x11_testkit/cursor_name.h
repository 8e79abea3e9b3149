#pragma once
// The name of the cursor the X server shows at the pointer, through XFixes:
// a cursor loaded from a cursor theme carries its theme name ("pointer",
// "text", "left_ptr", ...), so a test can tell the hand from the I-beam.

#include <string>

#include "base/result.h"

namespace kiv::testkit {

// `display` is ":N". Empty when the shown cursor has no name.
Result<std::string> pointer_cursor_name(const std::string& display);

}  // namespace kiv::testkit
