/*
 * Reads the pointer's position over a window during a file drag, keeping one query open until the
 * drag ends.
 */
#include "oskel-app/file_drag_pointer.h"

namespace oskel {

std::optional<std::array<float, 2>> FileDragPointer::read(bool dragging,
                                                          const kiv::window::Window* window) {
  if (!dragging || !window) {
    m_query.reset();
    m_opened = false;
    return std::nullopt;
  }
  // A failed open is remembered too, so it is not tried again on every read.
  if (!m_opened) {
    m_query = kiv::window::PointerQuery::open();
    m_opened = true;
  }
  if (!m_query) return std::nullopt;
  const auto at = kiv::window::pointer_over_window(*m_query, *window);
  if (!at) return std::nullopt;
  return std::array{static_cast<float>(at->x), static_cast<float>(at->y)};
}

}  // namespace oskel
