#pragma once
// A stand-in for a window manager under Xvfb: it announces itself on the root
// window as an EWMH window manager, so that programs ask it to move and
// maximise their windows, and it records those requests instead of acting on
// them. Start it before the program under test connects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace kiv::testkit {

class WindowManagerStandIn {
 public:
  // `display` is ":N".
  static Result<WindowManagerStandIn> start(const std::string& display);
  WindowManagerStandIn(WindowManagerStandIn&&) noexcept;
  WindowManagerStandIn& operator=(WindowManagerStandIn&&) noexcept;
  ~WindowManagerStandIn();

  // The client messages sent to the root window so far, oldest first, each
  // as its type's atom name followed by its first three data words
  // ("_NET_WM_MOVERESIZE 640 300 8").
  std::vector<std::string> requests();

 private:
  struct State;
  explicit WindowManagerStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace kiv::testkit
