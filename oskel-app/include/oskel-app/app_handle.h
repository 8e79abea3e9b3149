#pragma once
// The handle through which any thread hands work to one window kind: post a
// one-shot closure or a visibility, placement, position or raise request,
// then wake the event loop; the window's host drains the handle on the UI
// thread and runs the closures against the window's state.
//
// Four locks, never held together: the pending lock guards the pending
// record, the waker lock the waker, the menu lock the menu bar model
// (native_menu.h), the shortcut lock the global-shortcut service. The waker is called with no lock
// held, so a waker may itself post; closures run outside every lock.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "oskel-app/native_menu_model.h"
#include "oskel-app/placement.h"
#include "oskel-app/wake_event.h"

namespace oskel {

class ShortcutService;

// A mutex that remembers a holder that unwound while holding it; taking a
// poisoned one is a programming error that stops the program.
class PoisonMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonMutex& mutex) : m_mutex(mutex), m_lock(mutex.m_mutex) {
      if (m_mutex.m_poisoned) {
        std::fputs("oskel: a poisoned lock of an AppHandle\n", stderr);
        std::abort();
      }
    }
    ~Guard() {
      if (std::uncaught_exceptions() > m_exceptions) m_mutex.m_poisoned = true;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    PoisonMutex& m_mutex;
    std::lock_guard<std::mutex> m_lock;
    int m_exceptions = std::uncaught_exceptions();
  };

 private:
  std::mutex m_mutex;
  bool m_poisoned = false;
};

using Waker = std::shared_ptr<const std::function<void()>>;

// `Args` are what a posted closure receives on the UI thread (the window's
// state and a fresh request collector); it returns whether it changed the
// window's state.
template <class... Args>
class AppHandle {
 public:
  using Closure = std::move_only_function<bool(Args&...)>;

  // What the UI thread takes in one lock hold.
  struct Pending {
    std::vector<Closure> queue;
    std::optional<VisibilityRequest> visibility;
    std::optional<Placement> placement;
    // The window's outer top-left corner, in physical pixels.
    std::optional<kiv::window::PhysicalPosition> position;
    bool raise = false;
    bool frame_requested = false;
  };

  void post(Closure closure) {
    {
      PoisonMutex::Guard lock(m_pending_lock);
      m_pending.queue.push_back(std::move(closure));
    }
    wake_event_loop();
  }
  void show() { set_visibility(VisibilityRequest::show); }
  void activate() { set_visibility(VisibilityRequest::activate); }
  void hide() { set_visibility(VisibilityRequest::hide); }
  void close() { set_visibility(VisibilityRequest::close); }
  void place(Placement placement) {
    {
      PoisonMutex::Guard lock(m_pending_lock);
      m_pending.placement = std::move(placement);
    }
    wake_event_loop();
  }
  void set_position(kiv::window::PhysicalPosition position) {
    {
      PoisonMutex::Guard lock(m_pending_lock);
      m_pending.position = position;
    }
    wake_event_loop();
  }
  void raise() {
    {
      PoisonMutex::Guard lock(m_pending_lock);
      m_pending.raise = true;
    }
    wake_event_loop();
  }
  // What the runtime's frame-request waker does from another thread.
  void request_frame() {
    {
      PoisonMutex::Guard lock(m_pending_lock);
      m_pending.frame_requested = true;
    }
    wake_event_loop();
  }

  // A hint for other threads: 1 while the window exists, is open and shown.
  bool is_shown() const { return m_shown.load(std::memory_order_relaxed); }
  void set_shown(bool shown) { m_shown.store(shown, std::memory_order_relaxed); }

  void set_waker(Waker waker) {
    {
      PoisonMutex::Guard lock(m_waker_lock);
      m_waker = std::move(waker);
    }
    wake_event_loop();
  }

  void wake_event_loop() {
    Waker waker;
    {
      PoisonMutex::Guard lock(m_waker_lock);
      waker = m_waker;
    }
    if (waker) (*waker)();
  }

  // The application's menu bar; read or change it only under `menu_lock()`.
  PoisonMutex& menu_lock() { return m_menu_lock; }
  NativeMenu<Args...>& menu() { return m_menu; }

  // The application's global-shortcut service, whose registrations a posted
  // press runs. Held weakly: the application's services own it, and a
  // press that outlives them runs nothing.
  void set_shortcut_service(const std::shared_ptr<ShortcutService>& service) {
    PoisonMutex::Guard lock(m_shortcut_lock);
    m_shortcut_service = service;
  }
  std::shared_ptr<ShortcutService> shortcut_service() {
    PoisonMutex::Guard lock(m_shortcut_lock);
    return m_shortcut_service.lock();
  }

  // UI thread: the queued closures; the other pending fields stay.
  std::vector<Closure> take_closures() {
    PoisonMutex::Guard lock(m_pending_lock);
    return std::exchange(m_pending.queue, {});
  }
  // UI thread: the requests besides the closures, reset to none.
  Pending take_requests() {
    PoisonMutex::Guard lock(m_pending_lock);
    Pending taken;
    taken.visibility = std::exchange(m_pending.visibility, std::nullopt);
    taken.placement = std::exchange(m_pending.placement, std::nullopt);
    taken.position = std::exchange(m_pending.position, std::nullopt);
    taken.raise = std::exchange(m_pending.raise, false);
    taken.frame_requested = std::exchange(m_pending.frame_requested, false);
    return taken;
  }
  // UI thread: the whole record, reset to its initial state.
  Pending take_all() {
    PoisonMutex::Guard lock(m_pending_lock);
    return std::exchange(m_pending, Pending{});
  }
  // Work for the window; a frame request alone is not.
  bool has_pending() {
    PoisonMutex::Guard lock(m_pending_lock);
    return !m_pending.queue.empty() || m_pending.visibility || m_pending.placement ||
           m_pending.position || m_pending.raise;
  }

 private:
  void set_visibility(VisibilityRequest request) {
    {
      PoisonMutex::Guard lock(m_pending_lock);
      m_pending.visibility = request;
    }
    wake_event_loop();
  }

  PoisonMutex m_pending_lock;
  Pending m_pending;
  PoisonMutex m_waker_lock;
  Waker m_waker;
  std::atomic<bool> m_shown{false};
  PoisonMutex m_menu_lock;
  NativeMenu<Args...> m_menu;
  PoisonMutex m_shortcut_lock;
  std::weak_ptr<ShortcutService> m_shortcut_service;
};

}  // namespace oskel
