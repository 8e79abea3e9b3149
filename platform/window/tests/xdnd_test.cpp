/*
 * Checks how a window turns an XDND drag into file events and replies, with a scripted source
 * playing the other program. The helpers only queue steps; nothing happens until m_script.run
 * drives the loop, and the expectations after it read the recorded events and the source's last
 * replies. The step that shows the window must be queued first, since it sets the id the later
 * steps send to.
 */
#include <gmock/gmock.h>

#include <functional>

#include "x11_script.h"
#include "x11_testkit/drag_source.h"

namespace kiv::window::testing {
namespace {

using kiv::testkit::DragSource;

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
    // `done` is copied because the caller's function object may be gone when the step runs;
    // `source` is held by reference and must outlive the run.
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
  // Four lines but two files: the comment and the http address yield no path, %20 becomes a space
  // and the localhost host is dropped.
  DragSource source(
      "# a "
      "comment\r\nfile:///tmp/a%20b.txt\r\nhttp://example.org/x\r\nfile://localhost/tmp/c.txt\r\n");
  show_placed_window();
  // `source.status` only tests that a reply came; its value is checked below. Waiting for two
  // hovers is what makes indexing `hovered` valid later.
  enter_window(source, "text/uri-list", 70, 90,
               [&] { return m_script.count<FileHovered>(m_id) == 2 && source.status; });
  drop_on_window(source);
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;

  EXPECT_EQ(source.status, true);
  EXPECT_EQ(source.finished, true);
  auto hovered = m_script.of<FileHovered>(m_id);
  EXPECT_EQ(hovered[0].path, "/tmp/a b.txt");
  EXPECT_EQ(hovered[1].path, "/tmp/c.txt");
  // Positions are relative to the window at (50, 60): 70 - 50 = 20 and 90 - 60 = 30.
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
  // No hover event is expected here, so the reply itself has to end the step.
  enter_window(source, "text/plain", 60, 70, [&] { return source.status.has_value(); });
  drop_on_window(source);
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  // An empty optional does not equal false, so this also proves that a reply came.
  EXPECT_EQ(source.status, false);
  EXPECT_EQ(source.finished, false);
  EXPECT_EQ(m_script.count<FileHovered>(m_id), 0u);
  EXPECT_EQ(m_script.count<FileDropped>(m_id), 0u);
}

}  // namespace
}  // namespace kiv::window::testing
