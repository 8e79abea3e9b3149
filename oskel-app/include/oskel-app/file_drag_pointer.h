#pragma once
// Where the pointer is while files are dragged over a window. An XDND drag
// tells the window where it is only as it enters and as it drops; in
// between the pointer is read from the X server, over one connection kept
// for the length of the drag.

#include <array>
#include <optional>

#include "window/pointer_query.h"
#include "window/window.h"

namespace oskel {

class FileDragPointer {
 public:
  // The pointer over `window` in its logical pixels while `dragging`; none
  // without an X server or a window that knows where it lies (Wayland).
  // The connection opens with a drag and closes when it ends.
  std::optional<std::array<float, 2>> read(bool dragging, const kiv::window::Window* window);

 private:
  std::optional<kiv::window::PointerQuery> m_query;
  bool m_opened = false;  // tried for this drag, whether or not a server answered
};

}  // namespace oskel
