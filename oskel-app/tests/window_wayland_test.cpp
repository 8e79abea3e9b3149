// Windows on a private headless Weston, drawn by lavapipe through Mesa's
// Wayland presentation, read back from the compositor's protocol log.
// Weston has no input devices here: the test closes windows through their
// AppHandle as the application would, and global shortcuts are pressed
// through a desktop portal on a private bus.

#include <gmock/gmock.h>

#include <regex>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "oskel-platform/shortcut_service.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "wayland_testkit/weston.h"
#include "window/activation.h"
#include "window_test_support.h"

namespace oskel {
namespace {

using kiv::testkit::WestonOptions;
using kiv::testkit::WestonServer;
using test::eventually;
using test::ProbeWindow;
using ::testing::HasSubstr;

class WaylandWindows : public ::testing::Test {
 protected:
  void start(WestonOptions options = {}) {
    test::use_software_gpu();
    auto server = WestonServer::start(options);
    if (!server) GTEST_SKIP() << server.error().message;
    m_server.emplace(std::move(*server));
  }

  // The widths and heights of the shared-memory buffers the window presented.
  std::vector<std::pair<int, int>> buffer_sizes() const {
    std::vector<std::pair<int, int>> sizes;
    const std::string log = m_server->log();
    static const std::regex create(R"(create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), create);
         it != std::sregex_iterator(); ++it)
      sizes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return sizes;
  }

  std::optional<std::string> run(ProbeWindow probe, std::function<void()> drive,
                                 kiv::window::LaunchTokens tokens = {}) {
    std::jthread driver(std::move(drive));
    return run_event_loop(test::probe_setup({std::move(probe)}), {}, std::move(tokens));
  }

  std::optional<WestonServer> m_server;
};

TEST_F(WaylandWindows, PresentsTakesTheLaunchTokenAndClosesWithStatusZero) {
  start();
  setenv("XDG_ACTIVATION_TOKEN", "launch-token", 1);
  setenv("DESKTOP_STARTUP_ID", "x11-token", 1);
  // What the program's main does before any thread starts.
  kiv::window::LaunchTokens tokens = kiv::window::take_launch_tokens();
  EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);

  ProbeWindow probe{.key = "probe", .title = "Probe", .size = {320, 240}};
  auto result = run(
      probe,
      [&] {
        // The hidden first frame, then a drawn one in the window's buffers.
        EXPECT_TRUE(eventually([&] {
          return probe.record->frames >= 2 &&
                 std::ranges::count(buffer_sizes(), std::pair(320, 240)) > 0;
        })) << m_server->log();
        probe.app->close();
      },
      tokens);
  EXPECT_EQ(result, std::nullopt);
  const std::string log = m_server->log();
  EXPECT_THAT(log, HasSubstr("set_title(\"Probe\")"));
  EXPECT_THAT(buffer_sizes(), ::testing::Contains(std::pair(320, 240)));
  EXPECT_EQ(probe.record->visible_at_first_frame, false) << log;
  // Where the compositor offers the activation protocol the first window
  // activates with the token (Weston 10 does not offer it).
  if (log.find("xdg_activation_v1") != std::string::npos) {
    EXPECT_THAT(log, HasSubstr("activate(\"launch-token\""));
  }
}

TEST_F(WaylandWindows, DrawsAtTheOutputScale) {
  start({.scale = 2});
  ProbeWindow probe{.key = "probe", .title = "Probe", .size = {320, 240}};
  auto result = run(probe, [&] {
    EXPECT_TRUE(eventually([&] {
      return probe.record->frames >= 2 &&
             std::ranges::count(buffer_sizes(), std::pair(640, 480)) > 0;
    })) << m_server->log();
    probe.app->close();
  });
  EXPECT_EQ(result, std::nullopt);
}

// A view with text at an output scale of 2: laid out in points, drawn in
// twice as many pixels.
TEST_F(WaylandWindows, ARuntimeWindowDrawsItsTextAtTheOutputScale) {
  start({.scale = 2});
  ProbeWindow probe{.key = "text", .title = "Text", .size = {320, 240}};
  probe.make_frames = [] { return test::text_card_frames(); };
  ::testing::internal::CaptureStderr();
  auto result = run(probe, [&] {
    EXPECT_TRUE(eventually([&] {
      return std::ranges::count(buffer_sizes(), std::pair(640, 480)) > 0;
    })) << m_server->log();
    probe.app->close();
  });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, ::testing::Not(HasSubstr("validation"))) << printed;
  EXPECT_EQ(result, std::nullopt);
}

struct MenuOwner {
  std::shared_ptr<test::LineLog> answers;
};

Element menu_owner_view(Cx&, const MenuOwner&, WindowAppearance) {
  return Element().key("area").fill().background(Color{0.2f, 0.25f, 0.3f, 1});
}

// Weston has no seat here, so the menu shows without a grab and nothing can
// pick from it: it is answered with a cancellation when its owner closes.
TEST_F(WaylandWindows, APopupMenuHangsFromItsOwnerAsAnXdgPopup) {
  start();
  auto answers = std::make_shared<test::LineLog>();
  ProbeWindow probe{.key = "owner", .title = "Owner", .size = {320, 240}};
  probe.make_frames = [answers] {
    return make_runtime_frames<MenuOwner>("Inter", MenuOwner{answers}, &menu_owner_view);
  };
  auto result = run(probe, [&] {
    EXPECT_TRUE(eventually([&] {
      return std::ranges::count(buffer_sizes(), std::pair(320, 240)) > 0;
    })) << m_server->log();
    probe.app->post([answers](WindowFrames&, WindowRequests& requests) {
      PopupMenu menu;
      menu.items = {{PopupMenuItem::Item{"cut", "Cut", std::nullopt, true, false}},
                    {PopupMenuItem::Item{"copy", "Copy", std::nullopt, true, false}}};
      PopupMenuRequest request{std::move(menu), std::array<float, 2>{40, 30},
                               [answers](const StateAccess&, std::optional<std::string> id,
                                         WindowRequests&) { answers->add(id.value_or("cancel")); }};
      requests.popup_menus.push_back(
          std::make_shared<std::optional<PopupMenuRequest>>(std::move(request)));
      return true;
    });
    // The menu is an xdg_popup of the owner, anchored where it was asked,
    // and draws into buffers of its own size.
    EXPECT_TRUE(eventually([&] {
      const std::string log = m_server->log();
      return log.find("get_popup(") != std::string::npos &&
             std::ranges::any_of(buffer_sizes(), [](const auto& size) {
               return size != std::pair(320, 240) && size.first >= 140 && size.second > 40;
             });
    })) << m_server->log();
    EXPECT_THAT(m_server->log(), HasSubstr("set_anchor_rect(40, 30, 1, 1)"));
    EXPECT_TRUE(answers->copy().empty());
    probe.app->close();
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(answers->copy(), (std::vector<std::string>{"cancel"}));
}

constexpr const char* kPortalBackend = "org.freedesktop.impl.portal.Test";

// The session of the fake portal backend's last BindShortcuts, or "".
std::string bound_session(kiv::dbus::BusLoop& loop) {
  auto reply = kiv::dbus::portal_call(
      loop, kPortalBackend, kiv::dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock",
      "GetMethodCalls", [](sdbus::MethodCall& call) { call << std::string("BindShortcuts"); },
      std::chrono::seconds(10));
  if (!reply) return "";
  std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> calls;
  *reply >> calls;
  if (calls.empty()) return "";
  return calls.back().get<1>().at(1).get<sdbus::ObjectPath>();
}

bool emit_activated(kiv::dbus::BusLoop& loop, const std::string& session, const std::string& id,
                    const std::string& token) {
  auto reply = kiv::dbus::portal_call(
      loop, kPortalBackend, kiv::dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "EmitSignal",
      [&](sdbus::MethodCall& call) {
        call << std::string("org.freedesktop.impl.portal.GlobalShortcuts")
             << std::string("Activated") << std::string("osta{sv}")
             << std::vector<sdbus::Variant>{sdbus::Variant(sdbus::ObjectPath(session)),
                                            sdbus::Variant(id), sdbus::Variant(std::uint64_t(1)),
                                            sdbus::Variant(std::map<std::string, sdbus::Variant>{
                                                {"activation_token", sdbus::Variant(token)}})};
      },
      std::chrono::seconds(10));
  return reply.has_value();
}

// On a Wayland connection the window binds the application's shortcuts
// through the desktop portal, and the portal's activation runs the
// callback on the loop's thread.
TEST_F(WaylandWindows, GlobalShortcutsGoThroughTheDesktopPortal) {
  start();
  kiv::testkit::DesktopPortal portal({.scheme = 0, .response = 0, .bound = true});
  ASSERT_EQ(portal.error(), "");
  auto service = std::make_shared<ShortcutService>();
  ProbeWindow probe{.key = "probe", .title = "Probe", .size = {320, 240}};
  probe.shortcuts = service;
  const std::thread::id loop_thread = std::this_thread::get_id();
  std::atomic<int> presses = 0;
  std::atomic<bool> off_the_loop = false;
  // What the callback's request record carried: the press's token, for the
  // call only.
  std::optional<std::string> record_token;
  WindowRequests* record = nullptr;
  auto callback = std::make_shared<
      const std::function<void(const std::optional<std::string>&, WindowRequests*)>>(
      [&](const std::optional<std::string>&, WindowRequests* requests) {
        if (std::this_thread::get_id() != loop_thread) off_the_loop = true;
        if (requests) record_token = requests->activation_token;
        record = requests;
        ++presses;
      });
  auto result = run(probe, [&] {
    EXPECT_TRUE(eventually([&] { return probe.record->frames >= 1; }));
    auto registered = service->register_shortcut(parse_key_name("ctrl+alt+k").value(), callback);
    auto loop = kiv::dbus::BusLoop::open_session();
    EXPECT_TRUE(registered) << shortcut_error_display(registered.error());
    EXPECT_TRUE(loop);
    if (registered && loop) {
      EXPECT_TRUE(
          emit_activated(**loop, bound_session(**loop), std::to_string(*registered), "press-9"));
      EXPECT_TRUE(eventually([&] { return presses.load() == 1; }));
    }
    probe.app->close();
  });
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(presses.load(), 1);
  EXPECT_FALSE(off_the_loop.load());
  EXPECT_NE(record, nullptr);
  EXPECT_EQ(record_token, "press-9");
  EXPECT_FALSE(service->backend_running());
}

}  // namespace
}  // namespace oskel
