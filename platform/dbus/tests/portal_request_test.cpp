/*
 * Tests the portal request code on live buses: first the plain name and path functions, then a
 * fixture with a private session bus and a scripted Python portal whose mode string picks its
 * behaviour, and last the real portal frontend. The order within the fixture matters. SetUp()
 * points the session address at the private bus, and both the portal and the loop are started
 * afterwards because they find the bus through the environment. Tests see whether a Request was
 * closed from the lines the scripted portal prints.
 */
#include "dbus/portal_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "base/child_process.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace kiv::dbus {
namespace {

TEST(PortalRequest, TokensAndPaths) {
  EXPECT_EQ(portal_token(7, "create"), "oskel_7_create");
  EXPECT_EQ(portal_request_path(":1.42", portal_token(7, "create")),
            "/org/freedesktop/portal/desktop/request/1_42/oskel_7_create");
  // Strips more than one leading colon and replaces each dot, not just the first.
  EXPECT_EQ(portal_request_path("::1.2.3", "t"), "/org/freedesktop/portal/desktop/request/1_2_3/t");
}

// The same message, "why", goes into each case, which shows where it is kept: for an invalid
// argument alone, for a backend failure behind the error's name, and otherwise not at all. The
// last row guards against matching by prefix.
TEST(PortalRequest, BusErrorNames) {
  struct Case {
    const char* name;
    PortalError want;
  };
  const Case cases[] = {
      {"org.freedesktop.portal.Error.Exists", {PortalFailure::exists, ""}},
      {"org.freedesktop.portal.Error.Cancelled", {PortalFailure::declined, ""}},
      {"org.freedesktop.portal.Error.NotAllowed", {PortalFailure::declined, ""}},
      {"org.freedesktop.portal.Error.InvalidArgument", {PortalFailure::invalid_argument, "why"}},
      {"org.freedesktop.DBus.Error.ServiceUnknown", {PortalFailure::unsupported, ""}},
      {"org.freedesktop.DBus.Error.UnknownMethod", {PortalFailure::unsupported, ""}},
      {"org.freedesktop.DBus.Error.UnknownInterface", {PortalFailure::unsupported, ""}},
      {"org.freedesktop.DBus.Error.Failed",
       {PortalFailure::backend, "org.freedesktop.DBus.Error.Failed: why"}},
      {"org.freedesktop.portal.Error.Existsx",
       {PortalFailure::backend, "org.freedesktop.portal.Error.Existsx: why"}},
  };
  for (const Case& c : cases) EXPECT_EQ(portal_error_from_bus(c.name, "why"), c.want) << c.name;
}

// A private bus for the test, with the stand-in portal on it when asked.
class PortalBus : public testing::Test {
 protected:
  // Has to run before a loop is opened or a portal is spawned, as both inherit the address set
  // here.
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  }
  void start_portal(const std::string& mode) {
    auto child = ChildProcess::spawn(
        {"/usr/bin/python3", {std::string(KIV_TEST_DATA) + "/fake_portal.py", mode}});
    ASSERT_TRUE(child) << child.error().message;
    portal.emplace(std::move(*child));
    // Waiting for this line keeps a test from calling the portal before it is up.
    ASSERT_EQ(line(), "ready");
  }
  // The portal's next line of output.
  std::string line() {
    // Reads one byte at a time so that nothing after the newline is consumed. It blocks while the
    // portal is alive and silent, and returns what it has, possibly nothing, once the pipe is
    // closed.
    std::string text;
    char c;
    while (read(portal->stdout_pipe().get(), &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  // The defaults match the common case: the limit counts from the call, and failed requests are
  // closed. A handle other than the expected one is followed.
  PortalResult<PortalResponse> create_session(
      BusLoop& loop, std::chrono::milliseconds limit = kPortalRequestLimit,
      PortalWaitFrom wait_from = PortalWaitFrom::call,
      PortalFailedRequest failed = PortalFailedRequest::close) {
    auto proxy = sdbus::createProxy(loop.connection(), kPortalBusName, kPortalObjectPath);
    proxy->finishRegistration();
    const std::string token = portal_token(7, "create");
    return portal_request(
        loop, *proxy, "org.freedesktop.portal.GlobalShortcuts", "CreateSession",
        [&](sdbus::MethodCall& call) {
          // The portal must receive the same token that portal_request() uses to work out the
          // path, or the two would disagree about where the answer appears.
          call << std::map<std::string, sdbus::Variant>{{"handle_token", sdbus::Variant(token)}};
        },
        token, limit, PortalHandleMismatch::follow, wait_from, failed);
  }
  std::unique_ptr<BusLoop> open() {
    auto loop = BusLoop::open_session();
    EXPECT_TRUE(loop) << loop.error().message;
    return std::move(*loop);
  }
  std::string expected_path(BusLoop& loop) {
    return portal_request_path(loop.unique_name(), "oskel_7_create");
  }

  // Declared first and so destroyed last, after the portal and the environment override that
  // depend on it.
  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<testkit::ScopedEnv> address;
  std::optional<ChildProcess> portal;
};

TEST_F(PortalBus, AnswersComeFromTheExpectedRequest) {
  // Both modes must lead to the same result.
  for (const char* mode : {"respond:0", "early:0"}) {
    start_portal(mode);
    auto loop = open();
    auto response = create_session(*loop);
    ASSERT_TRUE(response) << mode << ": " << response.error().text;
    EXPECT_EQ(response->code, 0u);
    // The echoed token shows that the arguments written by the callback reached the portal.
    EXPECT_EQ(response->results.at("echo").get<std::string>(), "oskel_7_create");
    portal->kill_and_wait();
  }
}

TEST_F(PortalBus, RefusalsCloseTheRequest) {
  for (const char* mode : {"respond:1", "respond:2"}) {
    start_portal(mode);
    auto loop = open();
    auto response = create_session(*loop);
    ASSERT_TRUE(response) << response.error().text;
    // Index 8 is the character right after "respond:", which is the code the portal was told to
    // send.
    EXPECT_EQ(response->code, mode[8] == '1' ? 1u : 2u);
    // Although the refusal came back as a value, the Request was closed, and at the path worked
    // out beforehand.
    EXPECT_EQ(line(), "closed " + expected_path(*loop));
    portal->kill_and_wait();
  }
}

TEST_F(PortalBus, AnAnswerOnAnotherHandleIsHeardThere) {
  // An older portal returns a request path of its own making.
  const std::string moved = std::string(kPortalObjectPath) + "/request/elsewhere/oskel_7_create";
  for (unsigned code : {0u, 1u}) {
    start_portal("moved:" + std::to_string(code));
    auto loop = open();
    auto response = create_session(*loop);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->code, code);
    EXPECT_EQ(response->results.at("echo").get<std::string>(), "oskel_7_create");
    // A successful request is not closed. Calling line() for code 0 would wait for output that
    // does not come.
    if (code != 0) {
      EXPECT_EQ(line(), "closed " + moved);
    }
    portal->kill_and_wait();
  }
}

// A caller that holds portals to the expected path refuses another one, and
// closes the Request it expected.
TEST_F(PortalBus, AnotherHandleCanBeRefused) {
  start_portal("moved:0");
  auto loop = open();
  auto proxy = sdbus::createProxy(loop->connection(), kPortalBusName, kPortalObjectPath);
  proxy->finishRegistration();
  const std::string token = portal_token(7, "create");
  auto response = portal_request(
      *loop, *proxy, "org.freedesktop.portal.GlobalShortcuts", "CreateSession",
      [&](sdbus::MethodCall& call) {
        call << std::map<std::string, sdbus::Variant>{{"handle_token", sdbus::Variant(token)}};
      },
      token, kPortalRequestLimit, PortalHandleMismatch::refuse);
  // The portal's own answer would have been a success, so the error can only come from the path
  // check.
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(),
            (PortalError{PortalFailure::backend, "portal returned an unexpected request path"}));
  EXPECT_EQ(line(), "closed " + expected_path(*loop));
}

TEST_F(PortalBus, OnlyThePortalCanAnswer) {
  // Another peer sends a success on the request path first; it is not heard.
  start_portal("spoof");
  auto loop = open();
  auto response = create_session(*loop);
  ASSERT_TRUE(response) << response.error().text;
  // The impostor sends a success, so code 1 proves that the portal's own answer was the one taken.
  EXPECT_EQ(response->code, 1u);
}

TEST_F(PortalBus, FailuresAfterTheCallClose) {
  auto loop = open();
  start_portal("silent");
  // The short limit makes the test wait 300 ms instead of the default time.
  auto silent = create_session(*loop, std::chrono::milliseconds(300));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), (PortalError{PortalFailure::backend, "portal request timed out"}));
  // The call itself succeeded here and only the answer was missing, so the Request has to be
  // withdrawn.
  EXPECT_EQ(line(), "closed " + expected_path(*loop));
  portal->kill_and_wait();

  start_portal("error:org.freedesktop.portal.Error.NotAllowed");
  auto refused = create_session(*loop);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PortalFailure::declined);
}

// A limit counted from the reply gives the user the whole of it, however
// long the portal took to return its Request; one counted from the call
// does not.
TEST_F(PortalBus, TheWaitCanStartOnceTheCallReturned) {
  auto loop = open();
  start_portal("slow:250:0");
  // Both halves use the same mode and the same 400 ms limit, so the starting point of the wait is
  // all that differs between success and timeout.
  auto from_reply = create_session(*loop, std::chrono::milliseconds(400), PortalWaitFrom::reply);
  ASSERT_TRUE(from_reply) << from_reply.error().text;
  EXPECT_EQ(from_reply->results.at("echo").get<std::string>(), "oskel_7_create");
  portal->kill_and_wait();

  start_portal("slow:250:0");
  auto from_call = create_session(*loop, std::chrono::milliseconds(400));
  ASSERT_FALSE(from_call);
  EXPECT_EQ(from_call.error().text, "portal request timed out");
  portal->kill_and_wait();
}

// A caller may leave the Request to the portal: neither a refusal nor a
// wait that ran out closes it.
TEST_F(PortalBus, AFailedRequestCanBeLeftOpen) {
  auto loop = open();
  for (const char* mode : {"respond:2", "silent"}) {
    start_portal(mode);
    auto response = create_session(*loop, std::chrono::milliseconds(300), PortalWaitFrom::reply,
                                   PortalFailedRequest::leave);
    // A refusal is still an answer and gives a value; silence gives an error. Neither may lead to
    // a Close.
    EXPECT_EQ(response.has_value(), std::string(mode) != "silent") << mode;
    // The portal is ended before its output is read. A Close already reported would still be in
    // the pipe, and without one line() meets the end of the output instead of blocking.
    portal->kill_and_wait();
    EXPECT_EQ(line(), "") << mode;  // no Close was seen before the portal ended
  }
}

// A bus error keeps its own name and message beside the failure kind.
TEST_F(PortalBus, ABusErrorKeepsItsOwnText) {
  auto loop = open();
  start_portal("error:org.freedesktop.portal.Error.NotAllowed");
  auto refused = create_session(*loop);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PortalFailure::declined);
  // The declined kind drops its text, so this field is the one place where the bus's message
  // survives.
  EXPECT_EQ(refused.error().bus_error, "org.freedesktop.portal.Error.NotAllowed: refused here");
}

// The bus goes away while the answer is awaited: the request ends at once.
TEST_F(PortalBus, ALostBusEndsTheWait) {
  // A separate daemon is used so that the test can kill it and leave the fixture's bus running.
  // Its first output line is the address to connect to.
  auto daemon =
      ChildProcess::spawn({"dbus-daemon", {"--session", "--nofork", "--print-address=1"}});
  ASSERT_TRUE(daemon) << daemon.error().message;
  std::string bus_address;
  char c;
  while (read(daemon->stdout_pipe().get(), &c, 1) == 1 && c != '\n') bus_address += c;
  // Overrides the fixture's address until the test ends, so the portal and the loop started below
  // both join this daemon.
  testkit::ScopedEnv own_bus("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str());
  start_portal("silent");
  auto loop = open();
  // The delay lets the request get as far as waiting for its answer before the bus disappears.
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    daemon->kill_and_wait();
  });
  const auto asked = std::chrono::steady_clock::now();
  auto lost = create_session(*loop, std::chrono::seconds(20));
  // Joined before the first assertion: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable would terminate the process.
  ender.join();
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), (PortalError{PortalFailure::backend, "portal disconnected"}));
  // The request may take 20 seconds, so ending within 10 shows that the lost connection ended the
  // wait and not the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  portal->kill_and_wait();
}

// With no portal started, nobody owns the name on the private bus, and the resulting bus error is
// mapped to unsupported.
TEST_F(PortalBus, NoPortalIsUnsupported) {
  auto loop = open();
  auto none = create_session(*loop);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PortalFailure::unsupported);
}

TEST_F(PortalBus, WakeEndsAWaitEarly) {
  auto loop = open();
  std::atomic<bool> flag{false};
  // Declared after the loop and the flag, so it is joined before either of them is destroyed.
  std::jthread waker([&] {
    flag = true;
    loop->wake();
  });
  // True means the condition was met. The result is the same if the flag was set before the wait
  // began; a lost wake would leave the test hanging for up to an hour.
  EXPECT_TRUE(loop->run_until([&] { return flag.load(); },
                              std::chrono::steady_clock::now() + std::chrono::hours(1)));
}

// The real xdg-desktop-portal frontend makes the Request objects; its
// backend answers with the code asked for.
TEST(PortalFrontend, SessionsThroughTheRealPortal) {
  for (unsigned code : {0u, 1u}) {
    testkit::DesktopPortal portal({.scheme = 0, .response = code});
    ASSERT_EQ(portal.error(), "");
    auto loop = BusLoop::open_session();
    ASSERT_TRUE(loop) << loop.error().message;
    auto proxy = sdbus::createProxy((*loop)->connection(), kPortalBusName, kPortalObjectPath);
    proxy->finishRegistration();
    const std::string token = portal_token(7, "create");
    auto response = portal_request(
        **loop, *proxy, "org.freedesktop.portal.GlobalShortcuts", "CreateSession",
        [&](sdbus::MethodCall& call) {
          // The session gets a token of its own, because the portal names the session object
          // separately from the Request.
          call << std::map<std::string, sdbus::Variant>{
              {"handle_token", sdbus::Variant(token)},
              {"session_handle_token", sdbus::Variant(portal_token(7, "session"))}};
        },
        token);
    // A value is expected for both codes, since a refusal is reported through the code.
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->code, code);
    // Only a successful answer is checked for a session handle; its last path element must be the
    // session token sent above.
    if (code == 0) {
      const auto handle = response->results.at("session_handle").get<std::string>();
      EXPECT_TRUE(handle.starts_with("/org/freedesktop/portal/desktop/session/")) << handle;
      EXPECT_TRUE(handle.ends_with("/oskel_7_session")) << handle;
    }
  }
}

}  // namespace
}  // namespace kiv::dbus
