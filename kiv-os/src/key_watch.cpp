#include "kiv-os/key_watch.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <future>
#include <vector>

#include "kiv-os/display_session.h"
#include "kiv-os/x11_key_codes.h"
#include "thread_name.h"

namespace kiv::os {
namespace {

using keys::CaptureKeyEvent;
using keys::CaptureKeyKind;
using window::XcbConnection;
using window::XcbReply;

constexpr const char* kWaylandRefusal =
    "Wayland doesn't let apps watch global keys; use the capture shortcut";
constexpr std::uint32_t kRawKeyMask =
    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;  // 0x6000
constexpr std::uint16_t kAllMasterDevices = 1;

struct Connection {
  XcbConnection x;
  std::uint8_t xinput_opcode = 0;
};

// The key state of one running thread: which modifier keys are down (bit =
// key code - 54) and the thread's own Caps Lock toggle.
class ModifierTracker {
 public:
  // The event to report for a raw key, or none.
  std::optional<CaptureKeyEvent> on_key(std::uint16_t key, bool press, bool report_all) {
    if (key == keys::kCapsLockKey) {
      if (!press) return std::nullopt;
      m_caps_lock = !m_caps_lock;
      return CaptureKeyEvent{flags(), key, CaptureKeyKind::modifiers_changed};
    }
    if (modifier_key_flags(key) != 0) {
      const std::uint16_t bit = static_cast<std::uint16_t>(1u << (key - keys::kRightCommandKey));
      const bool down = (m_down & bit) != 0;
      // Auto-repeat and duplicates change nothing.
      if (press == down) return std::nullopt;
      m_down = static_cast<std::uint16_t>(press ? m_down | bit : m_down & ~bit);
      return CaptureKeyEvent{flags(), key, CaptureKeyKind::modifiers_changed};
    }
    if (!report_all) return std::nullopt;
    return CaptureKeyEvent{flags(), key, press ? CaptureKeyKind::key_down : CaptureKeyKind::key_up};
  }

 private:
  std::uint64_t flags() const {
    std::uint64_t word = m_caps_lock ? keys::kCapsLockFlag : 0;
    for (std::uint16_t key = keys::kRightCommandKey; key <= keys::kHoldKey; ++key)
      if (m_down & (1u << (key - keys::kRightCommandKey))) word |= modifier_key_flags(key);
    return word;
  }
  std::uint16_t m_down = 0;
  bool m_caps_lock = false;
};

bool is_xtest_device(const std::vector<std::uint16_t>& devices, std::uint16_t id) {
  for (std::uint16_t device : devices)
    if (device == id) return true;
  return false;
}

std::vector<std::uint16_t> find_xtest_devices(const Connection& connection) {
  const window::XcbXinput& xi = *connection.x.libraries().xinput;
  std::vector<std::uint16_t> ids;
  XcbReply<xcb_input_xi_query_device_reply_t> reply(xi.xcb_input_xi_query_device_reply(
      connection.x.get(), xi.xcb_input_xi_query_device(connection.x.get(), 0), nullptr));
  if (!reply) return ids;
  for (auto it = xi.xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
       xi.xcb_input_xi_device_info_next(&it)) {
    const std::string_view name(
        xi.xcb_input_xi_device_info_name(it.data),
        static_cast<std::size_t>(xi.xcb_input_xi_device_info_name_length(it.data)));
    if (name.find("XTEST") != std::string_view::npos) ids.push_back(it.data->deviceid);
  }
  return ids;
}

struct ThreadStart {
  std::shared_ptr<Connection> connection;
  std::shared_ptr<std::atomic<bool>> stop;
  std::vector<std::uint16_t> xtest_devices;
  bool report_all = false;
  KeyWatchListener listener;
  xcb_window_t wake_window = 0;
};

void xinput_key_thread(ThreadStart start, std::promise<void> started) {
  detail::name_this_thread("kiv-key-xinput");
  started.set_value();
  const window::XcbCore& x = start.connection->x.libraries().core;
  xcb_connection_t* c = start.connection->x.get();
  ModifierTracker tracker;
  while (!start.stop->load()) {
    XcbReply<xcb_generic_event_t> event(x.xcb_wait_for_event(c));
    if (!event || start.stop->load()) break;
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
    if (generic->extension != start.connection->xinput_opcode) continue;
    const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
    if (!press && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE) continue;
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event.get());
    if (raw->detail > 255) continue;
    // The program's own XTEST paste is not the user typing.
    if (is_xtest_device(start.xtest_devices, raw->sourceid) &&
        synthetic_key_quiet_until_ms.load() > wall_clock_ms())
      continue;
    const auto key = x11_key_to_key_code(raw->detail);
    if (!key) continue;
    if (auto report = tracker.on_key(*key, press, start.report_all))
      (*start.listener)(KeyWatchEvent{*report});
  }
  x.xcb_destroy_window(c, start.wake_window);
  x.xcb_flush(c);
}

}  // namespace

struct KeyWatchHandle::Running {
  std::shared_ptr<Connection> connection;
  std::shared_ptr<std::atomic<bool>> stop;
  xcb_window_t wake_window = 0;
  std::thread thread;

  ~Running() {
    stop->store(true);
    const window::XcbCore& x = connection->x.libraries().core;
    // Only wakes the thread's blocking read; the content is not looked at.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = wake_window;
    message.type = XCB_ATOM_WM_NAME;
    x.xcb_send_event(connection->x.get(), 0, wake_window, XCB_EVENT_MASK_NO_EVENT,
                     reinterpret_cast<const char*>(&message));
    x.xcb_flush(connection->x.get());
    if (thread.joinable()) thread.join();
  }
};

KeyWatchHandle::KeyWatchHandle(std::unique_ptr<Running> running) : m_running(std::move(running)) {}
KeyWatchHandle::KeyWatchHandle(KeyWatchHandle&&) noexcept = default;
KeyWatchHandle& KeyWatchHandle::operator=(KeyWatchHandle&&) noexcept = default;
KeyWatchHandle::~KeyWatchHandle() = default;

std::expected<KeyWatchHandle, std::string> start_xinput_key_watch(bool report_all,
                                                                  KeyWatchListener listener) {
  auto opened = open_x11_display();
  if (!opened) return std::unexpected(kWaylandRefusal);
  auto connection = std::make_shared<Connection>(Connection{std::move(*opened)});
  const window::XcbCore& x = connection->x.libraries().core;
  xcb_connection_t* c = connection->x.get();
  if (!connection->x.libraries().xinput)
    return std::unexpected(x11_error_text("Unsupported extension"));
  const window::XcbXinput& xi = *connection->x.libraries().xinput;

  const xcb_query_extension_reply_t* extension = x.xcb_get_extension_data(c, xi.xcb_input_id);
  if (int error = x.xcb_connection_has_error(c))
    return std::unexpected(x11_connection_error_text(error));
  if (!extension || !extension->present)
    return std::unexpected(x11_error_text("Unsupported extension"));
  connection->xinput_opcode = extension->major_opcode;

  xcb_generic_error_t* raw_error = nullptr;
  XcbReply<xcb_input_xi_query_version_reply_t> version(
      xi.xcb_input_xi_query_version_reply(c, xi.xcb_input_xi_query_version(c, 2, 2), &raw_error));
  XcbReply<xcb_generic_error_t> error(raw_error);
  if (error) return std::unexpected(x11_error_text(*error));
  if (!version) return std::unexpected(x11_connection_error_text(x.xcb_connection_has_error(c)));
  if (version->major_version < 2) return std::unexpected("the X server has no XInput 2");

  std::vector<std::uint16_t> xtest_devices = find_xtest_devices(*connection);

  struct {
    xcb_input_event_mask_t head;
    std::uint32_t mask;
  } select{{kAllMasterDevices, 1}, kRawKeyMask};
  error.reset(x.xcb_request_check(
      c, xi.xcb_input_xi_select_events_checked(c, connection->x.root(), 1, &select.head)));
  if (error) return std::unexpected(x11_error_text(*error));

  const xcb_window_t wake_window = x.xcb_generate_id(c);
  x.xcb_create_window(c, XCB_COPY_FROM_PARENT, wake_window, connection->x.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  x.xcb_flush(c);

  auto running = std::make_unique<KeyWatchHandle::Running>();
  running->connection = connection;
  running->stop = std::make_shared<std::atomic<bool>>(false);
  running->wake_window = wake_window;
  std::promise<void> started;
  std::future<void> ready = started.get_future();
  ThreadStart start{connection, running->stop,       std::move(xtest_devices),
                    report_all, std::move(listener), wake_window};
  try {
    running->thread = std::thread(xinput_key_thread, std::move(start), std::move(started));
  } catch (const std::system_error& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  // A handle is never returned for a thread that has not started.
  ready.wait();
  return KeyWatchHandle(std::move(running));
}

namespace {

KeyWatchListener wrap_listener(KeyWatchListener listener) {
  return std::make_shared<const std::function<void(const KeyWatchEvent&)>>(
      [listener = std::move(listener)](const KeyWatchEvent& event) {
        if (std::holds_alternative<CaptureKeyEvent>(event) && selection_capture_active.load())
          return;
        (*listener)(event);
      });
}

}  // namespace

void key_watch_ensure_started(KeyWatch& watch) {
  std::vector<KeyWatchEvent> queued;
  {
    std::lock_guard lock(watch.m_mutex);
    if (watch.m_shutdown) return;
    if (!watch.m_backend_announced) {
      watch.m_backend_announced = true;
      queued.emplace_back(KeyWatchBackend{});
    }
    if (watch.m_run_state != KeyWatch::RunState::running) {
      watch.m_run_state = KeyWatch::RunState::running;
      auto started = start_xinput_key_watch(watch.m_report_all, wrap_listener(watch.m_listener));
      if (started) {
        watch.m_handle = std::make_unique<KeyWatchHandle>(std::move(*started));
        watch.m_error_printed = false;
        queued.emplace_back(KeyWatchStatus{KeyWatchStatus::running});
      } else {
        watch.m_run_state = KeyWatch::RunState::stopped;
        // A retry every 2 s reports only the first failure of a series.
        if (!watch.m_error_printed) {
          watch.m_error_printed = true;
          std::fprintf(stderr, "kiv: capture could not start: %s\n", started.error().c_str());
          queued.emplace_back(KeyWatchStatus{KeyWatchStatus::could_not_start});
        }
      }
    }
  }
  for (const KeyWatchEvent& event : queued) (*watch.m_listener)(event);
}

void key_watch_set_report_all(KeyWatch& watch, bool report_all) {
  {
    std::lock_guard lock(watch.m_mutex);
    if (watch.m_report_all == report_all) return;
    watch.m_report_all = report_all;
    watch.m_handle.reset();
    watch.m_run_state = KeyWatch::RunState::stopped;
  }
  key_watch_ensure_started(watch);
}

void key_watch_shut_down(KeyWatch& watch) {
  std::unique_ptr<KeyWatchHandle> handle;
  {
    std::lock_guard lock(watch.m_mutex);
    watch.m_shutdown = true;
    handle = std::move(watch.m_handle);
    watch.m_run_state = KeyWatch::RunState::stopped;
  }
  watch.m_wake.notify_all();
}

void key_watch_poll_thread(KeyWatch& watch) {
  detail::name_this_thread("kiv-capture-poll");
  key_watch_ensure_started(watch);
  std::unique_lock lock(watch.m_mutex);
  while (true) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    watch.m_wake.wait_until(lock, until, [&] { return watch.m_shutdown; });
    if (watch.m_shutdown) return;
    lock.unlock();
    key_watch_ensure_started(watch);
    lock.lock();
  }
}

KeyWatchSupervisor::KeyWatchSupervisor(std::shared_ptr<KeyWatch> watch)
    : m_watch(std::move(watch)) {
  m_thread = std::thread([watch = m_watch] { key_watch_poll_thread(*watch); });
}

KeyWatchSupervisor::~KeyWatchSupervisor() {
  key_watch_shut_down(*m_watch);
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace kiv::os
