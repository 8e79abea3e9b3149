#include "oskel-app/event_loop.h"

#include <cstdio>
#include <cstdlib>

#include "oskel-app/app_wake.h"
#include "oskel-app/cursor_service.h"
#include "oskel-app/incoming_urls.h"
#include "oskel-app/ready_file.h"
#include "oskel-app/window_media.h"
#include "oskel-platform/clipboard_service.h"
#include "oskel-runtime/input_record.h"
#include "window/event_loop.h"

namespace oskel {

namespace win = kiv::window;

namespace {

InputTime input_time_of(std::chrono::steady_clock::time_point instant) {
  const auto since = instant.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  return InputTime{
      static_cast<std::uint64_t>(seconds.count()),
      static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
}

// While the loop delivers an input event, input records take the moment it
// arrived as their time; the earlier time comes back afterwards.
class InputTimeScope {
 public:
  explicit InputTimeScope(bool input) : m_saved(current_input_time()), m_set(input) {
    if (m_set) set_current_input_time(input_time_of(std::chrono::steady_clock::now()));
  }
  ~InputTimeScope() {
    if (m_set) set_current_input_time(m_saved);
  }
  InputTimeScope(const InputTimeScope&) = delete;
  InputTimeScope& operator=(const InputTimeScope&) = delete;

 private:
  InputTime m_saved;
  bool m_set;
};

class EventLoopHandler final : public win::LoopHandler {
 public:
  EventLoopHandler(AppSetup setup, ToolingOptions options, win::LaunchTokens tokens,
                   win::EventProxy proxy, WindowHooks hooks)
      : m_options(std::move(options)),
        m_proxy(std::move(proxy)),
        m_setup(std::move(setup)),
        m_launch(std::make_shared<LaunchActivation>(LaunchActivation{std::move(tokens)})),
        m_hooks(std::move(hooks)) {}

  void new_iteration(win::EventLoop& loop, win::StartCause cause) override {
    for (auto& host : m_hosts)
      if (host) host->pace(loop, cause);
    if (!m_setup) settle(loop);
  }

  void resumed(win::EventLoop& loop) override { start_on_resume(loop); }

  void window_event(win::EventLoop& loop, win::WindowId id, win::WindowEventData& event) override {
    for (auto& host : m_hosts) {
      if (!host || !host->owns_window(id)) continue;
      const InputTimeScope time(win::is_input_event(event));
      host->window_event(loop, id, event);
      break;
    }
    settle(loop);
  }

  void user_event(win::EventLoop& loop, win::UserEvent& event) override {
    if (const WakeEvent* wake = event.as<WakeEvent>()) route_wake_event(loop, *wake);
    settle(loop);
  }

  void about_to_wait(win::EventLoop& loop) override { loop_idle_step(loop); }

  void loop_exiting(win::EventLoop& loop) override {
    // A host may have asked for the exit after the last settling (in its
    // step): that exit was asked for too.
    if (!m_exit_requested && !loop.exiting())
      for (auto& host : m_hosts)
        if (host) host->close();
    for (auto& host : m_hosts)
      if (host) host->release_requests();
    for (auto& host : m_hosts) host.reset();
    m_hosts.clear();
    // The worker gives up the clipboard (wiping a sensitive copy it still
    // holds) while the program can still wait a moment for it.
    clipboard_service_shutdown();
  }

 private:
  // A wake for a window goes to its host; one for a window that has gone is
  // dropped. The application wake goes to the hosts together.
  void route_wake_event(win::EventLoop& loop, const WakeEvent& wake) {
    if (wake.kind == WakeKind::app) {
      if (!m_setup) route_app_wake(m_hosts, loop);
    } else if (wake.host < m_hosts.size() && m_hosts[wake.host]) {
      m_hosts[wake.host]->message(loop, wake);
    }
  }

  // Before the loop sleeps: image cursors are made, every host steps, and
  // then, with what all the steps changed, the loop sleeps until the
  // earliest deadline. A host's step never makes the loop poll.
  void loop_idle_step(win::EventLoop& loop) {
    apply_pending_image_cursors(*borrow_ui_thread_cursor_cache(),
                                *borrow_ui_thread_pending_cursors());
    for (auto& host : m_hosts)
      if (host) (void)host->step(loop);
    std::optional<Instant> earliest;
    for (auto& host : m_hosts) {
      if (!host) continue;
      const auto deadline = host->next_deadline();
      if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    }
    loop.set_control_flow(earliest ? win::ControlFlow::wait_until(*earliest)
                                   : win::ControlFlow::wait());
  }

  void start_on_resume(win::EventLoop& loop) {
    if (!m_setup) return;
    AppSetup setup = std::move(*m_setup);
    m_setup.reset();
    auto spawners = flatten_spawners(setup(loop.monitors()));
    require_window_keys(spawners);
    std::optional<std::string> selected = m_options.window;
    if (!selected && !spawners.empty()) selected = std::string(spawners.front()->key());
    // Options that name no window are the selected window's.
    ToolingOptions options = m_options;
    options.window = selected;
    const std::shared_ptr<GpuSlot>& gpu = m_shared;
    std::vector<std::unique_ptr<ExtraHost>> extra_hosts;
    m_hosts.clear();
    for (std::size_t i = 0; i < spawners.size(); ++i) {
      OpenContext context{m_proxy,
                          i,
                          loop.backend() == win::Backend::wayland,
                          selected && *selected == spawners[i]->key(),
                          gpu,
                          m_launch,
                          &extra_hosts,
                          &m_hooks};
      m_hosts.push_back(spawners[i]->open(options, std::move(context)));
    }
    for (auto& host : m_hosts)
      if (host) host->start(loop);
    for (auto& extra : extra_hosts) {
      const std::uint64_t index = m_hosts.size();
      auto send = [proxy = m_proxy, index](WakeKind kind) {
        return [proxy, index, kind] { (void)proxy.send_value(WakeEvent{kind, index, {}}); };
      };
      extra->attach_wakers(send(WakeKind::nudge), send(WakeKind::redraw), gpu);
      extra->start(loop);
      m_hosts.push_back(std::move(extra));
    }
    IncomingUrls::process().close();
    settle(loop);
  }

  // Retires closed hosts; ends the loop once no window keeps it running.
  void settle(win::EventLoop& loop) {
    for (auto& host : m_hosts) {
      if (host && host->is_closed()) {
        host->release_requests();
        host.reset();
      }
    }
    m_exit_requested = m_exit_requested || loop.exiting();
    if (m_exit_requested)
      for (auto& host : m_hosts)
        if (host) host->release_requests();
    for (auto& host : m_hosts)
      if (host && host->keeps_app_running()) return;
    if (!m_exit_requested)
      for (auto& host : m_hosts)
        if (host) host->close();
    m_exit_requested = true;
    loop.exit();
  }

  ToolingOptions m_options;
  win::EventProxy m_proxy;
  std::optional<AppSetup> m_setup;
  std::shared_ptr<LaunchActivation> m_launch;
  // The cell every window kind shares (its GPU), handed out by the start.
  std::shared_ptr<GpuSlot> m_shared = std::make_shared<GpuSlot>();
  WindowHooks m_hooks;
  std::vector<std::unique_ptr<AnyHost>> m_hosts;
  bool m_exit_requested = false;
};

}  // namespace

std::optional<std::string> run_event_loop(AppSetup setup, ToolingOptions options,
                                          win::LaunchTokens launch_tokens, WindowHooks hooks) {
  note_event_loop_start();
  restart_media_clock();
  auto created = win::EventLoop::create();
  if (!created) return created.error().message;
  auto& loop = **created;
  IncomingUrls::process().install_receiver();
  loop.set_control_flow(win::ControlFlow::wait());
  const std::function<void()> at_exit = std::move(hooks.at_exit);
  EventLoopHandler handler(std::move(setup), std::move(options), std::move(launch_tokens),
                           loop.proxy(), std::move(hooks));
  auto ran = loop.run(handler);
  // Also when the windowing layer failed.
  if (at_exit) at_exit();
  clipboard_service_shutdown();
  // The program is no longer ready for launch tools, though it may take a
  // while yet to end.
  remove_ready_file();
  if (!ran) return ran.error().message;
  return std::nullopt;
}

}  // namespace oskel
