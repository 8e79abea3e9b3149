#pragma once
// Freed heap handed back to the system once the windows rest after a
// swapchain was made again. A resize (a pane opening or closing) makes the
// software Vulkan driver's threads allocate and free large buffers in their
// own malloc arenas, which glibc keeps for them: fifty resizes would hold
// tens of megabytes that nothing uses. The loop's idle step trims once
// after such a rebuild, at most once a second.

#include <chrono>
#include <functional>
#include <optional>

namespace oskel {

class HeapTrim {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kInterval{1};

  // `trim` gives the heap back (malloc_trim(0) unless a test says otherwise).
  explicit HeapTrim(std::function<void()> trim = {});

  // A window's swapchain was made again and the window is idle once more.
  void rebuilt() { m_pending = true; }
  // The idle step: trims when one is owed and due; when it is owed but not
  // yet due, the time to come back.
  std::optional<Clock::time_point> idle(Clock::time_point now);

 private:
  std::function<void()> m_trim;
  bool m_pending = false;
  std::optional<Clock::time_point> m_last;
};

}  // namespace oskel
