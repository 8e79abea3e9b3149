// What a window's lifecycle shows to the X server and its window manager:
// a title handlers set at run time, a close that meets a pending quit, a
// minimise request, the window options a window manager reads (type, no
// decorations, above, placement), and a window redrawn after another window
// covered part of it on a desktop that keeps no copy of covered windows.

#include <gmock/gmock.h>

#include <atomic>
#include <regex>
#include <utility>

#include "base/child_process.h"
#include "oskel-app/posted_closure.h"
#include "oskel/constructors.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::capture_window;
using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using kiv::testkit::WindowPixels;
using test::eventually;
using test::ProbeWindow;
using ::testing::HasSubstr;

// The closure a test posts as a handler would: it leaves requests.
template <class F>
void post_requests(ProbeWindow& probe, F fill) {
  probe.app->post([fill](WindowFrames&, WindowRequests& requests) {
    fill(requests);
    return true;
  });
}

class WindowLifecycle : public test::X11WindowTest {
 protected:
  void TearDown() override {
    if (m_manager) (void)m_manager->kill();
  }

  // Openbox manages the windows from here on; start it before the loop.
  void start_window_manager() {
    auto manager = kiv::ChildProcess::spawn({"/usr/bin/openbox", {"--sm-disable"}});
    ASSERT_TRUE(manager) << manager.error().message;
    m_manager.emplace(std::move(*manager));
    ASSERT_TRUE(eventually([&] {
      auto root = run_x11_tool(display(), "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
      return root && root->find("window id") != std::string::npos;
    })) << "openbox did not start";
  }

  std::string tool(const std::string& program, const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(display(), program, arguments);
    return output ? *output : "";
  }
  std::string xprop(uint32_t id, const std::string& property) {
    return tool("xprop", {"-id", std::to_string(id), property});
  }

  // A window whose tick, once armed, gives the window `title`.
  static ProbeWindow iconic_probe(std::shared_ptr<std::atomic<bool>> armed, std::string title) {
    ProbeWindow probe{.key = "iconic", .title = "Iconic", .size = {320, 240}};
    probe.make_frames = [armed, title] {
      auto frames = test::text_card_frames();
      frames->core().frame.tick = [armed, title](WindowRuntimeCore&, WindowRequests& requests,
                                                 double) {
        if (armed->load()) requests.title = title;
        return false;
      };
      return std::unique_ptr<WindowFrames>(std::move(frames));
    };
    return probe;
  }

  // Minimises the window, arms its tick and posts work that needs a frame.
  void minimise_and_arm(ProbeWindow& probe, uint32_t id, std::atomic<bool>& armed) {
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    post_requests(probe, [](WindowRequests& r) { r.minimize = true; });
    ASSERT_TRUE(eventually([&] {
      return xprop(id, "WM_STATE").find("Iconic") != std::string::npos;
    })) << xprop(id, "WM_STATE");
    armed.store(true);
    probe.app->post([](WindowFrames& frames, WindowRequests&) {
      static_cast<RuntimeFrames<test::TextCard>&>(frames).core().frame.needs_frame = true;
      return true;
    });
  }

  // The armed tick's title reached the window while it stayed minimised.
  void expect_titled_while_iconic(uint32_t id, const std::string& title) {
    EXPECT_TRUE(eventually([&] {
      return xprop(id, "_NET_WM_NAME").find('"' + title + '"') != std::string::npos;
    })) << xprop(id, "_NET_WM_NAME");
    EXPECT_THAT(xprop(id, "WM_STATE"), HasSubstr("Iconic"));
    ASSERT_TRUE(send_delete_window(display(), id));
  }

  std::optional<kiv::ChildProcess> m_manager;
};

TEST_F(WindowLifecycle, ATitleSetAtRunTimeReachesBothTitleProperties) {
  ProbeWindow probe{.key = "titled", .title = "Before", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Before");
    ASSERT_NE(id, 0u);
    post_requests(probe, [](WindowRequests& r) { r.title = "Notes — 3 open"; });
    EXPECT_TRUE(eventually([&] {
      return xprop(id, "_NET_WM_NAME").find("\"Notes — 3 open\"") != std::string::npos;
    })) << xprop(id, "_NET_WM_NAME");
    EXPECT_THAT(xprop(id, "WM_NAME"), HasSubstr("\"Notes — 3 open\""));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A link a handler asks to open reaches the desktop's opener (a stand-in
// xdg-open first on PATH that writes down what it was given).
TEST_F(WindowLifecycle, ALinkAHandlerAsksForReachesTheDesktopsOpener) {
  kiv::testkit::TempFolder home;
  home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.got\"\n", 0755);
  const std::string path = (home.path() / "bin").string() + ":/usr/bin:/bin";
  kiv::testkit::ScopedEnv search_path("PATH", path.c_str());
  ProbeWindow probe{.key = "links", .title = "Links", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  const auto got = home.path() / "bin/xdg-open.got";
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Links");
    ASSERT_NE(id, 0u);
    post_requests(probe,
                  [](WindowRequests& r) { r.links.push_back({"https://example.org/a?b=1"}); });
    EXPECT_TRUE(eventually([&] {
      return kiv::testkit::read_file(got) == "https://example.org/a?b=1";
    })) << kiv::testkit::read_file(got);
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(WindowLifecycle, ACloseWhileAQuitIsPendingRunsTheCloseHookThenQuits) {
  auto closes = std::make_shared<std::atomic<int>>(0);
  ProbeWindow probe{.key = "quitting", .title = "Quitting", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  probe.on_close = [closes](WindowFrames&, WindowRequests&) { ++*closes; };
  // A second window keeps the program running: only the quit ends it.
  ProbeWindow other{.key = "other", .title = "Other", .size = {320, 240}};
  auto result = run({probe, other}, [&] {
    const uint32_t id = window_id("Quitting");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    // The quit is left by one handler; the close arrives before any
    // settling takes the quit.
    probe.app->post([app = probe.app](WindowFrames&, WindowRequests& requests) {
      requests.dismissal = WindowDismissal::quit;
      app->close();
      return true;
    });
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(closes->load(), 1);
}

// The close hook asks for things as a handler does: a window that only
// hides on close takes the title its hook set.
TEST_F(WindowLifecycle, WhatTheCloseHookAsksForReachesTheWindow) {
  ProbeWindow keeper{.key = "keeper", .title = "Keeper", .size = {320, 240}};
  keeper.make_frames = [] { return test::text_card_frames(); };
  ProbeWindow hideable{.key = "hideable", .title = "Hideable", .size = {320, 240}};
  hideable.make_frames = [] { return test::text_card_frames(); };
  hideable.hide_on_close = true;
  hideable.on_close = [](WindowFrames&, WindowRequests& requests) {
    requests.title = "Hideable, closed once";
  };
  auto result = run({keeper, hideable}, [&] {
    const uint32_t id = window_id("Hideable");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
    EXPECT_TRUE(eventually([&] {
      return xprop(id, "_NET_WM_NAME").find("\"Hideable, closed once\"") != std::string::npos;
    })) << xprop(id, "_NET_WM_NAME");
    EXPECT_FALSE(viewable(id));
    ASSERT_TRUE(send_delete_window(display(), window_id("Keeper")));
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(WindowLifecycle, AMinimiseRequestIconifiesOnlyADecoratedWindow) {
  start_window_manager();
  ProbeWindow plain{.key = "plain", .title = "Plain", .size = {320, 240}};
  plain.make_frames = [] { return test::text_card_frames(); };
  ProbeWindow bare{.key = "bare", .title = "Bare", .size = {320, 240}};
  bare.options.undecorated = true;
  bare.make_frames = [] { return test::text_card_frames(); };
  auto result = run({plain, bare}, [&] {
    const uint32_t plain_id = window_id("Plain");
    const uint32_t bare_id = window_id("Bare");
    ASSERT_TRUE(eventually([&] { return viewable(plain_id) && viewable(bare_id); }));
    post_requests(plain, [](WindowRequests& r) { r.minimize = true; });
    EXPECT_TRUE(eventually([&] {
      return xprop(plain_id, "WM_STATE").find("Iconic") != std::string::npos;
    })) << xprop(plain_id, "WM_STATE");
    // The undecorated window drops the request; the title that follows it
    // shows the request was handled.
    post_requests(bare, [](WindowRequests& r) {
      r.minimize = true;
      r.title = "Bare after";
    });
    EXPECT_TRUE(eventually(
        [&] { return xprop(bare_id, "_NET_WM_NAME").find("Bare after") != std::string::npos; }));
    EXPECT_THAT(xprop(bare_id, "WM_STATE"), HasSubstr("Normal"));
    ASSERT_TRUE(send_delete_window(display(), bare_id));
    ASSERT_TRUE(send_delete_window(display(), plain_id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// "Absolute upper-left X:  440" and the like, from xwininfo.
int geometry_value(const std::string& xwininfo, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(xwininfo, match, std::regex(name + ":\\s+(-?\\d+)"))) return -1;
  return std::stoi(match[1].str());
}

TEST_F(WindowLifecycle, AWindowManagerHonoursTypeDecorationsLevelAndPlacement) {
  start_window_manager();
  ProbeWindow panel{.key = "panel", .title = "Panel", .size = {400, 84}};
  panel.options = {.min_size = LogicalSize{100, 50},
                   .undecorated = true,
                   .always_on_top = true,
                   .type = kiv::window::WindowType::notification};
  panel.app->place({OutputUnderPointer{}, std::nullopt,
                    AnchoredPlacement{HorizontalAnchor::centre, false, 0, 0}});
  ProbeWindow tool_window{.key = "tools", .title = "Tools", .size = {320, 240}};
  tool_window.options.type = kiv::window::WindowType::utility;
  auto result = run({panel, tool_window}, [&] {
    const uint32_t id = window_id("Panel");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    EXPECT_THAT(xprop(id, "_NET_WM_WINDOW_TYPE"),
                HasSubstr("_NET_WM_WINDOW_TYPE_NOTIFICATION, _NET_WM_WINDOW_TYPE_NORMAL"));
    EXPECT_THAT(xprop(id, "_MOTIF_WM_HINTS"), HasSubstr("0x2, 0x0, 0x0, 0x0, 0x0"));
    EXPECT_THAT(xprop(id, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_ABOVE"));
    // Openbox drew no frame around it, and put it where its placement says:
    // centred at the top of the screen.
    EXPECT_TRUE(eventually([&] {
      return xprop(id, "_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0") != std::string::npos;
    })) << xprop(id, "_NET_FRAME_EXTENTS");
    std::string geometry;
    EXPECT_TRUE(eventually([&] {
      geometry = tool("xwininfo", {"-id", std::to_string(id)});
      return geometry_value(geometry, "Absolute upper-left X") == (1280 - 400) / 2 &&
             geometry_value(geometry, "Absolute upper-left Y") == 0;
    })) << geometry;
    const uint32_t tools = window_id("Tools");
    EXPECT_THAT(xprop(tools, "_NET_WM_WINDOW_TYPE"),
                HasSubstr("_NET_WM_WINDOW_TYPE_UTILITY, _NET_WM_WINDOW_TYPE_NORMAL"));
    ASSERT_TRUE(send_delete_window(display(), tools));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// What the window's elements take for its place on screen is the corner of
// its content, inside the frame the window manager drew around it.
TEST_F(WindowLifecycle, AMovedWindowsElementsKnowWhereItsContentIs) {
  start_window_manager();
  ProbeWindow probe{.key = "framed", .title = "Framed", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  auto origin = std::make_shared<std::array<std::atomic<int>, 2>>();
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Framed");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    tool("xdotool", {"windowmove", "--sync", std::to_string(id), "300", "200"});
    std::string geometry;
    EXPECT_TRUE(eventually([&] {
      probe.app->post([origin](WindowFrames& frames, WindowRequests&) {
        const auto& at = frames.runtime_core()->reads.screen_origin;
        (*origin)[0] = static_cast<int>(at[0]);
        (*origin)[1] = static_cast<int>(at[1]);
        return false;
      });
      geometry = tool("xwininfo", {"-id", std::to_string(id)});
      // The frame's title bar puts the content lower than the frame's corner.
      return geometry_value(geometry, "Relative upper-left Y") > 0 &&
             (*origin)[0] == geometry_value(geometry, "Absolute upper-left X") &&
             (*origin)[1] == geometry_value(geometry, "Absolute upper-left Y");
    })) << geometry
        << "elements saw " << (*origin)[0] << ", " << (*origin)[1];
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// Screen positions count from the primary output's corner, from the window's
// creation on: here the primary output is the right half of the screen.
TEST_F(WindowLifecycle, ElementsCountTheirScreenPlaceFromThePrimaryOutput) {
  for (const char* monitor : {"left 640/169x800/212+0+0", "*right 640/169x800/212+640+0"}) {
    const std::string text = monitor;
    const auto space = text.find(' ');
    tool("xrandr", {"--setmonitor", text.substr(0, space), text.substr(space + 1), "none"});
  }
  ProbeWindow probe{.key = "placed", .title = "Placed", .size = {200, 120}};
  probe.options.position = kiv::window::PhysicalPosition{700, 100};
  probe.make_frames = [] { return test::text_card_frames(); };
  auto origin = std::make_shared<std::array<std::atomic<int>, 2>>();
  const auto elements_see = [&](int x, int y) {
    return eventually([&] {
      probe.app->post([origin](WindowFrames& frames, WindowRequests&) {
        const auto& at = frames.runtime_core()->reads.screen_origin;
        (*origin)[0] = static_cast<int>(at[0]);
        (*origin)[1] = static_cast<int>(at[1]);
        return false;
      });
      return (*origin)[0] == x && (*origin)[1] == y;
    });
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Placed");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    EXPECT_TRUE(elements_see(60, 100)) << "elements saw " << (*origin)[0] << ", " << (*origin)[1];
    tool("xdotool", {"windowmove", "--sync", std::to_string(id), "900", "300"});
    EXPECT_TRUE(elements_see(260, 300)) << "elements saw " << (*origin)[0] << ", " << (*origin)[1];
    tool("xdotool", {"windowmove", "--sync", std::to_string(id), "100", "50"});
    EXPECT_TRUE(elements_see(-540, 50)) << "elements saw " << (*origin)[0] << ", " << (*origin)[1];
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A window whose secondary press opens a one-item menu; answers are logged.
struct MenuOwner {
  std::shared_ptr<test::LineLog> answers;
};

Element menu_owner_view(Cx&, const MenuOwner&, WindowAppearance) {
  const auto open = on_state<MenuOwner>([](MenuOwner& s, HandlerContext& cx, Point at) {
    PopupMenu menu;
    menu.items = {{PopupMenuItem::Item{"keep", "Keep", std::nullopt, true, false}}};
    PopupMenuRequest request{
        std::move(menu), std::array<float, 2>{at.x, at.y},
        [answers = s.answers](const StateAccess&, std::optional<std::string> id, WindowRequests&) {
          answers->add(id.value_or("cancel"));
        }};
    cx.requests->popup_menus.push_back(
        std::make_shared<std::optional<PopupMenuRequest>>(std::move(request)));
  });
  return Element()
      .key("area")
      .fill()
      .background(Color{0.2f, 0.25f, 0.3f, 1})
      .on(&ElementProps::on_secondary_press, open);
}

TEST_F(WindowLifecycle, HidingAnswersTheOpenMenuAsCancelledAndShowingBringsTheWindowBack) {
  auto answers = std::make_shared<test::LineLog>();
  ProbeWindow probe{.key = "owner", .title = "Owner", .size = {320, 240}};
  probe.options.position = kiv::window::PhysicalPosition{100, 100};
  probe.make_frames = [answers] {
    return make_runtime_frames<MenuOwner>("Inter", MenuOwner{answers}, &menu_owner_view);
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Owner");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    const auto menu_shown = [&] {
      return !tool("xdotool", {"search", "--onlyvisible", "--name", "^menu$"}).empty();
    };
    tool("xdotool", {"mousemove", "--window", std::to_string(id), "60", "40", "click", "3"});
    ASSERT_TRUE(eventually([&] { return menu_shown(); }));
    probe.app->hide();
    EXPECT_TRUE(eventually([&] { return !viewable(id) && !menu_shown(); }));
    probe.app->show();
    EXPECT_TRUE(eventually([&] { return viewable(id); }));
    // The menu's answer reaches its handler with the window's next frames.
    EXPECT_TRUE(eventually([&] { return answers->copy() == std::vector<std::string>{"cancel"}; }))
        << ::testing::PrintToString(answers->copy());
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A window whose view hears the window's focus change; the log holds what
// it heard.
struct FocusWatcher {
  std::shared_ptr<test::LineLog> heard;
};

Element focus_watcher_view(Cx&, const FocusWatcher&, WindowAppearance) {
  return Element()
      .key("watcher")
      .fill()
      .background(Color{0.2f, 0.25f, 0.3f, 1})
      .on_window_focus<FocusWatcher>([](FocusWatcher& s, HandlerContext&, bool focused) {
        s.heard->add(focused ? "focused" : "unfocused");
      });
}

// A hide takes the focus itself: the view hears it, the application's focus
// hook (which answers the person's own focus changes) does not.
TEST_F(WindowLifecycle, HidingAFocusedWindowTellsItsViewButNotItsFocusHook) {
  auto heard = std::make_shared<test::LineLog>();
  auto hook_calls = std::make_shared<std::atomic<int>>(0);
  ProbeWindow probe{.key = "watched", .title = "Watched", .size = {320, 240}};
  probe.make_frames = [heard, hook_calls] {
    auto frames =
        make_runtime_frames<FocusWatcher>("Inter", FocusWatcher{heard}, &focus_watcher_view);
    frames->core().hub.focus_hook = [hook_calls](WindowRuntimeCore&, bool, WindowRequests&) {
      ++*hook_calls;
    };
    return frames;
  };
  const auto last_heard = [&] {
    const auto lines = heard->copy();
    return lines.empty() ? std::string() : lines.back();
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Watched");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    tool("xdotool", {"windowfocus", "--sync", std::to_string(id)});
    ASSERT_TRUE(eventually([&] { return last_heard() == "focused"; }))
        << ::testing::PrintToString(heard->copy());
    const int hooks = hook_calls->load();
    probe.app->hide();
    EXPECT_TRUE(eventually([&] { return !viewable(id) && last_heard() == "unfocused"; }))
        << ::testing::PrintToString(heard->copy());
    EXPECT_EQ(hook_calls->load(), hooks);
    probe.app->show();
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A window with one timer: the test sets when it is due (steady-clock
// nanoseconds, 0 for none), and its tick renames the window.
class TimerFrames final : public WindowFrames {
 public:
  explicit TimerFrames(std::shared_ptr<std::atomic<std::int64_t>> due)
      : m_inner(&test::probe_layout, test::kProbeClear), m_due(std::move(due)) {}
  bool window_resized(float scale, float width, float height) override {
    return m_inner.window_resized(scale, width, height);
  }
  bool frame_tick(double rest, double step) override {
    if (const auto wake = next_wake(); wake && std::chrono::steady_clock::now() >= *wake) {
      m_due->store(0);
      m_title = "Timer fired";
      m_title_changed = true;
    }
    return m_inner.frame_tick(rest, step);
  }
  bool wants_another_frame() const override { return false; }
  void set_frame_instant(Instant t) override { m_inner.set_frame_instant(t); }
  bool has_pending_work() const override { return m_inner.has_pending_work(); }
  const PaintList& paint_list() const override { return m_inner.paint_list(); }
  std::array<float, 4> clear_color() const override { return m_inner.clear_color(); }
  WindowRequests& pending_requests() override { return m_inner.pending_requests(); }
  std::optional<std::string> title() const override { return m_title; }
  bool take_title_changed() override { return std::exchange(m_title_changed, false); }
  std::optional<Instant> next_wake() const override {
    const std::int64_t due = m_due->load();
    if (due == 0) return std::nullopt;
    return Instant(std::chrono::nanoseconds(due));
  }

 private:
  FixedFrames m_inner;
  std::shared_ptr<std::atomic<std::int64_t>> m_due;
  std::optional<std::string> m_title;
  bool m_title_changed = false;
};

// A hidden window's timer runs without a frame, and what its tick asked
// for reaches the OS window at once rather than at the next show.
TEST_F(WindowLifecycle, WhatAHiddenWindowsTimerAsksForReachesTheWindowAtOnce) {
  auto due = std::make_shared<std::atomic<std::int64_t>>(0);
  ProbeWindow probe{.key = "timed", .title = "Timed", .size = {320, 240}};
  probe.make_frames = [due] { return std::make_unique<TimerFrames>(due); };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Timed");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->hide();
    ASSERT_TRUE(eventually([&] { return !viewable(id); }));
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    due->store(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
    // Wakes the loop so that it learns of the timer.
    probe.app->post([](WindowFrames&, WindowRequests&) { return false; });
    EXPECT_TRUE(eventually([&] {
      return xprop(id, "WM_NAME").find("\"Timer fired\"") != std::string::npos;
    })) << xprop(id, "WM_NAME");
    EXPECT_EQ(due->load(), 0);
    EXPECT_FALSE(viewable(id));
    probe.app->show();
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// Work posted to a hidden window runs its tick at once; what the tick asks
// for reaches the OS window though nothing is drawn.
TEST_F(WindowLifecycle, WorkPostedToAHiddenWindowRunsItsTick) {
  auto armed = std::make_shared<std::atomic<bool>>(false);
  ProbeWindow probe{.key = "ticking", .title = "Ticking", .size = {320, 240}};
  probe.make_frames = [armed] {
    auto frames = test::text_card_frames();
    frames->core().frame.tick = [armed](WindowRuntimeCore&, WindowRequests& requests, double) {
      if (armed->load()) requests.title = "Ticked while hidden";
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Ticking");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->hide();
    ASSERT_TRUE(eventually([&] { return !viewable(id); }));
    armed->store(true);
    probe.app->post([](WindowFrames&, WindowRequests&) { return false; });
    EXPECT_TRUE(eventually([&] {
      return xprop(id, "_NET_WM_NAME").find("\"Ticked while hidden\"") != std::string::npos;
    })) << xprop(id, "_NET_WM_NAME");
    EXPECT_FALSE(viewable(id));
    probe.app->show();
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A hidden window whose own keyed timer falls due runs its tick alone: the
// tick keeps asking for its next turn, and no frame runs between turns.
TEST_F(WindowLifecycle, AHiddenWindowsOwnTimerRunsItsTickWithoutAFrame) {
  struct Seen {
    std::atomic<bool> armed = false;
    std::atomic<int> ticks = 0;
    std::atomic<std::uint64_t> first_frames = 0;
    std::atomic<std::uint64_t> last_frames = 0;
  };
  auto seen = std::make_shared<Seen>();
  ProbeWindow probe{.key = "turns", .title = "Turns", .size = {320, 240}};
  probe.make_frames = [seen] {
    auto frames = test::text_card_frames();
    frames->core().frame.tick = [seen](WindowRuntimeCore& runtime, WindowRequests& requests,
                                       double) {
      requests.wake_after.push_back({.seconds = 0, .nanos = 20'000'000, .key = WakeKey{7}});
      if (!seen->armed.load()) return false;
      if (seen->ticks.fetch_add(1) == 0) seen->first_frames.store(runtime.frame.frames);
      seen->last_frames.store(runtime.frame.frames);
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Turns");
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    probe.app->hide();
    ASSERT_TRUE(eventually([&] { return !viewable(id); }));
    seen->armed.store(true);
    probe.app->post([](WindowFrames&, WindowRequests&) { return false; });
    EXPECT_TRUE(eventually([&] { return seen->ticks.load() >= 5; })) << seen->ticks.load();
    EXPECT_EQ(seen->last_frames.load(), seen->first_frames.load());
    probe.app->show();
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// The window's pixels once two captures in a row agree.
std::optional<WindowPixels> settled_capture(const std::string& display, uint32_t id) {
  std::optional<WindowPixels> last;
  std::optional<WindowPixels> settled;
  eventually([&] {
    auto now = capture_window(display, id);
    if (!now) return false;
    if (last && last->rgba == now->rgba) settled = *now;
    last = std::move(*now);
    return settled.has_value();
  });
  return settled;
}

TEST_F(WindowLifecycle, AWindowThatLetsGoOfItsRendererOnHideShowsTheSameTextAgain) {
  ProbeWindow probe{.key = "released", .title = "Released", .size = {320, 240}};
  probe.release_on_hide = true;
  probe.options.position = kiv::window::PhysicalPosition{0, 0};
  probe.make_frames = [] { return test::text_card_frames(); };
  auto result = run({probe}, [&] {
    const uint32_t first = window_id("Released");
    ASSERT_TRUE(eventually([&] { return viewable(first); }));
    // A window just mapped is black until its first present lands.
    std::optional<WindowPixels> before;
    ASSERT_TRUE(eventually([&] {
      before = settled_capture(display(), first);
      if (!before) return false;
      for (std::size_t at = 0; at + 3 < before->rgba.size(); at += 4)
        if (before->rgba[at] || before->rgba[at + 1] || before->rgba[at + 2]) return true;
      return false;
    }));
    // The window's cell says it has presented, and again only once the
    // OS window made anew has.
    EXPECT_TRUE(eventually([&] { return probe.handle->has_first_frame(); }));
    probe.app->hide();
    // The OS window itself goes.
    EXPECT_TRUE(eventually([&] { return !viewable(first); }));
    EXPECT_TRUE(eventually([&] { return !probe.handle->has_first_frame(); }));
    EXPECT_FALSE(probe.handle->window());
    EXPECT_EQ(probe.handle->marker(), 0u);
    probe.app->show();
    uint32_t again = 0;
    ASSERT_TRUE(eventually([&] {
      const std::string found =
          tool("xdotool", {"search", "--onlyvisible", "--name", "^Released$"});
      if (found.empty()) return false;
      again = static_cast<uint32_t>(std::stoul(found));
      return viewable(again);
    }));
    EXPECT_NE(again, first) << "the hidden window was kept";
    EXPECT_TRUE(eventually([&] { return probe.handle->has_first_frame(); }));
    // Its text comes from glyph pages uploaded afresh to the new renderer.
    std::optional<WindowPixels> after;
    EXPECT_TRUE(eventually([&] {
      after = settled_capture(display(), again);
      return after && after->rgba == before->rgba;
    }));
    if (after) test::write_png("released_window.png", after->width, after->height, after->rgba);
    ASSERT_TRUE(send_delete_window(display(), again));
  });
  EXPECT_EQ(result, std::nullopt);
}

// How many pixels of `area` (left, top, right, bottom) differ.
std::size_t differing(const WindowPixels& a, const WindowPixels& b, std::array<int, 4> area) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  std::size_t count = 0;
  for (int y = area[1]; y < area[3]; ++y) {
    for (int x = area[0]; x < area[2]; ++x) {
      const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      if (!std::equal(&a.rgba[at], &a.rgba[at + 3], &b.rgba[at])) ++count;
    }
  }
  return count;
}

TEST_F(WindowLifecycle, AnUncoveredWindowIsDrawnAgainWithoutAChangeOfItsOwn) {
  ProbeWindow probe{.key = "covered", .title = "Covered", .size = {400, 300}};
  probe.options.position = kiv::window::PhysicalPosition{0, 0};
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Covered");
    ASSERT_TRUE(eventually([&] { return viewable(id) && probe.record->frames > 0; }));
    std::optional<WindowPixels> before;
    ASSERT_TRUE(eventually([&] {
      auto now = capture_window(display(), id);
      if (!now) return false;
      // The probe's card is drawn: its centre is no longer the clear colour.
      const std::size_t centre = (std::size_t(150) * now->width + 200) * 4;
      if (now->rgba[centre] < 10 && now->rgba[centre + 2] < 10) return false;
      before = std::move(*now);
      return true;
    }));
    // Another program's window over the card, then gone.
    auto cover =
        kiv::ChildProcess::spawn({"/usr/bin/env",
                                  {"DISPLAY=" + display(), "xmessage", "-geometry", "240x160+80+70",
                                   "-bg", "magenta", "covering the card"}});
    ASSERT_TRUE(cover) << cover.error().message;
    const std::array<int, 4> area{80, 70, 320, 230};
    ASSERT_TRUE(eventually([&] {
      auto now = capture_window(display(), id);
      return now && differing(*before, *now, area) > 1000;
    })) << "the cover never showed";
    (void)cover->kill();
    std::size_t left = 0;
    EXPECT_TRUE(eventually([&] {
      auto now = capture_window(display(), id);
      left = now ? differing(*before, *now, area) : SIZE_MAX;
      return left == 0;
    })) << left
        << " pixels still differ";
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

// A minimised window asked to redraw draws nothing, but a frame it needs
// still runs: what its tick asks for reaches the window without waiting for
// the window to come back.
TEST_F(WindowLifecycle, AMinimisedWindowThatNeedsAFrameRunsItWithoutDrawing) {
  start_window_manager();
  auto armed = std::make_shared<std::atomic<bool>>(false);
  ProbeWindow probe = iconic_probe(armed, "Ticked while minimised");
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Iconic");
    minimise_and_arm(probe, id, *armed);
    // Something asks the minimised window to redraw (a content resize that
    // names no size): the redraw draws nothing, and the frame runs.
    probe.handle->send(ResizeRequest{});
    expect_titled_while_iconic(id, "Ticked while minimised");
  });
  EXPECT_EQ(result, std::nullopt);
}

// Work posted to a minimised window that needs a frame runs that frame at
// once though nothing asks the window to redraw: what its tick asks for
// reaches the window while it stays minimised.
TEST_F(WindowLifecycle, WorkPostedToAMinimisedWindowRunsItsFrameWithoutARedraw) {
  start_window_manager();
  auto armed = std::make_shared<std::atomic<bool>>(false);
  ProbeWindow probe = iconic_probe(armed, "Posted while minimised");
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Iconic");
    minimise_and_arm(probe, id, *armed);
    expect_titled_while_iconic(id, "Posted while minimised");
  });
  EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace oskel
