/*
 * Checks X11 windows against a running X server, with xprop, xwininfo and xdotool as separate
 * clients that read the server's state or change it from outside. A test queues steps on m_script,
 * an action with an optional condition to wait for, and they take effect when run() drives the
 * loop; most expectations then read variables that the steps filled in. The waits are needed
 * because X requests are asynchronous and their outcome comes back as events. The refresh rate
 * test at the end is plain arithmetic and needs no server.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "x11_script.h"
// After gtest: the X headers define bare macros such as None.
#include "../src/x11_shared.h"

namespace kiv::window::testing {
namespace {

using ::testing::HasSubstr;

// Sends WM_DELETE_WINDOW to a window the way a window manager's close button
// does, from a connection of its own.
void send_close_request(WindowId window) {
  auto libs = detail::load_x11_libraries();
  // A failed ASSERT returns from this helper alone, so the calling step carries on and its wait
  // for CloseRequested does not come true.
  ASSERT_TRUE(libs) << libs.error().message;
  const auto& x = (*libs)->x;
  Display* display = x.XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means that the payload is read as longs, which is why the atom goes into data.l. The
  // remaining longs stay zero.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x.XInternAtom(display, "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client has selected.
  x.XSendEvent(display, window, False, NoEventMask, &event);
  // Closing also flushes the output buffer, so the event is sent without a separate XFlush.
  x.XCloseDisplay(display);
}

// Leaves all but the title at its default; the tests rely on the default size, 800x600 at scale 1.
WindowAttributes titled(std::string title) {
  WindowAttributes attributes;
  attributes.title = std::move(title);
  return attributes;
}

// Takes physical values, so the numbers in a test are the pixels the server sees at any scale.
WindowAttributes placed(PhysicalSize size, PhysicalPosition position) {
  WindowAttributes attributes;
  attributes.inner_size = size;
  attributes.position = position;
  return attributes;
}

// Takes logical values, which the window multiplies by its scale factor; the scale test depends on
// that.
WindowAttributes with_min(LogicalSize size, LogicalSize min) {
  WindowAttributes attributes;
  attributes.inner_size = size;
  attributes.min_inner_size = min;
  return attributes;
}

TEST_F(X11Test, CreationAttributesBecomeWindowProperties) {
  std::shared_ptr<Window> window;
  std::string props, info;
  m_script.step(
      [&](EventLoop&) {
        WindowAttributes attributes;
        attributes.title = "Notes \u2713";
        attributes.app_id = "app.kiv.Test";
        attributes.inner_size = LogicalSize{640, 480};
        attributes.min_inner_size = LogicalSize{420, 400};
        attributes.max_inner_size = LogicalSize{1000, 900};
        attributes.level = WindowLevel::always_on_top;
        attributes.decorations = false;
        attributes.transparent = true;
        attributes.activation_token = "launch-7";
        attributes.theme = Theme::dark;
        window = make_window(attributes);
      },
      [&] { return window && window->is_visible(); });
  // A step of its own, so that the tools look at the window after it has become visible.
  m_script.step([&](EventLoop&) {
    props = tool("xprop", {"-id", hex(window->id())});
    info = tool("xwininfo", {"-id", hex(window->id())});
  });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_THAT(props, HasSubstr("WM_CLASS(STRING) = \"app.kiv.Test\", \"app.kiv.Test\""));
  EXPECT_THAT(props, HasSubstr("_NET_WM_NAME(UTF8_STRING) = \"Notes \u2713\""));
  EXPECT_THAT(props, HasSubstr("program specified minimum size: 420 by 400"));
  EXPECT_THAT(props, HasSubstr("program specified maximum size: 1000 by 900"));
  EXPECT_THAT(props, HasSubstr("_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE"));
  // The wish for no decorations travels in the Motif hints property, which window managers read.
  EXPECT_THAT(props, HasSubstr("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0"));
  EXPECT_THAT(props, HasSubstr("_NET_STARTUP_ID(UTF8_STRING) = \"launch-7\""));
  EXPECT_THAT(props, HasSubstr("_GTK_THEME_VARIANT(UTF8_STRING) = \"dark\""));
  EXPECT_THAT(props, HasSubstr("XdndAware(ATOM)"));
  EXPECT_THAT(props, HasSubstr("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW, _NET_WM_PING"));
  // A transparent window needs a visual with an alpha channel, hence 32 bits rather than the usual
  // 24.
  EXPECT_THAT(info, HasSubstr("Depth: 32"));
  EXPECT_THAT(info, HasSubstr("Width: 640"));
  EXPECT_THAT(info, HasSubstr("Height: 480"));
  EXPECT_THAT(info, HasSubstr("Map State: IsViewable"));
  EXPECT_EQ(window->theme(), Theme::dark);
}

// Two snapshots are taken: props after a series of setters on a shown window, and fixed after a
// resize of the window that the user can no longer resize.
TEST_F(X11Test, ChangesAfterCreationReachTheServer) {
  std::shared_ptr<Window> window;
  std::string props;
  m_script.step([&](EventLoop&) { window = make_window(titled("first")); });
  m_script.step([&](EventLoop&) {
    window->set_title("second");
    window->set_window_level(WindowLevel::always_on_top);
    // This minimum does not show up in props: set_resizable(false) on the next line replaces both
    // limits by the current size.
    window->set_min_inner_size(PhysicalSize{300, 200});
    window->set_resizable(false);
    window->set_decorations(false);
    props = tool("xprop", {"-id", hex(window->id())});
  });
  std::string fixed;
  m_script.step(
      [&](EventLoop&) {
        window->request_inner_size(PhysicalSize{640, 480});
      },
      [&] {
        return window->inner_size() == PhysicalSize{640, 480};
      });
  // Taken once the new size has arrived, so that the limits can be seen to have moved from 800x600
  // to 640x480 along with the window.
  m_script.step([&](EventLoop&) { fixed = tool("xprop", {"-id", hex(window->id())}); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // The application may still resize a fixed window; minimum and maximum then follow, or they
  // would contradict the new size.
  EXPECT_THAT(fixed, HasSubstr("program specified minimum size: 640 by 480"));
  EXPECT_THAT(fixed, HasSubstr("program specified maximum size: 640 by 480"));
  EXPECT_THAT(props, HasSubstr("_NET_WM_NAME(UTF8_STRING) = \"second\""));
  EXPECT_THAT(props, HasSubstr("_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE"));
  // A window that cannot be resized is held at its size.
  EXPECT_THAT(props, HasSubstr("program specified minimum size: 800 by 600"));
  EXPECT_THAT(props, HasSubstr("program specified maximum size: 800 by 600"));
}

// The scale is Xft.dpi divided by 96: 192 gives 2 at startup, and 144 gives 1.5 while the window
// is open.
TEST_F(X11Test, ScaleComesFromXftDpi) {
  tool("xprop",
       {"-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t192\n"});
  // The fixture's loop was created before the property was set, so a new one is made to start out
  // with the new value.
  m_loop.reset();
  m_loop = std::move(*EventLoop::create());
  std::shared_ptr<Window> window;
  std::string props;
  m_script.step([&](EventLoop&) {
    window = make_window(with_min(LogicalSize{400, 300}, LogicalSize{210, 200}));
  });
  std::string rescaled;
  m_script.step(
      [&](EventLoop&) {
        // Read before the property changes, so props holds the limits at scale 2 and rescaled
        // those at 1.5.
        props = tool("xprop", {"-id", hex(window->id()), "WM_NORMAL_HINTS"});
        tool("xprop", {"-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                       "Xft.dpi:\t144\n"});
      },
      [&] { return !m_script.of<ScaleFactorChanged>(window->id()).empty(); });
  m_script.step([&](EventLoop&) {
    rescaled = tool("xprop", {"-id", hex(window->id()), "WM_NORMAL_HINTS"});
  });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // Logical limits follow the new scale.
  EXPECT_THAT(rescaled, HasSubstr("program specified minimum size: 315 by 300"));
  // The window keeps its physical size, 400x300 times the first scale of 2; a scale change moves
  // the limits but does not resize it.
  EXPECT_EQ(window->inner_size(), (PhysicalSize{800, 600}));
  // At scale 2 the same logical minimum of 210x200 is 420x400.
  EXPECT_THAT(props, HasSubstr("program specified minimum size: 420 by 400"));
  EXPECT_EQ(m_script.of<ScaleFactorChanged>(window->id())[0].scale_factor, 1.5);
  EXPECT_EQ(window->scale_factor(), 1.5);
}

TEST_F(X11Test, ResizeMoveAndCloseAreReported) {
  std::shared_ptr<Window> window;
  // Kept apart from the window, because the id is still needed after the window is dropped.
  WindowId id = 0;
  // Gives an empty size until a Resized arrives, which none of the conditions below asks for, so a
  // wait cannot end early.
  auto last_size = [&] {
    auto sizes = m_script.of<Resized>(id);
    return sizes.empty() ? PhysicalSize{} : sizes.back().size;
  };
  // The fallback of -1, -1 likewise differs from the positions waited for.
  auto last_move = [&] {
    auto moves = m_script.of<Moved>(id);
    return moves.empty() ? PhysicalPosition{-1, -1} : moves.back().position;
  };
  m_script.step(
      [&](EventLoop&) {
        window = make_window(placed(PhysicalSize{300, 200}, PhysicalPosition{10, 20}));
        id = window->id();
      },
      [&] { return window->is_visible(); });
  m_script.step([&](EventLoop&) {
    // Asked of the window itself, since the first position need not have come as a Moved event.
    EXPECT_EQ(window->inner_position(), (PhysicalPosition{10, 20}));
  });
  m_script.step(
      [&](EventLoop&) {
        window->request_inner_size(PhysicalSize{500, 400});
      },
      [&] {
        return last_size() == PhysicalSize{500, 400};
      });
  m_script.step(
      [&](EventLoop&) {
        window->set_outer_position({120, 80});
      },
      [&] {
        return last_move() == PhysicalPosition{120, 80};
      });
  // Changes made by others (a window manager, the user) arrive the same way.
  m_script.step(
      [&](EventLoop&) {
        // Two separate requests from another client, so the condition waits until both the size
        // and the position have come through.
        tool("xdotool", {"windowsize", std::to_string(id), "333", "222"});
        tool("xdotool", {"windowmove", std::to_string(id), "7", "9"});
      },
      [&] {
        return last_size() == PhysicalSize{333, 222} && last_move() == PhysicalPosition{7, 9};
      });
  m_script.step([&](EventLoop&) { send_close_request(id); },
                [&] { return m_script.count<CloseRequested>(id) == 1; });
  // The step has no condition: whether the window is gone is checked on the server after the run.
  m_script.step([&](EventLoop&) { window.reset(); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // Dropping the last reference destroyed the X window.
  auto gone = testkit::run_x11_tool(m_server->display(), "xwininfo", {"-id", hex(id)});
  // The tool is run directly here because its failure is the expected outcome: xwininfo finds no
  // window with this id.
  EXPECT_FALSE(gone);
}

TEST_F(X11Test, FocusAndOcclusionFollowTheStacking) {
  std::shared_ptr<Window> below, above;
  // Looks at the latest event, so it tells the current state and not whether the window ever had
  // the focus.
  auto focused = [&](const std::shared_ptr<Window>& w) {
    auto events = m_script.of<Focused>(w->id());
    return !events.empty() && events.back().focused;
  };
  // Three answers: true, false, or none while no Occluded event has come. The wait for false
  // therefore needs a real event and is not met by silence.
  auto occluded = [&](const std::shared_ptr<Window>& w) {
    auto events = m_script.of<Occluded>(w->id());
    return std::optional<bool>(events.empty() ? std::nullopt
                                              : std::optional(events.back().occluded));
  };
  m_script.step(
      [&](EventLoop&) {
        below = make_window(placed(PhysicalSize{200, 200}, PhysicalPosition{0, 0}));
      },
      [&] { return focused(below); });
  m_script.step(
      [&](EventLoop&) {
        // 300x300 at the same corner covers the 200x200 window entirely, which makes it count as
        // occluded.
        above = make_window(placed(PhysicalSize{300, 300}, PhysicalPosition{0, 0}));
      },
      [&] { return focused(above) && occluded(below) == true; });
  // Hiding the upper window uncovers the lower one.
  m_script.step([&](EventLoop&) { above->set_visible(false); },
                [&] { return occluded(below) == false; });
  // The focus is asked for explicitly, and the wait goes by the window's own state instead of the
  // event list.
  m_script.step([&](EventLoop&) { below->focus_window(); }, [&] { return below->has_focus(); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  auto below_focus = m_script.of<Focused>(below->id());
  // The exact number also rules out repeated events for a focus that did not change.
  ASSERT_EQ(below_focus.size(), 3u);  // gained, lost to `above`, gained again
  EXPECT_FALSE(below_focus[1].focused);
}

TEST_F(X11Test, RedrawRequestsComeOncePerIteration) {
  std::shared_ptr<Window> window;
  // Waits for the redraw that comes with showing the window, so that it is not mistaken for the
  // one requested below.
  m_script.step([&](EventLoop&) { window = make_window(titled("redraw")); },
                [&] { return m_script.count<RedrawRequested>(window->id()) >= 1; });
  size_t before = 0;
  m_script.step(
      [&](EventLoop&) {
        // Counted before the requests, so a redraw they cause is seen as an increase.
        before = m_script.count<RedrawRequested>(window->id());
        window->request_redraw();
        window->request_redraw();
      },
      [&] { return m_script.count<RedrawRequested>(window->id()) > before; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // Two requests made in the same iteration are merged into one event.
  EXPECT_EQ(m_script.count<RedrawRequested>(window->id()), before + 1);
}

TEST_F(X11Test, MonitorsAndRawHandles) {
  // Monitors are known as soon as the loop exists; nothing has run yet.
  auto monitors = m_loop->monitors();
  ASSERT_FALSE(monitors.empty());
  auto primary = m_loop->primary_monitor();
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->size, (PhysicalSize{1280, 800}));
  EXPECT_EQ(primary->position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(primary->scale_factor, 1.0);
  EXPECT_FALSE(primary->name.empty());
  EXPECT_NE(primary->native_id, 0u);  // the RandR output
  EXPECT_NE(primary->crtc, 0u);       // and the CRTC that drives it

  std::shared_ptr<Window> window;
  std::string info;
  m_script.step([&](EventLoop&) { window = make_window(titled("handles")); });
  m_script.step([&](EventLoop&) { info = tool("xwininfo", {"-id", hex(window->id())}); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // The handles are read after the run and compared with what xwininfo saw on the server.
  X11Handles handles = window->x11_handles();
  EXPECT_NE(handles.xlib_display, nullptr);
  EXPECT_NE(handles.xcb_connection, nullptr);
  EXPECT_EQ(handles.window, window->id());
  char visual[32];
  // Written the way xwininfo prints it, so the search shows that the reported visual is the one
  // the window was created with.
  std::snprintf(visual, sizeof visual, "Visual: 0x%x", handles.visual_id);
  EXPECT_THAT(info, HasSubstr(visual));
  // The window lies on the single screen, so its monitor must equal the primary one in all
  // compared fields.
  EXPECT_EQ(window->current_monitor(), primary);
}

TEST_F(X11Test, ClickThroughLetsThePointerPass) {
  std::shared_ptr<Window> window;
  // Counts presses and releases alike, so one full click adds two.
  auto presses = [&] { return m_script.count<MouseInput>(window->id()); };
  m_script.step(
      [&](EventLoop&) {
        window = make_window(placed(PhysicalSize{200, 200}, PhysicalPosition{0, 0}));
      },
      [&] { return window->has_focus(); });
  m_script.step(
      [&](EventLoop&) {
        ASSERT_TRUE(window->set_cursor_hittest(false));
        // The pointer is moved to a point inside the 200x200 window, so the click would hit it if
        // it took input.
        tool("xdotool", {"mousemove", "50", "50", "click", "1"});
        // The server answers with a ConfigureNotify only after it handled
        // the click, so once the resize is seen a click would have been too.
        window->request_inner_size(PhysicalSize{201, 201});
      },
      [&] {
        return window->inner_size() == PhysicalSize{201, 201};
      });
  m_script.step(
      [&](EventLoop&) {
        // Checked in the next step, once the resize has proved that the server is past the click.
        EXPECT_EQ(presses(), 0u);
        ASSERT_TRUE(window->set_cursor_hittest(true));
        // The same kind of click now arrives, as a press and a release, which shows that the zero
        // before was due to the hit test setting.
        tool("xdotool", {"mousemove", "60", "60", "click", "1"});
      },
      [&] { return presses() == 2; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
}

TEST_F(X11Test, CursorImagesAreChecked) {
  std::shared_ptr<Window> window;
  m_script.step([&](EventLoop&) { window = make_window(titled("cursor")); });
  // The run ends with the window created; the calls below are made directly, outside any step.
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  window->set_cursor(CursorIcon::text);
  window->set_cursor_visible(false);
  window->set_cursor_visible(true);
  // Four bytes for each of the 2 * 2 pixels, with the hotspot on the last pixel.
  CustomCursor good{2, 2, 1, 1, std::vector<uint8_t>(16, 0xff)};
  EXPECT_TRUE(window->set_cursor_image(good));
  // Each case breaks one rule. The empty image has 0 * 2 * 4 = 0 bytes, so its pixels do match its
  // size and the side length is what gets refused; 15 bytes are one short of 16; a hotspot at x =
  // 2 lies just past columns 0 and 1.
  struct Case {
    CustomCursor cursor;
    const char* message;
  } cases[] = {
      {{0, 2, 0, 0, {}}, "a cursor image must be 1 to 1024 pixels on each side"},
      {{2, 2, 0, 0, std::vector<uint8_t>(15)}, "the cursor image's pixels do not match its size"},
      {{2, 2, 2, 0, std::vector<uint8_t>(16)}, "the cursor's hotspot lies outside its image"},
  };
  for (const auto& c : cases) {
    auto outcome = window->set_cursor_image(c.cursor);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, c.message);
  }
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::testing {
namespace {

// Without a window manager nobody answers the request to maximise. A shown window therefore stays
// as it is, while a hidden one keeps the wish in its own state.
TEST_F(X11Test, WindowManagerRequestsWithoutAWindowManager) {
  std::shared_ptr<Window> shown, hidden;
  m_script.step(
      [&](EventLoop&) {
        shown = make_window({});
        WindowAttributes attributes;
        attributes.visible = false;
        hidden = make_window(attributes);
      },
      [&] { return shown->has_focus(); });
  m_script.step(
      [&](EventLoop&) {
        shown->set_maximized(true);
        // A window not yet shown carries the wish for the window manager to come.
        hidden->set_maximized(true);
        // windowclose destroys the X window from outside instead of asking the application, so
        // Destroyed arrives while the Window object is still held.
        tool("xdotool", {"windowclose", std::to_string(shown->id())});
      },
      [&] { return m_script.count<Destroyed>(shown->id()) == 1; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // Can be asked even though the X window is gone, since the object outlives it.
  EXPECT_FALSE(shown->is_maximized());
  EXPECT_TRUE(hidden->is_maximized());
  EXPECT_FALSE(hidden->is_visible());
  // A move by dragging is the window manager's work, so the call reports an error when none is
  // there.
  auto drag = hidden->drag_window();
  ASSERT_FALSE(drag);
  EXPECT_EQ(drag.error().message, "no window manager runs to move the window");
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::testing {
namespace {

TEST_F(X11Test, InactiveWindowsDoNotTakeFocus) {
  std::shared_ptr<Window> window;
  std::string props;
  m_script.step(
      [&](EventLoop&) {
        WindowAttributes attributes;
        // The window is to be shown without taking the focus from others.
        attributes.active = false;
        window = make_window(attributes);
      },
      [&] { return m_script.count<RedrawRequested>(window->id()) > 0; });  // mapped and exposed
  m_script.step(
      [&](EventLoop&) {
        props = tool("xprop", {"-id", hex(window->id()), "_NET_WM_USER_TIME"});
        // Seen after the server handled everything the mapping caused.
        window->request_inner_size(PhysicalSize{321, 123});
      },
      [&] {
        return window->inner_size() == PhysicalSize{321, 123};
      });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // No Focused event of either kind may come, so a brief gain followed by a loss would fail too.
  EXPECT_EQ(m_script.count<Focused>(window->id()), 0u);
  EXPECT_FALSE(window->has_focus());
  // By the window manager conventions a user time of zero asks that the window not be focused when
  // it is mapped.
  EXPECT_THAT(props, HasSubstr("_NET_WM_USER_TIME(CARDINAL) = 0"));
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::testing {
namespace {

// Collects the startup-notification messages broadcast on the root window.
class StartupListener {
 public:
  // Has to run before the window under test is created, because the server does not repeat events
  // to clients that select them later.
  StartupListener() {
    m_libs = std::move(*detail::load_x11_libraries());
    m_display = x().XOpenDisplay(nullptr);
    // Startup messages are sent to the root window under this mask, so a client that selects
    // property changes there receives them.
    x().XSelectInput(m_display, x().XRootWindow(m_display, x().XDefaultScreen(m_display)),
                     PropertyChangeMask);
    // Nothing is read from this connection until messages() is called, so without the flush the
    // selection could stay in the buffer and the broadcast be missed.
    x().XFlush(m_display);
  }
  // The destructor body runs before the members are destroyed, so the library is still loaded for
  // this call.
  ~StartupListener() { x().XCloseDisplay(m_display); }

  // The text of the messages so far, pieces joined, up to each nul.
  std::string messages() {
    // The first piece of a message has a type of its own and the following ones share another;
    // both carry text.
    Atom begin = x().XInternAtom(m_display, "_NET_STARTUP_INFO_BEGIN", False);
    Atom more = x().XInternAtom(m_display, "_NET_STARTUP_INFO", False);
    // Takes what has already arrived and does not block, so the method can be polled from a step's
    // condition. m_text keeps the pieces between calls.
    while (x().XPending(m_display) > 0) {
      XEvent event;
      x().XNextEvent(m_display, &event);
      // The mask also brings in changes of root window properties, which are passed over here.
      if (event.type != ClientMessage) continue;
      if (event.xclient.message_type != begin && event.xclient.message_type != more) continue;
      // A piece always holds 20 bytes, and the last one is padded. The length is given because the
      // padding contains nul bytes.
      m_text.append(event.xclient.data.b, 20);
    }
    // Until the closing nul has arrived this returns the unfinished text, which differs from the
    // full message and so keeps the caller waiting.
    return m_text.substr(0, m_text.find('\0'));
  }

 private:
  // Dereferences m_libs, which is why the constructor loads the libraries before anything else.
  const detail::XlibApi& x() const { return m_libs->x; }
  std::unique_ptr<detail::X11Libraries> m_libs;
  Display* m_display = nullptr;
  std::string m_text;
};

TEST_F(X11Test, AnActivationTokenCompletesTheLaunch) {
  StartupListener listener;
  std::shared_ptr<Window> window;
  // Spaces and quotes in the token are escaped with a backslash. The text has 51 characters and a
  // closing nul, so it takes three pieces of 20 bytes and tests the joining as well.
  const std::string expected = "remove: ID=launch\\ with\\ \\\"quotes\\\"-and-a-long-tail";
  m_script.step(
      [&](EventLoop&) {
        WindowAttributes attributes;
        attributes.activation_token = "launch with \"quotes\"-and-a-long-tail";
        window = make_window(attributes);
      },
      [&] { return listener.messages() == expected; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure << ": " << listener.messages();
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::detail {
namespace {

// The rate is the pixel clock divided by the total pixels of a frame, in thousandths of a hertz:
// 148500000 / (2200 * 1125) = 60, giving 60000.
TEST(RefreshRate, ComesFromTheModeTimings) {
  // 1920x1080 at 60 Hz (CEA), 640x480 at 59.94 Hz, interlaced and doubled lines.
  EXPECT_EQ(refresh_millihertz(148500000, 2200, 1125, 0), 60000u);
  // 25175000 / (800 * 525) is about 59.9405, and the result is 59940.
  EXPECT_EQ(refresh_millihertz(25175000, 800, 525, 0), 59940u);
  // An interlaced mode shows two fields per frame: 74250000 / 2475000 = 30, doubled to 60.
  EXPECT_EQ(refresh_millihertz(74250000, 2200, 1125, XCB_RANDR_MODE_FLAG_INTERLACE), 60000u);
  // Double scan draws each line twice, which halves 59.94 to 29.97.
  EXPECT_EQ(refresh_millihertz(25175000, 800, 525, XCB_RANDR_MODE_FLAG_DOUBLE_SCAN), 29970u);
  // A clock or a total of zero gives no rate, which also keeps zero from being a divisor.
  EXPECT_EQ(refresh_millihertz(0, 800, 525, 0), std::nullopt);
  EXPECT_EQ(refresh_millihertz(25175000, 0, 525, 0), std::nullopt);
}

}  // namespace
}  // namespace kiv::window::detail
