#pragma once
// Whether the person can see a window, shared between the window's host,
// which sets it on the UI thread, and the code that acts once the window
// comes into view again. Other threads may read the visible byte.

#include <atomic>
#include <cstdint>
#include <functional>

namespace oskel {

class VisibilityCell {
 public:
  // The one listener; it runs on the UI thread each time the window turns
  // from hidden to visible. A later call replaces it.
  void listen(std::function<void()> listener);
  bool listened() const { return m_listened.load() != 0; }
  bool visible() const { return m_visible.load() != 0; }
  // Swaps the visible byte in; true when the value changed.
  bool set(bool visible);

 private:
  std::atomic<std::uint8_t> m_visible{0};
  std::atomic<std::uint8_t> m_listened{0};
  std::function<void()> m_listener;
};

}  // namespace oskel
