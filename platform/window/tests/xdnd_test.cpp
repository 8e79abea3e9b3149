#include <gmock/gmock.h>

#include <functional>

#include "x11_script.h"
// After gtest: the X headers define bare macros such as None.
#include "x11_peer.h"

namespace kiv::window::testing {
namespace {

// The source side of an XDND drag, on a connection of its own, driven by the
// test one message at a time.
class DragSource : public X11Peer {
 public:
  explicit DragSource(std::string uri_list) : m_uri_list(std::move(uri_list)) {}

  void enter(WindowId target, const char* type) {
    x().XSetSelectionOwner(m_display, atom("XdndSelection"), m_window, CurrentTime);
    send(target, "XdndEnter",
         {static_cast<long>(m_window), 5L << 24, static_cast<long>(atom(type)), 0, 0});
  }
  void position(WindowId target, int root_x, int root_y) {
    send(target, "XdndPosition",
         {static_cast<long>(m_window), 0, (root_x << 16) | root_y, CurrentTime,
          static_cast<long>(atom("XdndActionCopy"))});
  }
  void drop(WindowId target) {
    send(target, "XdndDrop", {static_cast<long>(m_window), 0, CurrentTime, 0, 0});
  }
  void leave(WindowId target) {
    send(target, "XdndLeave", {static_cast<long>(m_window), 0, 0, 0, 0});
  }

  // Answers the target's requests and notes its replies.
  void pump() {
    while (x().XPending(m_display) > 0) {
      XEvent event;
      x().XNextEvent(m_display, &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
      if (event.type != ClientMessage) continue;
      if (event.xclient.message_type == atom("XdndStatus")) status = event.xclient.data.l[1] & 1;
      if (event.xclient.message_type == atom("XdndFinished"))
        finished = event.xclient.data.l[1] & 1;
    }
  }

  std::optional<bool> status;
  std::optional<bool> finished;

 private:
  void send(WindowId target, const char* type, std::array<long, 5> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    x().XSendEvent(m_display, target, False, NoEventMask, &event);
    x().XFlush(m_display);
  }
  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == atom("text/uri-list")) {
      x().XChangeProperty(m_display, request.requestor, request.property, request.target, 8,
                          PropModeReplace,
                          reinterpret_cast<const unsigned char*>(m_uri_list.data()),
                          static_cast<int>(m_uri_list.size()));
      reply.xselection.property = request.property;
    }
    x().XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    x().XFlush(m_display);
  }

  std::string m_uri_list;
};

struct XdndTest : X11Test {
  // A step that shows a 300×200 window with its top-left corner at (50, 60).
  void show_placed_window() {
    m_script.step(
        [this](EventLoop&) {
          WindowAttributes attributes;
          attributes.inner_size = PhysicalSize{300, 200};
          attributes.position = PhysicalPosition{50, 60};
          m_window = make_window(attributes);
          m_id = m_window->id();
        },
        [this] { return m_window->is_visible(); });
  }
  // A step in which the source enters the window offering `type` and moves
  // to (x, y) on the screen, answering the window until `done`.
  void enter_window(DragSource& source, const char* type, int x, int y,
                    const std::function<bool()>& done) {
    m_script.step(
        [this, &source, type, x, y](EventLoop&) {
          source.enter(m_id, type);
          source.position(m_id, x, y);
        },
        [&source, done] {
          source.pump();
          return done();
        });
  }

  // A step in which the source drops on the window, until the window says
  // whether it took the drop.
  void drop_on_window(DragSource& source) {
    m_script.step([this, &source](EventLoop&) { source.drop(m_id); },
                  [&source] {
                    source.pump();
                    return source.finished.has_value();
                  });
  }

  std::shared_ptr<Window> m_window;
  WindowId m_id = 0;
};

TEST_F(XdndTest, FilesHoverThenDropWithTheirPosition) {
  DragSource source(
      "# a "
      "comment\r\nfile:///tmp/a%20b.txt\r\nhttp://example.org/x\r\nfile://localhost/tmp/c.txt\r\n");
  show_placed_window();
  enter_window(source, "text/uri-list", 70, 90,
               [&] { return m_script.count<FileHovered>(m_id) == 2 && source.status; });
  drop_on_window(source);
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;

  EXPECT_EQ(source.status, true);
  EXPECT_EQ(source.finished, true);
  auto hovered = m_script.of<FileHovered>(m_id);
  EXPECT_EQ(hovered[0].path, "/tmp/a b.txt");
  EXPECT_EQ(hovered[1].path, "/tmp/c.txt");
  EXPECT_EQ(hovered[0].x, 20);
  EXPECT_EQ(hovered[0].y, 30);
  auto dropped = m_script.of<FileDropped>(m_id);
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0].path, "/tmp/a b.txt");
  EXPECT_EQ(dropped[1].path, "/tmp/c.txt");
  EXPECT_EQ(m_script.count<FileHoverCancelled>(m_id), 0u);
}

TEST_F(XdndTest, LeavingCancelsTheHover) {
  DragSource source("file:///tmp/x\r\n");
  show_placed_window();
  enter_window(source, "text/uri-list", 60, 70,
               [&] { return m_script.count<FileHovered>(m_id) == 1; });
  m_script.step([&](EventLoop&) { source.leave(m_id); },
                [&] { return m_script.count<FileHoverCancelled>(m_id) == 1; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_EQ(m_script.count<FileDropped>(m_id), 0u);
}

TEST_F(XdndTest, DragsWithoutFilesAreRefused) {
  DragSource source("");
  show_placed_window();
  enter_window(source, "text/plain", 60, 70, [&] { return source.status.has_value(); });
  drop_on_window(source);
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_EQ(source.status, false);
  EXPECT_EQ(source.finished, false);
  EXPECT_EQ(m_script.count<FileHovered>(m_id), 0u);
  EXPECT_EQ(m_script.count<FileDropped>(m_id), 0u);
}

}  // namespace
}  // namespace kiv::window::testing
