#pragma once
// Reading and closing another client's window the way a window manager
// would, for tests that drive a real program under Xvfb.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace kiv::testkit {

// Straight RGBA rows, top row first.
struct WindowPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// The window's current contents through the core GetImage request (what
// the X server holds for it; alpha is 255). `display` is ":N".
Result<WindowPixels> capture_window(const std::string& display, uint32_t window);

// Sends the window the WM_DELETE_WINDOW client message, as a window manager
// does when the user closes it.
Result<void> send_delete_window(const std::string& display, uint32_t window);

}  // namespace kiv::testkit
