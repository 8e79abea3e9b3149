// Files dragged in from another X11 program (an XDND source on its own
// connection) reach the drop target under the pointer of a real window.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "window_test_support.h"
#include "x11_testkit/drag_source.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using kiv::testkit::DragSource;
using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using kiv::testkit::XvfbServer;
using test::eventually;
using test::ProbeWindow;

using Calls = test::LineLog;

// The log is shared: the window's handlers add to it on the event loop's thread while the driver
// thread and the test read it.
struct DropState {
  std::shared_ptr<Calls> calls;
};

// One drop area of 200 by 150 in a larger window, so a test can point inside it or below it. It
// takes paths ending in .md, matched by case, and each handler writes one line to the log: its
// name followed by the paths it was given.
Element drop_view(Cx&, const DropState&, WindowAppearance) {
  DropTarget target;
  target.accepts = DropFilter([](std::string_view path) { return path.ends_with(".md"); });
  // The name is captured by value because the handler lives on in the element after this function
  // has returned.
  const auto items = [](std::string name) {
    return DropItemsHandler(
        [name](const StateAccess& access, HandlerContext&, const std::vector<std::string>& paths) {
          std::string line = name;
          for (const auto& p : paths) line += " " + p;
          resolve_state<DropState>(access).calls->add(line);
        });
  };
  target.on_drop_files = items("files");
  target.on_drop_rejected = items("rejected");
  target.on_drop_hover = DropHoverHandler([](const StateAccess& access, HandlerContext&, bool in) {
    resolve_state<DropState>(access).calls->add(in ? "hover in" : "hover out");
  });
  Element area = Element().key("area").size(200, 150);
  // The target is set on a copy of the default properties, which leaves the defaults as they are
  // for other elements.
  ElementProps props = clone_element_props(default_props());
  props.drop_target = make_rc<DropTarget>(std::move(target));
  area.props = make_rc<ElementProps>(std::move(props));
  return Element().child(std::move(area));
}

// The event loop blocks this thread, so a second thread plays the other program: it finds the
// window, drags two files in, drops them and closes the window, which lets the loop return. One
// drop of mixed files must end in two handler calls, one with the accepted path and one with the
// refused path.
TEST(X11Drops, AcceptedAndRefusedFilesReachTheTargetUnderThePointer) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  // With a Wayland display set, the window could open there and not on the X server the driver
  // talks to.
  unsetenv("WAYLAND_DISPLAY");
  auto calls = std::make_shared<Calls>();
  ProbeWindow probe{.key = "drops", .title = "Drops", .size = {320, 240}};
  probe.make_frames = [calls] {
    return make_runtime_frames<DropState>("Inter", DropState{calls}, &drop_view);
  };
  std::jthread driver([&] {
    auto found = run_x11_tool(server->display(), "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Drops$"});
    ASSERT_TRUE(found);
    const uint32_t id = static_cast<uint32_t>(std::stoul(*found));
    ASSERT_TRUE(eventually([&] {
      return run_x11_tool(server->display(), "xwininfo", {"-id", std::to_string(id)})
                 .value_or("")
                 .find("IsViewable") != std::string::npos;
    }));
    // Where the window's inside lies on the screen.
    const std::string geometry =
        run_x11_tool(server->display(), "xdotool", {"getwindowgeometry", std::to_string(id)})
            .value_or("");
    // XDND positions are in screen coordinates, so points inside the window are offset by its
    // origin.
    int left = 0, top = 0;
    const auto at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &left, &top), 2);

    // A text/uri-list ends each entry with a carriage return and a line feed.
    DragSource source("file:///tmp/a.md\r\nfile:///tmp/b.png\r\n");
    source.enter(id, "text/uri-list");
    source.position(id, left + 50, top + 40);
    // Each try pumps the source, because the source has to keep handling its own X connection
    // while it waits: the window's answer arrives there, and so does its request for the file
    // list.
    EXPECT_TRUE(eventually([&] {
      source.pump();
      return source.status.has_value();
    }));
    EXPECT_EQ(source.status, true);
    // The window hears of the drag once it has read the file list.
    EXPECT_TRUE(eventually([&] {
      source.pump();
      const auto lines = calls->copy();
      return !lines.empty() && lines.front() == "hover in";
    }));
    // The line for the refused file comes last of the four, so waiting for it means the whole log
    // is there to compare. The hover ends before the paths are handed over.
    source.drop(id);
    EXPECT_TRUE(eventually([&] {
      source.pump();
      const auto lines = calls->copy();
      return !lines.empty() && lines.back() == "rejected /tmp/b.png";
    })) << ::testing::PrintToString(calls->copy());
    EXPECT_EQ(calls->copy(), (std::vector<std::string>{"hover in", "hover out", "files /tmp/a.md",
                                                       "rejected /tmp/b.png"}));
    ASSERT_TRUE(send_delete_window(server->display(), id));
  });
  const auto result = run_event_loop(test::probe_setup({probe}), {});
  // Joining first makes sure the driver's own checks are finished before the result is judged.
  driver.join();
  EXPECT_EQ(result, std::nullopt);
}

// An XDND drag reports its files once, when it enters; where the pointer
// goes after that the window reads from the server, so the drop target
// under it follows the drag before anything is let go.
TEST(X11Drops, TheTargetFollowsAFileDragAcrossTheWindow) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  auto calls = std::make_shared<Calls>();
  ProbeWindow probe{.key = "drag-moves", .title = "Drag moves", .size = {320, 240}};
  probe.make_frames = [calls] {
    return make_runtime_frames<DropState>("Inter", DropState{calls}, &drop_view);
  };
  std::jthread driver([&] {
    const std::string display = server->display();
    auto found = run_x11_tool(display, "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Drag moves$"});
    ASSERT_TRUE(found);
    const uint32_t id = static_cast<uint32_t>(std::stoul(*found));
    ASSERT_TRUE(eventually([&] {
      return run_x11_tool(display, "xwininfo", {"-id", std::to_string(id)})
                 .value_or("")
                 .find("IsViewable") != std::string::npos;
    }));
    const std::string geometry =
        run_x11_tool(display, "xdotool", {"getwindowgeometry", std::to_string(id)}).value_or("");
    int left = 0, top = 0;
    const auto at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &left, &top), 2);
    // The source moves the pointer as a real drag does.
    const auto move = [&](DragSource& source, int x, int y) {
      // The server's pointer is moved before the message goes out, since the window reads the
      // place from the server. The XDND message alone would leave the target where it was.
      ASSERT_TRUE(run_x11_tool(display, "xdotool",
                               {"mousemove", std::to_string(left + x), std::to_string(top + y)}));
      source.position(id, left + x, top + y);
    };

    DragSource source("file:///tmp/a.md\r\n");
    source.enter(id, "text/uri-list");
    move(source, 50, 40);
    // Comparing the whole log, not just its last line, also catches a hover reported twice.
    ASSERT_TRUE(eventually([&] {
      source.pump();
      return calls->copy() == std::vector<std::string>{"hover in"};
    })) << ::testing::PrintToString(calls->copy());
    // Below the target, still over the window: the target lets go of it.
    move(source, 50, 200);
    // The area ends at 150 and the window at 240, so y = 200 is outside the one and inside the
    // other.
    EXPECT_TRUE(eventually([&] {
      source.pump();
      return calls->copy() == std::vector<std::string>{"hover in", "hover out"};
    })) << ::testing::PrintToString(calls->copy());
    move(source, 60, 30);
    EXPECT_TRUE(eventually([&] {
      source.pump();
      return calls->copy() == std::vector<std::string>{"hover in", "hover out", "hover in"};
    })) << ::testing::PrintToString(calls->copy());
    // The drag ends without a drop, so no file handler is involved in this test.
    source.leave(id);
    ASSERT_TRUE(send_delete_window(display, id));
  });
  const auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
}

// A window hidden while files hang over it takes nothing when they are let
// go: its drop target hears no drop, then or once it shows again.
TEST(X11Drops, FilesLetGoOverAWindowHiddenMeanwhileLandNowhere) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  auto calls = std::make_shared<Calls>();
  ProbeWindow probe{.key = "hidden-drops", .title = "Hidden drops", .size = {320, 240}};
  probe.make_frames = [calls] {
    return make_runtime_frames<DropState>("Inter", DropState{calls}, &drop_view);
  };
  std::jthread driver([&] {
    const std::string display = server->display();
    auto found = run_x11_tool(display, "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Hidden drops$"});
    ASSERT_TRUE(found);
    const uint32_t id = static_cast<uint32_t>(std::stoul(*found));
    // Waits until the window's viewable state matches the argument, so the same helper serves for
    // hiding and for showing.
    const auto mapped = [&](bool viewable) {
      return eventually([&] {
        const std::string info =
            run_x11_tool(display, "xwininfo", {"-id", std::to_string(id)}).value_or("");
        return (info.find("IsViewable") != std::string::npos) == viewable;
      });
    };
    ASSERT_TRUE(mapped(true));
    const std::string geometry =
        run_x11_tool(display, "xdotool", {"getwindowgeometry", std::to_string(id)}).value_or("");
    int left = 0, top = 0;
    const auto at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &left, &top), 2);

    DragSource source("file:///tmp/a.md\r\n");
    source.enter(id, "text/uri-list");
    source.position(id, left + 50, top + 40);
    // The drag must have reached the target before the window hides; otherwise the test would only
    // cover files that never hovered.
    ASSERT_TRUE(eventually([&] {
      source.pump();
      const auto lines = calls->copy();
      return !lines.empty() && lines.front() == "hover in";
    }));
    probe.app->hide();
    // Hiding takes effect on the loop's thread, so the drop waits until the server reports the
    // window as no longer viewable.
    ASSERT_TRUE(mapped(false));
    source.drop(id);
    // There is no event to wait for when nothing should happen, so the source is kept running for
    // a fixed 1.5 seconds, long enough for a wrongly taken drop to go through its exchange with
    // the window.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
      source.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    probe.app->show();
    ASSERT_TRUE(mapped(true));
    // A drop held back while hidden could be delivered on showing, so the log is read only after a
    // further pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Hover lines are allowed, as the drag did enter. The one dragged file passes the filter, so a
    // drop that got through would show as a line starting with "files".
    for (const std::string& line : calls->copy()) EXPECT_FALSE(line.starts_with("files")) << line;
    ASSERT_TRUE(send_delete_window(display, id));
  });
  const auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace oskel
