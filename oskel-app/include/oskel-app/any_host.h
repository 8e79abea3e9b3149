#pragma once
// The event loop's uniform handle on one window kind. Every operation runs
// on the UI thread; the loop calls them as its events arrive (see
// event_loop.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "oskel-app/wake_event.h"
#include "oskel-app/window_frames.h"
#include "window/event_loop.h"

namespace oskel {

// What the loop compares across hosts when the application is reopened.
struct HostState {
  std::optional<std::uint64_t> focus_stamp;
  bool open = false;
  bool visible = false;
  bool minimised = false;
  bool keeps_app_running = false;
  // When the window was last hidden while shown (hide_stamp.h).
  std::optional<std::uint64_t> hide_stamp;
};

class AnyHost {
 public:
  virtual ~AnyHost() = default;

  virtual void pace(kiv::window::EventLoop& loop, kiv::window::StartCause cause) = 0;
  virtual std::optional<Instant> next_deadline() = 0;
  virtual void start(kiv::window::EventLoop& loop) = 0;
  virtual void message(kiv::window::EventLoop& loop, const WakeEvent& event) = 0;
  virtual bool owns_window(kiv::window::WindowId id) const = 0;
  virtual void window_event(kiv::window::EventLoop& loop, kiv::window::WindowId id,
                            kiv::window::WindowEventData& event) = 0;
  // Always false: the loop never polls on a window's account.
  virtual bool step(kiv::window::EventLoop& loop) = 0;
  virtual bool is_closed() const = 0;
  virtual void close() = 0;
  virtual void release_requests() = 0;
  virtual bool keeps_app_running() const = 0;
  virtual HostState window_state() const = 0;
  virtual bool offer_reopen(kiv::window::EventLoop& loop, bool any_window_visible) = 0;
  virtual void run_if_pending(kiv::window::EventLoop& loop) = 0;
  virtual void activate(kiv::window::EventLoop& loop) = 0;
};

struct GpuSlot;

// A host a window kind brings along beside its own window. Once the windows
// are open the loop gives it the end of its list, two callbacks that wake
// the loop for it (a nudge, a redraw) and the cell the loop's windows share,
// then starts it.
class ExtraHost : public AnyHost {
 public:
  virtual void attach_wakers(std::function<void()> nudge, std::function<void()> redraw,
                             std::shared_ptr<GpuSlot> shared) = 0;
};

}  // namespace oskel
