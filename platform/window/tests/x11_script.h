#pragma once
// Runs an event loop through a list of steps for tests: each step acts on the
// loop, then the loop runs until the step's condition holds (or a time limit
// passes), recording every window event on the way.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/event_loop.h"
#include "x11_testkit/xvfb.h"

namespace kiv::window::testing {

struct Recorded {
  WindowId window = 0;
  WindowEventData data;
};

class Script : public LoopHandler {
 public:
  using Action = std::function<void(EventLoop&)>;
  using Check = std::function<bool()>;

  void step(
      Action action, Check until = [] { return true; }) {
    m_steps.push_back({std::move(action), std::move(until)});
  }
  // Runs every step; false (with `failure` set) when a step timed out.
  bool run(EventLoop& loop, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    m_limit = limit;
    auto outcome = loop.run(*this);
    if (!outcome) failure = outcome.error().message;
    return !failure;
  }

  template <class T>
  std::vector<T> of(WindowId window) const {
    std::vector<T> found;
    for (const auto& event : events)
      if (event.window == window)
        if (auto* value = std::get_if<T>(&event.data)) found.push_back(*value);
    return found;
  }
  template <class T>
  size_t count(WindowId window) const {
    return of<T>(window).size();
  }
  void clear() { events.clear(); }

  std::vector<Recorded> events;
  std::vector<StartCause> causes;
  std::optional<std::string> failure;
  int resumed_count = 0;

 protected:
  void new_iteration(EventLoop&, StartCause cause) override { causes.push_back(cause); }
  void resumed(EventLoop&) override { ++resumed_count; }
  void window_event(EventLoop&, WindowId window, WindowEventData& data) override {
    events.push_back({window, data});
  }
  void about_to_wait(EventLoop& loop) override {
    using Clock = std::chrono::steady_clock;
    while (m_next < m_steps.size()) {
      auto& step = m_steps[m_next];
      if (!m_started) {
        m_started = true;
        m_deadline = Clock::now() + m_limit;
        step.action(loop);
      }
      if (step.until()) {
        ++m_next;
        m_started = false;
        continue;
      }
      if (Clock::now() > m_deadline) {
        failure = "step " + std::to_string(m_next) + " timed out";
        loop.exit();
        return;
      }
      // Conditions may also depend on things outside the loop (files,
      // other processes), so look again soon even without events.
      loop.set_control_flow(ControlFlow::wait_until(Clock::now() + std::chrono::milliseconds(20)));
      return;
    }
    loop.exit();
  }

 private:
  struct Step {
    Action action;
    Check until;
  };
  std::vector<Step> m_steps;
  size_t m_next = 0;
  bool m_started = false;
  std::chrono::milliseconds m_limit{10000};
  std::chrono::steady_clock::time_point m_deadline;
};

// A private X server and an event loop on it.
class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A Wayland display in the environment would take precedence.
    unsetenv("WAYLAND_DISPLAY");
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    auto loop = EventLoop::create();
    ASSERT_TRUE(loop) << loop.error().message;
    m_loop = std::move(*loop);
  }
  void TearDown() override { m_loop.reset(); }

  // Runs a tool against the test's display and fails the test when it fails.
  std::string tool(const std::string& program, const std::vector<std::string>& arguments) {
    auto output = testkit::run_x11_tool(m_server->display(), program, arguments);
    EXPECT_TRUE(output) << output.error().message;
    return output ? *output : std::string();
  }
  std::shared_ptr<Window> make_window(WindowAttributes attributes) {
    auto window = m_loop->create_window(attributes);
    EXPECT_TRUE(window) << window.error().message;
    return window ? *window : nullptr;
  }
  static std::string hex(WindowId id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
  }

  std::optional<testkit::XvfbServer> m_server;
  std::unique_ptr<EventLoop> m_loop;
  Script m_script;
};

}  // namespace kiv::window::testing
