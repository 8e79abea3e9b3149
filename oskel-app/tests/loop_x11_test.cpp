// The event loop with a real window on a private Xvfb: input records take
// the moment their event arrived, extra hosts join the loop after the
// windows, a reopen of the application reaches the window's hook or brings
// a hidden window back, and the window binds its global shortcuts.

#include <gmock/gmock.h>

#include <ctime>
#include <filesystem>

#include "oskel-platform/appearance.h"
#include "oskel-platform/clipboard_service.h"
#include "oskel-platform/shortcut_service.h"
#include "oskel-runtime/input_record.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using test::eventually;
using test::ProbeWindow;

InputTime monotonic_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return {static_cast<std::uint64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec)};
}

bool before(InputTime a, InputTime b) {
  return a.seconds < b.seconds || (a.seconds == b.seconds && a.nanos <= b.nanos);
}

// What the UI thread's input time was when the pointer moved and when
// frames ran.
struct InputTimes {
  std::mutex lock;
  std::vector<InputTime> pointer;
  std::vector<InputTime> frames;
};

class InputTimeFrames final : public WindowFrames {
 public:
  explicit InputTimeFrames(std::shared_ptr<InputTimes> times)
      : m_inner(&test::probe_layout, test::kProbeClear), m_times(std::move(times)) {}
  bool window_resized(float scale, float width, float height) override {
    return m_inner.window_resized(scale, width, height);
  }
  bool frame_tick(double rest, double step) override {
    {
      std::lock_guard guard(m_times->lock);
      m_times->frames.push_back(current_input_time());
    }
    return m_inner.frame_tick(rest, step);
  }
  bool wants_another_frame() const override { return false; }
  void set_frame_instant(Instant t) override { m_inner.set_frame_instant(t); }
  bool has_pending_work() const override { return m_inner.has_pending_work(); }
  const PaintList& paint_list() const override { return m_inner.paint_list(); }
  std::array<float, 4> clear_color() const override { return m_inner.clear_color(); }
  WindowRequests& pending_requests() override { return m_inner.pending_requests(); }
  void handle_pointer_move(float, float) override {
    std::lock_guard guard(m_times->lock);
    m_times->pointer.push_back(current_input_time());
  }

 private:
  FixedFrames m_inner;
  std::shared_ptr<InputTimes> m_times;
};

// An extra host that notes what the loop does with it; it keeps nothing
// running, so the loop ends with the window.
class NotingHost final : public ExtraHost {
 public:
  struct Wakers {
    std::function<void()> nudge, redraw;
    std::optional<kiv::window::EventProxy> proxy;
    std::atomic<bool> ready = false;  // the fields above are set
    // The host's next step asks the loop to end, as a window's quit does.
    std::atomic<bool> exit_in_step = false;
  };

  NotingHost(std::shared_ptr<test::LineLog> log, std::shared_ptr<Wakers> wakers)
      : m_log(std::move(log)), m_wakers(std::move(wakers)) {}

  void attach_wakers(std::function<void()> nudge, std::function<void()> redraw,
                     std::shared_ptr<GpuSlot> shared) override {
    m_log->add(shared ? "attach" : "attach without the windows' shared cell");
    m_wakers->nudge = std::move(nudge);
    m_wakers->redraw = std::move(redraw);
  }
  void pace(kiv::window::EventLoop&, kiv::window::StartCause) override {}
  std::optional<Instant> next_deadline() override { return std::nullopt; }
  void start(kiv::window::EventLoop& loop) override {
    m_log->add("start");
    m_wakers->proxy.emplace(loop.proxy());
    m_wakers->ready = true;
  }
  void message(kiv::window::EventLoop&, const WakeEvent& event) override {
    m_log->add("message " + std::to_string(static_cast<int>(event.kind)));
  }
  bool owns_window(kiv::window::WindowId) const override { return false; }
  void window_event(kiv::window::EventLoop&, kiv::window::WindowId,
                    kiv::window::WindowEventData&) override {}
  bool step(kiv::window::EventLoop& loop) override {
    if (m_wakers->exit_in_step) loop.exit();
    return false;
  }
  bool is_closed() const override { return false; }
  void close() override { m_log->add("close"); }
  void release_requests() override {}
  bool keeps_app_running() const override { return false; }
  HostState window_state() const override { return {}; }
  bool offer_reopen(kiv::window::EventLoop&, bool) override {
    m_log->add("offer reopen");
    return false;
  }
  void run_if_pending(kiv::window::EventLoop&) override {}
  void activate(kiv::window::EventLoop&) override { m_log->add("activate"); }

 private:
  std::shared_ptr<test::LineLog> m_log;
  std::shared_ptr<Wakers> m_wakers;
};

class X11Loop : public test::X11WindowTest {
 protected:
  std::string tool(const std::vector<std::string>& arguments, const std::string& program) {
    auto output = run_x11_tool(m_server->display(), program, arguments);
    EXPECT_TRUE(output) << (output ? "" : output.error().message);
    return output ? *output : "";
  }
  uint32_t window_id(const std::string& title) {
    const std::string found = tool({"search", "--sync", "--name", "^" + title + "$"}, "xdotool");
    return found.empty() ? 0 : static_cast<uint32_t>(std::stoul(found));
  }
  bool viewable(uint32_t window) {
    return tool({"-id", std::to_string(window)}, "xwininfo").find("IsViewable") !=
           std::string::npos;
  }
};

TEST_F(X11Loop, InputRecordsTakeTheMomentTheirEventArrived) {
  auto times = std::make_shared<InputTimes>();
  ProbeWindow probe{.key = "input", .title = "Input", .size = {320, 240}};
  probe.make_frames = [times] { return std::make_unique<InputTimeFrames>(times); };
  InputTime sent{}, after{};
  std::jthread driver([&] {
    const uint32_t id = window_id("Input");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    sent = monotonic_now();
    tool({"mousemove", "--window", std::to_string(id), "40", "50"}, "xdotool");
    EXPECT_TRUE(eventually([&] {
      std::lock_guard guard(times->lock);
      return !times->pointer.empty();
    }));
    after = monotonic_now();
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  ASSERT_FALSE(times->pointer.empty());
  for (const InputTime& stamp : times->pointer) {
    ASSERT_FALSE(stamp.is_none());
    EXPECT_TRUE(before(sent, stamp) && before(stamp, after));
  }
  // A redraw is no input event: frames see no arrival time, and none is
  // left over from the pointer's.
  ASSERT_FALSE(times->frames.empty());
  for (const InputTime& stamp : times->frames) EXPECT_TRUE(stamp.is_none());
  EXPECT_TRUE(current_input_time().is_none());
}

TEST_F(X11Loop, ExtraHostsJoinAfterTheWindowsAndReopenBringsAHiddenWindowBack) {
  auto log = std::make_shared<test::LineLog>();
  auto wakers = std::make_shared<NotingHost::Wakers>();
  std::atomic<bool> answer = false;
  ProbeWindow probe{.key = "reopen", .title = "Reopen", .size = {320, 240}};
  probe.extra_hosts = [&] {
    std::vector<std::unique_ptr<ExtraHost>> hosts;
    hosts.push_back(std::make_unique<NotingHost>(log, wakers));
    return hosts;
  };
  probe.reopen = [&](WindowFrames&, WindowRequests&, bool visible) {
    log->add(std::string("hook ") + (visible ? "visible" : "hidden"));
    return answer.load();
  };
  const auto reopen = [&] {
    ASSERT_TRUE(wakers->proxy->send_value(WakeEvent{WakeKind::app, 99, {}}));
  };
  const auto logged = [&](const std::string& line) {
    return eventually([&] {
      const auto lines = log->copy();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  };
  std::jthread driver([&] {
    const uint32_t id = window_id("Reopen");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(eventually([&] { return wakers->ready.load(); }));
    wakers->nudge();
    wakers->redraw();
    EXPECT_TRUE(logged("message 6"));

    // The hook answers: nothing else happens.
    answer = true;
    reopen();
    EXPECT_TRUE(logged("hook visible"));

    // Hidden, and the hook declines: the window is brought back.
    answer = false;
    probe.app->hide();
    ASSERT_TRUE(eventually([&] { return !viewable(id); }));
    reopen();
    EXPECT_TRUE(logged("hook hidden"));
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_THAT(log->copy(),
              ::testing::ElementsAre("attach", "start", "message 4", "message 6", "hook visible",
                                     "offer reopen", "hook hidden", "offer reopen", "close"));
}

// The messages that carry a window's own requests reach its host through
// the loop as well: a move puts the window where it says, a show of a
// value hides and shows it, a placement sets it on its output.
TEST_F(X11Loop, MoveShowAndPlacementMessagesReachTheirWindow) {
  auto log = std::make_shared<test::LineLog>();
  auto wakers = std::make_shared<NotingHost::Wakers>();
  ProbeWindow probe{.key = "moved", .title = "Moved", .size = {320, 240}};
  probe.extra_hosts = [&] {
    std::vector<std::unique_ptr<ExtraHost>> hosts;
    hosts.push_back(std::make_unique<NotingHost>(log, wakers));
    return hosts;
  };
  std::jthread driver([&] {
    const uint32_t id = window_id("Moved");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(eventually([&] { return wakers->ready.load(); }));
    const auto send = [&](WakeEvent event) { ASSERT_TRUE(wakers->proxy->send_value(event)); };
    const auto corner = [&] {
      const std::string info = tool({"-id", std::to_string(id)}, "xwininfo");
      const auto value = [&](const std::string& name) {
        const auto at = info.find(name);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
      };
      return std::pair{value("Absolute upper-left X:"), value("Absolute upper-left Y:")};
    };
    send({WakeKind::move, 0, kiv::window::PhysicalPosition{210, 130}});
    EXPECT_TRUE(eventually([&] {
      return corner() == std::pair{210, 130};
    })) << corner().first
        << ", " << corner().second;
    send({WakeKind::show, 0, VisibilityRequest::hide});
    EXPECT_TRUE(eventually([&] { return !viewable(id); }));
    send({WakeKind::show, 0, VisibilityRequest::show});
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    // Centred at the top of the 1280-pixel screen.
    send({WakeKind::placement, 0, Placement{PrimaryOutput{}, std::nullopt, TopCentrePlacement{}}});
    EXPECT_TRUE(eventually([&] {
      return corner() == std::pair{480, 0};
    })) << corner().first
        << ", " << corner().second;
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
}

// A host that asked the loop to end itself closes nothing more as the loop
// ends: neither it nor the window hears a close, whatever turn it asked in.
TEST_F(X11Loop, AnExitAHostAskedForClosesNoWindowOnTheWayOut) {
  auto log = std::make_shared<test::LineLog>();
  auto wakers = std::make_shared<NotingHost::Wakers>();
  ProbeWindow probe{.key = "quit", .title = "Quit", .size = {320, 240}};
  probe.extra_hosts = [&] {
    std::vector<std::unique_ptr<ExtraHost>> hosts;
    hosts.push_back(std::make_unique<NotingHost>(log, wakers));
    return hosts;
  };
  probe.on_close = [log](WindowFrames&, WindowRequests&) { log->add("window close"); };
  std::jthread driver([&] {
    const uint32_t id = window_id("Quit");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(eventually([&] { return wakers->ready.load(); }));
    wakers->exit_in_step = true;
    wakers->nudge();
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  // The nudge may come before the step or be dropped with the ended loop.
  const auto lines = log->copy();
  EXPECT_THAT(lines, ::testing::Not(::testing::Contains("close")));
  EXPECT_THAT(lines, ::testing::Not(::testing::Contains("window close")));
}

// The program's copy does not outlive its loop: the clipboard worker ends
// with it and wipes a sensitive copy it still holds.
TEST_F(X11Loop, TheClipboardIsLetGoWhenTheLoopEnds) {
  ProbeWindow probe{.key = "copy", .title = "Copy", .size = {320, 240}};
  auto job = std::make_shared<ClipboardWriteJob>();
  const auto pasted = [&] {
    auto out = run_x11_tool(m_server->display(), "xclip", {"-o", "-selection", "clipboard"});
    return out ? *out : std::string();
  };
  std::jthread driver([&] {
    const uint32_t id = window_id("Copy");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ClipboardContents secret;
    secret.text.assign("hunter2");
    secret.clear_after = std::chrono::minutes(5);
    clipboard_send(ClipboardWrite{std::move(secret), job, std::nullopt});
    EXPECT_TRUE(eventually([&] { return pasted() == "hunter2"; }));
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(pasted(), "");
  ASSERT_TRUE(job->outcome());
  EXPECT_EQ(job->outcome()->kind, WriteOutcome::Kind::Cleared);
}

// The tooling's exit hook runs once, after the window closed and before
// the ready file goes: launch tools still see the program while its
// workers get their last word.
TEST_F(X11Loop, TheExitHookRunsOnceBeforeTheReadyFileGoes) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("oskel-ready-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  ::setenv("OSKEL_READY_DIR", folder.c_str(), 1);
  const auto ready_files = [&] {
    return static_cast<int>(std::distance(fs::directory_iterator(folder), {}));
  };
  auto log = std::make_shared<test::LineLog>();
  ProbeWindow probe{.key = "exit", .title = "Exit", .size = {320, 240}};
  probe.on_close = [log](WindowFrames&, WindowRequests&) { log->add("window close"); };
  int written = 0;
  WindowHooks hooks;
  hooks.at_exit = [&] { log->add("exit hook, ready files " + std::to_string(ready_files())); };
  std::jthread driver([&] {
    const uint32_t id = window_id("Exit");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    // Only the first window of the process writes one.
    eventually([&] { return ready_files() == 1; });
    written = ready_files();
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {}, {}, std::move(hooks));
  driver.join();
  ::unsetenv("OSKEL_READY_DIR");
  EXPECT_EQ(result, std::nullopt);
  EXPECT_THAT(log->copy(), ::testing::ElementsAre("window close", "exit hook, ready files " +
                                                                      std::to_string(written)));
  EXPECT_EQ(ready_files(), 0);
  fs::remove_all(folder);
}

// The hook sees the window on screen, once; the desktop's colour scheme is
// the fallback only for a window without a theme of its own.
TEST_F(X11Loop, TheFirstFrameHookRunsOnceWithTheWindowOnScreen) {
  auto log = std::make_shared<test::LineLog>();
  ProbeWindow probe{.key = "first", .title = "First", .size = {320, 240}};
  probe.first_frame = [log](const std::shared_ptr<kiv::window::Window>& window, bool late) {
    log->add(std::string("first frame") + (late ? " late" : "") +
             (window->is_visible() ? " visible" : " hidden"));
    const auto theme = [&](std::uint32_t scheme) {
      set_system_color_scheme(sdbus::Variant(scheme));
      const auto fallback = system_theme_fallback(*window);
      if (!fallback) return std::string("none");
      return std::string(*fallback == kiv::window::Theme::dark ? "dark" : "light");
    };
    log->add("themes " + theme(0) + " " + theme(1) + " " + theme(2));
    window->set_theme(kiv::window::Theme::light);
    log->add("own theme " + theme(1));
    window->set_theme(std::nullopt);
    theme(0);
  };
  std::jthread driver([&] {
    const uint32_t id = window_id("First");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return log->copy().size() == 3; }));
    // More frames do not run it again.
    tool({"windowsize", std::to_string(id), "400", "300"}, "xdotool");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  // A window with its own theme gets none.
  EXPECT_THAT(log->copy(), ::testing::ElementsAre("first frame visible", "themes none dark light",
                                                  "own theme none"));
}

// A window built with traffic lights keeps its content below them on the
// virtual desktop; as an OS window its title bar is the window manager's,
// outside the content, so the content starts at the top.
TEST_F(X11Loop, AnOSWindowKeepsNoInsetForTrafficLights) {
  ProbeWindow probe{.key = "lights", .title = "Lights", .size = {320, 240}};
  probe.traffic_lights = true;
  probe.make_frames = [] { return std::unique_ptr<WindowFrames>(test::text_card_frames()); };
  auto inset = std::make_shared<std::atomic<float>>(-1);
  std::jthread driver([&] {
    const uint32_t id = window_id("Lights");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->post([inset](WindowFrames& frames, WindowRequests&) {
      if (const WindowRuntimeCore* core = frames.runtime_core())
        inset->store(core->window.title_bar_inset);
      return false;
    });
    ASSERT_TRUE(eventually([&] { return inset->load() >= 0; }));
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(inset->load(), 0);
}

// The window binds the application's shortcut service while it runs: a
// chord registered from another thread gets a key grab, and its press runs
// the callback on the loop's thread, followed by a frame.
TEST_F(X11Loop, TheWindowBindsTheGlobalShortcutsWhileItRuns) {
  auto service = std::make_shared<ShortcutService>();
  ProbeWindow probe{.key = "keys", .title = "Keys", .size = {320, 240}};
  probe.shortcuts = service;
  const std::thread::id loop_thread = std::this_thread::get_id();
  std::atomic<int> presses = 0;
  std::atomic<bool> off_the_loop = false;
  auto callback = std::make_shared<
      const std::function<void(const std::optional<std::string>&, WindowRequests*)>>(
      [&](const std::optional<std::string>&, WindowRequests*) {
        if (std::this_thread::get_id() != loop_thread) off_the_loop = true;
        ++presses;
      });
  const KeyChord chord = parse_key_name("ctrl+alt+k").value();
  std::jthread driver([&] {
    const uint32_t id = window_id("Keys");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    auto registered = service->register_shortcut(chord, callback);
    ASSERT_TRUE(registered) << shortcut_error_display(registered.error());
    EXPECT_TRUE(service->backend_running());
    // The window is idle: what the press's callback changed is drawn by a
    // frame of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int frames_before = probe.record->frames.load();
    tool({"key", "ctrl+alt+k"}, "xdotool");
    EXPECT_TRUE(eventually([&] { return presses.load() == 1; }));
    EXPECT_TRUE(eventually([&] { return probe.record->frames.load() > frames_before; }));
    ASSERT_TRUE(send_delete_window(m_server->display(), id));
  });
  auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(presses.load(), 1);
  EXPECT_FALSE(off_the_loop.load());
  // The binding went with the window.
  EXPECT_FALSE(service->backend_running());
  EXPECT_EQ(service->register_shortcut(chord, callback).error().kind,
            ShortcutErrorKind::app_not_running);
}

}  // namespace
}  // namespace oskel
