/*
 * Checks how the event loop starts, waits, wakes and ends. PhaseLog records what the loop calls,
 * and its on_wait hook lets a test steer the loop from inside, by choosing how to wait or by
 * asking it to exit. The other tests cover what happens when there is no display, when the server
 * goes away during a run, and when the thread that started a private server ends.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/unique_fd.h"
#include "testkit_scoped_env/scoped_env.h"
#include "x11_script.h"

namespace kiv::window::testing {
namespace {

using namespace std::chrono_literals;

// Records the loop's phases and user events in the order they arrive.
class PhaseLog : public LoopHandler {
 public:
  std::vector<std::string> phases;
  std::vector<int> values;
  // One entry per iteration, so its size also tells a hook which round it is in.
  std::vector<StartCause> causes;
  // Called after "wait" has been logged, so a hook finds its own round's entry at the end of
  // phases.
  std::function<void(EventLoop&)> on_wait;

  void new_iteration(EventLoop&, StartCause cause) override {
    causes.push_back(cause);
    phases.push_back("new");
  }
  void resumed(EventLoop&) override { phases.push_back("resumed"); }
  void user_event(EventLoop&, UserEvent& event) override {
    phases.push_back("user");
    // as<int>() gives null for a value of another type, so such an event is logged in phases and
    // leaves values alone.
    if (int* value = event.as<int>()) values.push_back(*value);
  }
  void about_to_wait(EventLoop& loop) override {
    phases.push_back("wait");
    if (on_wait) on_wait(loop);
  }
  void loop_exiting(EventLoop&) override { phases.push_back("exiting"); }
};

TEST_F(X11Test, WakesFromOtherThreadsInOrderAndRefusesSendsAfterTheEnd) {
  PhaseLog log;
  EventProxy proxy = m_loop->proxy();
  std::jthread sender;
  log.on_wait = [&](EventLoop& loop) {
    // True only in the first round, before the thread exists, so the sender is started once.
    if (!sender.joinable()) {
      // The loop waits without a deadline; only the proxy can wake it.
      loop.set_control_flow(ControlFlow::wait());
      sender = std::jthread([proxy] {
        // Gives the loop time to fall asleep, so that the first send has to wake it.
        std::this_thread::sleep_for(50ms);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(proxy.send_value(i));
        EXPECT_TRUE(proxy.send_value(std::string("not an int")));
      });
    }
    // Ends only after the fourth event, the string, has arrived: ending at the
    // third would race the sender's last send.
    if (std::ranges::count(log.phases, "user") == 4 &&
        log.phases[log.phases.size() - 2] == "user") {
      // The last entry is this round's own "wait"; the one before it being "user" shows that an
      // event came in this very round. Several events may share a round, so the total is counted
      // and not the rounds.
      loop.exit();
    }
  };
  ASSERT_TRUE(m_loop->run(log));
  sender.join();
  // The string was delivered as a user event but is no int, so it does not appear here.
  EXPECT_EQ(log.values, (std::vector<int>{1, 2, 3}));
  ASSERT_GE(log.phases.size(), 3u);
  EXPECT_EQ(log.phases[0], "new");
  EXPECT_EQ(log.phases[1], "resumed");
  EXPECT_EQ(log.phases.back(), "exiting");
  EXPECT_EQ(log.causes.front(), StartCause::init);
  EXPECT_EQ(log.causes.back(), StartCause::wait_cancelled);
  // The proxy outlives the run, and the loop object still exists; it is the end of the run that
  // makes the send fail.
  EXPECT_FALSE(proxy.send_value(4));
}

TEST_F(X11Test, WaitUntilResumesAtTheInstant) {
  PhaseLog log;
  std::chrono::steady_clock::time_point asked;
  log.on_wait = [&](EventLoop& loop) {
    if (log.causes.size() == 1) {
      asked = std::chrono::steady_clock::now() + 120ms;
      // Nothing else is due to wake the loop, so the second round must come from the deadline.
      // Exactly two causes means that it did not wake early in between.
      loop.set_control_flow(ControlFlow::wait_until(asked));
      return;
    }
    loop.exit();
  };
  ASSERT_TRUE(m_loop->run(log));
  ASSERT_EQ(log.causes.size(), 2u);
  EXPECT_EQ(log.causes[1], StartCause::resume_time_reached);
  EXPECT_GE(std::chrono::steady_clock::now(), asked);
}

TEST_F(X11Test, PollDoesNotWait) {
  PhaseLog log;
  log.on_wait = [&](EventLoop& loop) {
    loop.set_control_flow(ControlFlow::poll());
    // Rounds one to three start with init, poll and poll. If the loop slept in between, nothing
    // would wake it and the test would hang.
    if (log.causes.size() == 3) loop.exit();
  };
  ASSERT_TRUE(m_loop->run(log));
  EXPECT_EQ(log.causes,
            (std::vector<StartCause>{StartCause::init, StartCause::poll, StartCause::poll}));
}

TEST_F(X11Test, OnlyOneLoopAtATime) {
  auto second = EventLoop::create();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "an event loop already exists in this process");
  // The limit is on loops that exist at the same time: once the first is gone, another can be
  // made.
  m_loop.reset();
  auto again = EventLoop::create();
  EXPECT_TRUE(again) << again.error().message;
}

TEST(EventLoopWithoutDisplay, NamesWhatIsMissing) {
  // With both variables unset, the error is about X11, the one tried when no Wayland display is
  // named.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  auto loop = EventLoop::create();
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().message, "no X11 display: the environment variable DISPLAY is not set");

  setenv("DISPLAY", ":9999", 1);
  loop = EventLoop::create();
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().message, "could not open the X11 display \":9999\"");

  // Leaves Wayland as the only display named, so the error has to come from there.
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "wayland-9", 1);
  loop = EventLoop::create();
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().message.find("could not connect to the Wayland display \"wayland-9\""),
            std::string::npos);
  // Tests that run later in this process would otherwise be sent to a Wayland display that is not
  // there.
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::testing {
namespace {

TEST_F(X11Test, ALostServerEndsTheLoopWithAnError) {
  std::shared_ptr<Window> window;
  m_script.step([&](EventLoop&) { window = make_window({}); },
                [&] { return window->is_visible(); });
  // The condition never holds, so the script cannot finish by itself and only the lost server can
  // end the run.
  m_script.step([&](EventLoop&) { m_server.reset(); }, [] { return false; });
  auto outcome = m_loop->run(m_script);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "the connection to the X server was lost");
  // The loss is remembered: later calls on the same loop fail with the same message.
  auto another = m_loop->create_window({});
  ASSERT_FALSE(another);
  EXPECT_EQ(another.error().message, "the connection to the X server was lost");
  // The window can still be used and dropped without a server.
  window->set_title("gone");
  window.reset();
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::testing {
namespace {

// A connection to the server's own socket, without the X handshake: enough to
// see the server go.
UniqueFd connect_to_display(const std::string& display) {
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Drops the colon, so ":99" becomes /tmp/.X11-unix/X99.
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  // The address was zeroed and the last byte is left out of the copy, so the path stays
  // terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return {};
  return socket;
}

// A test killed where no destructor runs must not leave its X server, and
// the programs on it, running: the server ends with the thread that started
// it.
TEST(PrivateXServer, EndsWithTheThreadThatStartedIt) {
  // Sets DISPLAY to the value it already has, so that it is put back at the end whatever starting
  // a server does to it.
  testkit::ScopedEnv display("DISPLAY", std::getenv("DISPLAY"));
  std::optional<testkit::XvfbServer> server;
  UniqueFd client;
  std::thread([&] {
    auto started = testkit::XvfbServer::start("640x480x24");
    if (!started) return;
    client = connect_to_display(started->display());
    // Moved out of the thread so that the server object lives on. Otherwise its destructor could
    // stop the server, and the test would prove nothing about the thread's end.
    server.emplace(std::move(*started));
  }).join();
  ASSERT_TRUE(server);
  ASSERT_TRUE(client);
  pollfd watch{client.get(), POLLIN, 0};
  // A closed connection also counts as readable, so poll returns as soon as the server is gone, or
  // 0 after ten seconds if it is not.
  ASSERT_EQ(::poll(&watch, 1, 10'000), 1) << "the server outlived the thread that started it";
  char byte = 0;
  // Zero bytes means end of file: the other side closed the connection and sent nothing.
  EXPECT_EQ(::read(client.get(), &byte, 1), 0);
}

}  // namespace
}  // namespace kiv::window::testing
