// A desktop window host and the menu bar model: the host attaches at start,
// reports each version of a non-empty model once, and detaches when it goes.

#include <gtest/gtest.h>

#include "oskel-app/native_menu.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using Item = NativeMenuItem<WindowFrames, WindowRequests>;

Item menu_item(std::string id) {
  Item item;
  item.id = id;
  item.title = id;
  item.action = [](WindowFrames& frames, WindowRequests&) { frames.mark_dirty(); };
  return item;
}

TEST(NativeMenuDesktop, AWindowReportsEachVersionOnceAndDetachesWhenItCloses) {
  test::use_software_gpu();
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  const std::string display = server->display();

  test::ProbeWindow probe{.key = "menu", .title = "Menu"};
  native_menu_set_items(*probe.app, {menu_item("open")});
  const auto error_count = [&] {
    PoisonMutex::Guard lock(probe.app->menu_lock());
    return probe.app->menu().errors.size();
  };
  std::jthread driver([&] {
    const auto found =
        kiv::testkit::run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Menu$"});
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(error_count(), 1u);
    // A new version is reported after the host's next turn; the same one is not.
    native_menu_set_items(*probe.app, {menu_item("open"), menu_item("save")});
    probe.app->post([](WindowFrames&, WindowRequests&) { return false; });
    EXPECT_TRUE(test::eventually([&] { return error_count() == 2; }));
    probe.app->post([](WindowFrames&, WindowRequests&) { return false; });
    ASSERT_TRUE(
        kiv::testkit::send_delete_window(display, static_cast<uint32_t>(std::stoul(*found))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();

  PoisonMutex::Guard lock(probe.app->menu_lock());
  const NativeMenu<WindowFrames, WindowRequests>& menu = probe.app->menu();
  ASSERT_EQ(menu.errors.size(), 2u);
  for (const NativeMenuError& e : menu.errors) EXPECT_EQ(e.kind, NativeMenuErrorKind::unsupported);
  EXPECT_FALSE(menu.attached);
  EXPECT_TRUE(menu.items.empty());
}

}  // namespace
}  // namespace oskel
