// A real window on a private Xvfb, driven by xdotool: hover, clicks, a double
// click and a drag reach the element handlers through the window host, and
// presses on a move area ask the window manager to move and maximise.

#include <gtest/gtest.h>

#include <mutex>

#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/wm_stand_in.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using kiv::testkit::WindowManagerStandIn;
using test::eventually;
using test::ProbeWindow;

using Seen = test::LineLog;

struct ClickState {
  std::shared_ptr<Seen> seen;
  std::shared_ptr<Seen> hovers = std::make_shared<Seen>();
};

// The test's pointer positions depend on this layout: the card fills y 0 to 60, and below it, from
// y 60 to 100, lie the button at x 0 to 100, the handle at 100 to 200 and the source at 200 to
// 300.
Element click_view(Cx&, const ClickState&, WindowAppearance) {
  const auto log = [](std::string name) {
    // The name is captured by value because the handler runs long after this call has returned.
    return on_state<ClickState>(
        [name](ClickState& s, HandlerContext&, Point) { s.seen->add(name); });
  };
  const auto drag = on_state<ClickState>([](ClickState& s, HandlerContext& cx, Point p) {
    (void)cx;
    // The position is relative to the element: a pointer at window x 150 logs 50 on the handle,
    // which starts at 100.
    s.seen->add("drag " + std::to_string(static_cast<int>(p.x)));
  });
  Element source = Element().key("source").size(100, 40).background(Color{0.3f, 0.8f, 0.3f, 1});
  ElementProps props = clone_element_props(default_props());
  props.drag_out = DragOutProvider([](const StateAccess&) { return std::string("note.md"); });
  // The outcome of the drag arrives as a number in the x of the point.
  props.on_drag_end = on_state<ClickState>([](ClickState& s, HandlerContext&, Point outcome) {
    s.seen->add("drag-end " + std::to_string(static_cast<int>(outcome.x)));
  });
  source.props = make_rc<ElementProps>(std::move(props));
  const auto hover = on_state<ClickState>([](ClickState& s, HandlerContext&, Point hovered) {
    s.hovers->add(hovered.x > 0 ? "in" : "out");
  });
  Element card = Element().key("card").size(300, 60).on_hover_change(hover);
  return Element()
      .column()
      .child(std::move(card))
      .child(Element()
                 .row()
                 .child(Element()
                            .key("button")
                            .size(100, 40)
                            .background(Color{0.2f, 0.3f, 0.9f, 1})
                            .on_press(log("press"))
                            .on(&ElementProps::on_double_press, log("double")))
                 .child(Element()
                            .key("handle")
                            .size(100, 40)
                            .background(Color{0.9f, 0.3f, 0.2f, 1})
                            .on(&ElementProps::on_drag, drag))
                 .child(std::move(source)));
}

class X11Pointer : public test::X11WindowTest {
 protected:
  std::string tool(const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(m_server->display(), "xdotool", arguments);
    // A failed tool is recorded without ending the test, as an ASSERT cannot be used in a function
    // that returns a value. Callers that need the output must check for an empty string.
    EXPECT_TRUE(output) << (output ? "" : output.error().message);
    return output ? *output : "";
  }
};

TEST_F(X11Pointer, HoverClicksDoubleClickAndDragsReachTheHandlers) {
  auto seen = std::make_shared<Seen>();
  ProbeWindow probe{.key = "pointer", .title = "Pointer", .size = {320, 240}};
  auto hovers = std::make_shared<Seen>();
  probe.make_frames = [seen, hovers] {
    return make_runtime_frames<ClickState>("Inter", ClickState{seen, hovers}, &click_view);
  };
  // The driver has to start first, since run_event_loop blocks this thread until the window has
  // closed.
  std::jthread driver([&] {
    const std::string found = tool({"search", "--sync", "--onlyvisible", "--name", "^Pointer$"});
    ASSERT_FALSE(found.empty());
    // Going through a number strips the newline that ends the tool's output.
    const std::string id = std::to_string(std::stoul(found));
    // The window is mapped and drawn once its first frame is through.
    ASSERT_TRUE(eventually([&] {
      // Calls the tool directly and not through tool(), so a failed poll counts as not ready yet
      // and is tried again.
      return run_x11_tool(m_server->display(), "xwininfo", {"-id", id})
                 .value_or("")
                 .find("IsViewable") != std::string::npos;
    }));
    // Over the card and off it again: it hears both.
    tool({"mousemove", "--window", id, "50", "30"});
    // Waiting for the entry before moving on keeps the two moves from running into each other.
    EXPECT_TRUE(eventually([&] { return hovers->copy() == std::vector<std::string>{"in"}; }));
    tool({"mousemove", "--window", id, "50", "80"});
    EXPECT_TRUE(eventually([&] {
      return hovers->copy() == std::vector<std::string>{"in", "out"};
    })) << ::testing::PrintToString(hovers->copy());
    // The pointer already rests on the button after the last move. Both clicks count as presses,
    // and the second adds the double press.
    tool({"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(eventually([&] {
      return seen->copy() == std::vector<std::string>{"press", "press", "double"};
    })) << ::testing::PrintToString(seen->copy());

    tool({"mousemove", "--window", id, "150", "80"});
    tool({"mousedown", "1"});
    tool({"mousemove", "--window", id, "170", "85"});
    tool({"mouseup", "1"});
    EXPECT_TRUE(eventually([&] {
      const auto events = seen->copy();
      // Entries 0 to 2 are left from the clicks, so entry 3 is the first of the drag. It begins at
      // window x 150, logged as 50, and ends at 170, logged as 70. What lies between is not fixed.
      return events.size() >= 6 && events[3] == "drag 50" && events.back() == "drag 70";
    })) << ::testing::PrintToString(seen->copy());
    // A drag out of the window ends Cancelled: no program here takes it.
    tool({"mousemove", "--window", id, "250", "80"});
    tool({"mousedown", "1"});
    tool({"mousemove", "--window", id, "280", "120"});
    tool({"mousemove", "--window", id, "290", "130"});
    tool({"mouseup", "1"});
    EXPECT_TRUE(eventually([&] { return seen->copy().back() == "drag-end 3"; }))
        << ::testing::PrintToString(seen->copy());
    ASSERT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  const auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
}

struct MoveAreaState {};

// A title strip that moves the window, with a close button of its own.
Element move_area_view(Cx&, const MoveAreaState&, WindowAppearance) {
  // The close button covers the first 30 pixels of the strip, so a press at x 10 hits it and one
  // at x 150 hits the bare strip.
  return Element()
      .column()
      .child(Element()
                 .key("title")
                 .size(320, 30)
                 .background(Color{0.3f, 0.3f, 0.3f, 1})
                 .window_move_area()
                 .child(Element().key("close").size(30, 30).on_press(EventHandler(
                     [](const StateAccess&, HandlerContext&, Point) { return true; }))))
      .child(Element().key("body").size(320, 200));
}

TEST_F(X11Pointer, MoveAreaAsksTheWindowManagerToMoveAndMaximise) {
  // Xvfb brings no window manager of its own, so something has to be there to receive the requests
  // before the window opens.
  auto manager = WindowManagerStandIn::start(m_server->display());
  ASSERT_TRUE(manager) << manager.error().message;
  ProbeWindow probe{.key = "mover", .title = "Mover", .size = {320, 240}};
  probe.make_frames = [] {
    return make_runtime_frames<MoveAreaState>("Inter", MoveAreaState{}, &move_area_view);
  };
  const auto requests = [&] {
    auto all = manager->requests();
    // Other messages would upset the count below. The space after _NET_WM_STATE keeps out longer
    // names that begin the same way.
    std::erase_if(all, [](const std::string& r) {
      return !r.starts_with("_NET_WM_MOVERESIZE") && !r.starts_with("_NET_WM_STATE ");
    });
    return all;
  };
  std::jthread driver([&] {
    const std::string found = tool({"search", "--sync", "--onlyvisible", "--name", "^Mover$"});
    ASSERT_FALSE(found.empty());
    const std::string id = std::to_string(std::stoul(found));
    ASSERT_TRUE(eventually([&] {
      return run_x11_tool(m_server->display(), "xwininfo", {"-id", id})
                 .value_or("")
                 .find("IsViewable") != std::string::npos;
    }));
    // The close button keeps its press; the strip beside it moves the
    // window, and a second press there soon after maximises it.
    tool({"mousemove", "--window", id, "10", "10"});
    tool({"click", "1"});
    tool({"mousemove", "--window", id, "150", "12"});
    tool({"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(eventually([&] { return requests().size() >= 2; }))
        << ::testing::PrintToString(requests());
    const auto seen = requests();
    // Exactly two: a press on the close button that also started a move would show up here as an
    // extra request.
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    // In the window manager protocol the direction 8 means a move, while 0 to 7 are resizes from
    // an edge or corner.
    EXPECT_TRUE(seen[0].starts_with("_NET_WM_MOVERESIZE ") && seen[0].ends_with(" 8")) << seen[0];
    EXPECT_TRUE(seen[1].starts_with("_NET_WM_STATE 1 ")) << seen[1];  // add maximised
    ASSERT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  const auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace oskel
