#pragma once
// Another X11 program for tests: its own connection to the display in
// DISPLAY and an input-only window of its own, stepped by the test. Include
// after gtest: the X headers define bare macros such as None.

#include <gtest/gtest.h>

#include <memory>

#include "../src/x11_api.h"

namespace kiv::window {

class X11Peer {
 public:
  X11Peer() {
    auto libs = detail::load_x11_libraries();
    EXPECT_TRUE(libs);
    m_libs = std::move(*libs);
    m_display = x().XOpenDisplay(nullptr);
    ::Window root = x().XRootWindow(m_display, x().XDefaultScreen(m_display));
    XSetWindowAttributes attributes{};
    m_window = x().XCreateWindow(m_display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, 0, &attributes);
  }
  ~X11Peer() {
    x().XDestroyWindow(m_display, m_window);
    x().XCloseDisplay(m_display);
  }
  X11Peer(const X11Peer&) = delete;
  X11Peer& operator=(const X11Peer&) = delete;

  Atom atom(const char* name) { return x().XInternAtom(m_display, name, False); }

 protected:
  const detail::XlibApi& x() const { return m_libs->x; }
  std::unique_ptr<detail::X11Libraries> m_libs;
  Display* m_display = nullptr;
  ::Window m_window = 0;
};

}  // namespace kiv::window
