#pragma once
// Application code's handle on one window, usable from any thread before
// and after the window exists: resize, always-on-top and wake requests wait
// in the handle until the runner opens it, then travel at once as loop
// events. One mutex makes queueing, flushing and opening atomic, so no
// request is lost or overtaken.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "oskel-app/deferred_window_message.h"
#include "oskel-app/wake_event.h"
#include "window/event_loop.h"
#include "window/window.h"

namespace oskel {

class WindowHandle {
 public:
  // Sends the queued requests in order, then sends later ones at once.
  void open(kiv::window::EventProxy proxy, std::uint64_t index);
  void send(const ResizeRequest& request);
  void set_always_on_top(bool on_top);
  void wake();
  // The queued requests as messages for host 0 (for runs without a loop);
  // empty once the handle is open.
  std::vector<WakeEvent> take_messages();
  bool has_queued();

  // The shared window cell: the current OS window, stored by its host.
  void set_window(const std::shared_ptr<kiv::window::Window>& window);
  std::shared_ptr<kiv::window::Window> window();
  // Whether the current OS window has presented a frame: set by its first
  // present, cleared by a hide that lets the OS window go.
  void set_first_frame(bool presented) { m_first_frame.store(presented ? 1 : 0); }
  bool has_first_frame() const { return m_first_frame.load() != 0; }
  // The cell's marker: creating, showing and a hide that lets the OS window
  // go set it to 0; nothing in the window code gives it another value.
  void clear_marker() { m_marker.store(0); }
  std::uint32_t marker() const { return m_marker.load(); }

 private:
  void deliver(const DeferredWindowMessage& message);

  std::mutex m_mutex;
  std::vector<DeferredWindowMessage> m_queue;  // built when the window opens
  std::optional<kiv::window::EventProxy> m_proxy;
  std::uint64_t m_index = 0;

  std::mutex m_window_mutex;
  std::weak_ptr<kiv::window::Window> m_window;
  std::atomic<std::uint8_t> m_first_frame = 0;
  std::atomic<std::uint32_t> m_marker = 0;
};

}  // namespace oskel
