#pragma once
// The pointer position read straight from the X server that the environment
// names, for code that needs it outside any window's events: placing a
// window on the output under the pointer, following a file drag.

#include <cstdint>
#include <memory>
#include <optional>

#include "window/geometry.h"

namespace kiv::window {

class Window;

// One connection, one QueryPointer on the default screen's root window, the
// connection closed again. None when no X server answers or the pointer is
// on another screen; never an error message.
std::optional<PhysicalPosition> x11_pointer_position();

// The RandR CRTC that drives an output, over a connection of its own opened
// for the one GetOutputInfo: none when no X server answers, RANDR is absent,
// the request fails or the output drives no CRTC (it is switched off).
std::optional<uint32_t> x11_output_crtc(uint32_t output);

// A connection kept open for repeated queries (one round trip each).
class PointerQuery {
 public:
  // None when no X server answers.
  static std::optional<PointerQuery> open();

  PointerQuery(PointerQuery&&) noexcept;
  PointerQuery& operator=(PointerQuery&&) noexcept;
  ~PointerQuery();

  // Root-window coordinates; none when the pointer is on another screen or
  // the query fails.
  std::optional<PhysicalPosition> root_position() const;

 private:
  struct State;
  explicit PointerQuery(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// The pointer relative to `window`'s inner top-left corner, in its logical
// pixels: none when the query fails or the window cannot tell where it lies
// on the screen (always so on Wayland).
std::optional<LogicalPosition> pointer_over_window(const PointerQuery& query, const Window& window);

}  // namespace kiv::window
