#pragma once
// The X11 global key watch: XInput 2 raw key events of every master device,
// selected on the root window and read on the thread "kiv-key-xinput",
// become capture key events (macOS key codes, Quartz modifier flags) for a
// listener. A passive watch: nothing is grabbed, every other program still
// gets its keys. On Wayland it refuses to start (the portal's global
// shortcuts take over).

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "kiv-keys/capture_key_event.h"

namespace kiv::os {

struct KeyWatchStatus {
  enum Code : std::uint8_t { running = 0, could_not_start = 2 };
  Code code = running;
  bool operator==(const KeyWatchStatus&) const = default;
};
struct KeyWatchBackend {
  enum Code : std::uint8_t { x11_raw_keys = 1 };
  Code code = x11_raw_keys;
  bool operator==(const KeyWatchBackend&) const = default;
};
using KeyWatchEvent = std::variant<keys::CaptureKeyEvent, KeyWatchStatus, KeyWatchBackend>;
using KeyWatchListener = std::shared_ptr<const std::function<void(const KeyWatchEvent&)>>;

// A running watch thread; dropping it stops the thread and waits for it.
class KeyWatchHandle {
 public:
  struct Running;
  explicit KeyWatchHandle(std::unique_ptr<Running> running);
  KeyWatchHandle(KeyWatchHandle&&) noexcept;
  KeyWatchHandle& operator=(KeyWatchHandle&&) noexcept;
  ~KeyWatchHandle();

 private:
  std::unique_ptr<Running> m_running;
};

// Starts the thread and returns once it runs. `report_all` off: only the
// modifier keys (and Caps Lock) are reported. Errors: the Wayland message,
// "X11: …", "the X server has no XInput 2".
std::expected<KeyWatchHandle, std::string> start_xinput_key_watch(bool report_all,
                                                                  KeyWatchListener listener);

// The watch the application keeps for the whole run: started on demand and
// retried by a supervising thread until it runs, restarted when report-all
// changes. Status and backend events go to the listener on the caller's
// thread, never with the lock held.
class KeyWatch {
 public:
  explicit KeyWatch(KeyWatchListener listener, bool report_all = false)
      : m_listener(std::move(listener)), m_report_all(report_all) {}

  friend void key_watch_ensure_started(KeyWatch& watch);
  friend void key_watch_set_report_all(KeyWatch& watch, bool report_all);
  // Stops the watch for good; later starts do nothing.
  friend void key_watch_shut_down(KeyWatch& watch);
  friend void key_watch_poll_thread(KeyWatch& watch);

 private:
  enum class RunState : std::uint8_t { never_started = 0, running = 1, stopped = 2 };

  KeyWatchListener m_listener;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::unique_ptr<KeyWatchHandle> m_handle;
  RunState m_run_state = RunState::never_started;
  bool m_backend_announced = false;
  bool m_report_all = false;
  bool m_error_printed = false;
  bool m_shutdown = false;
};

// The body of "kiv-capture-poll": starts the watch at once and tries again
// every 2 s until the watch is shut down.
void key_watch_poll_thread(KeyWatch& watch);

// Runs `key_watch_poll_thread`; dropping it shuts the watch down.
class KeyWatchSupervisor {
 public:
  explicit KeyWatchSupervisor(std::shared_ptr<KeyWatch> watch);
  ~KeyWatchSupervisor();
  KeyWatchSupervisor(const KeyWatchSupervisor&) = delete;
  KeyWatchSupervisor& operator=(const KeyWatchSupervisor&) = delete;

 private:
  std::shared_ptr<KeyWatch> m_watch;
  std::thread m_thread;
};

}  // namespace kiv::os
