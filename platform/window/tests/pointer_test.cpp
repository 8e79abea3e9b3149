#include <gmock/gmock.h>

#include <cstdlib>

#include "testkit_scoped_env/scoped_env.h"
#include "x11_script.h"
#include "x11_testkit/xvfb.h"

namespace kiv::window::testing {
namespace {

TEST_F(X11Test, PointerMotionButtonsAndWheel) {
  std::shared_ptr<Window> window;
  WindowId id = 0;
  auto buttons = [&] { return m_script.of<MouseInput>(id); };
  auto wheels = [&] { return m_script.of<MouseWheel>(id); };
  m_script.step(
      [&](EventLoop&) {
        WindowAttributes attributes;
        attributes.inner_size = PhysicalSize{300, 200};
        attributes.position = PhysicalPosition{100, 100};
        window = make_window(attributes);
        id = window->id();
      },
      [&] { return window->has_focus(); });
  m_script.step(
      [&](EventLoop&) {
        tool("xdotool", {"mousemove", "110", "130"});
      },
      [&] { return m_script.count<CursorMoved>(id) > 0; });
  m_script.step(
      [&](EventLoop&) {
        tool("xdotool", {"click", "1", "click", "3", "click", "2", "click", "8"});
      },
      [&] { return buttons().size() == 8; });
  m_script.step(
      [&](EventLoop&) {
        tool("xdotool", {"click", "4", "click", "5", "click", "6", "click", "7"});
      },
      [&] { return wheels().size() == 4; });
  m_script.step(
      [&](EventLoop&) {
        tool("xdotool", {"mousemove", "900", "700"});
      },
      [&] { return m_script.count<CursorLeft>(id) == 1; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;

  EXPECT_EQ(m_script.count<CursorEntered>(id), 1u);
  auto moved = m_script.of<CursorMoved>(id);
  ASSERT_FALSE(moved.empty());
  // Window-relative physical pixels.
  EXPECT_EQ(moved.back().x, 10);
  EXPECT_EQ(moved.back().y, 30);

  struct Press {
    MouseButton button;
    bool pressed;
  };
  const Press expected[] = {{MouseButton::left, true},   {MouseButton::left, false},
                            {MouseButton::right, true},  {MouseButton::right, false},
                            {MouseButton::middle, true}, {MouseButton::middle, false},
                            {MouseButton::back, true},   {MouseButton::back, false}};
  auto seen = buttons();
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(seen[i].button, expected[i].button) << i;
    EXPECT_EQ(seen[i].pressed, expected[i].pressed) << i;
  }

  // One event per notch, in lines: up, down, left, right.
  const std::pair<double, double> notches[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  auto seen_wheels = wheels();
  for (size_t i = 0; i < std::size(notches); ++i) {
    EXPECT_EQ(seen_wheels[i].unit, MouseWheel::Unit::lines);
    EXPECT_EQ(seen_wheels[i].dx, notches[i].first) << i;
    EXPECT_EQ(seen_wheels[i].dy, notches[i].second) << i;
  }
}

}  // namespace
}  // namespace kiv::window::testing

#include "window/pointer_query.h"

namespace kiv::window::testing {
namespace {

TEST_F(X11Test, PointerPositionComesFromTheServer) {
  tool("xdotool", {"mousemove", "321", "123"});
  EXPECT_EQ(x11_pointer_position(), (PhysicalPosition{321, 123}));
  auto query = PointerQuery::open();
  ASSERT_TRUE(query);
  tool("xdotool", {"mousemove", "5", "6"});
  EXPECT_EQ(query->root_position(), (PhysicalPosition{5, 6}));
}

// A server that goes away under an open query answers nothing, quietly, and
// the program goes on: no Xlib handler ends it.
TEST(PointerWithoutServer, AServerLostDuringAQueryAnswersNothing) {
  const testkit::ScopedEnv display("DISPLAY", std::getenv("DISPLAY"));
  std::optional<PointerQuery> query;
  {
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    query = PointerQuery::open();
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->root_position());
  }
  EXPECT_EQ(query->root_position(), std::nullopt);
  EXPECT_EQ(query->root_position(), std::nullopt);
}

TEST(PointerWithoutServer, AnswersNothing) {
  unsetenv("DISPLAY");
  EXPECT_EQ(x11_pointer_position(), std::nullopt);
  EXPECT_FALSE(PointerQuery::open());
}

}  // namespace
}  // namespace kiv::window::testing
