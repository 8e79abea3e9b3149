#pragma once
// When the X server completed the presents of one window: the Present
// extension's CompleteNotify events, heard on a connection of its own so
// that the program's event loop and the GPU driver's connection are left
// alone. A driver that presents through the extension (Mesa's X11
// swapchains do) makes one completion per present, in order.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kiv::window {

struct PresentCompletion {
  // Microseconds of the server's monotonic clock when the frame reached the
  // screen; none when the server skipped it.
  std::optional<std::uint64_t> shown_us;
};

class X11PresentEvents {
 public:
  // Starts listening on `window` of the display the environment names; none
  // when the display, libxcb-present or the extension is missing.
  static std::unique_ptr<X11PresentEvents> watch(std::uint32_t window);
  ~X11PresentEvents();
  X11PresentEvents(const X11PresentEvents&) = delete;
  X11PresentEvents& operator=(const X11PresentEvents&) = delete;

  // Appends the completions that arrived since the last call; never waits.
  void collect(std::vector<PresentCompletion>& out);

 private:
  struct State;
  explicit X11PresentEvents(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace kiv::window
