/*
 * Swaps a visible flag atomically and calls the one listener on a change from hidden to visible,
 * not on hiding.
 */
#include "oskel-app/visibility_cell.h"

#include <utility>

namespace oskel {

void VisibilityCell::listen(std::function<void()> listener) {
  m_listener = std::move(listener);
  m_listened.store(m_listener ? 1 : 0);
}

bool VisibilityCell::set(bool visible) {
  const bool was = m_visible.exchange(visible ? 1 : 0) != 0;
  if (visible && !was && m_listener) m_listener();
  return was != visible;
}

}  // namespace oskel
