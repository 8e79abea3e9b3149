/*
 * Sends notices through show_notification and reads back what a mock notification daemon received.
 * The fixture starts a private bus, makes it the session bus, starts the mock and waits for its
 * name before the test body runs. The test then polls the mock's call log, because the notices
 * arrive from other threads in no fixed order.
 */
#include "kiv-shell/notification.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <thread>

#include "base/child_process.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace kiv::shell {
namespace {

using Call = sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>;

// dbusmock's notification daemon on a private bus; its GetCalls shows what
// reached it.
class NotificationServer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    // Must come before the mock, gdbus and the connection below, which all find the bus through
    // this variable.
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    auto child = ChildProcess::spawn({"/usr/bin/python3",
                                      {"-m", "dbusmock", "--template", "notification_daemon"},
                                      StdioMode::null,
                                      StdioMode::null,
                                      StdioMode::null});
    ASSERT_TRUE(child) << child.error().message;
    server.emplace(std::move(*child));
    // Starting the mock doesn't mean it owns its name yet. gdbus returns once it does, or fails
    // after 30 seconds.
    auto wait = ChildProcess::spawn(
        {"gdbus",
         {"wait", "--session", "--timeout", "30", "org.freedesktop.Notifications"},
         StdioMode::null,
         StdioMode::null,
         StdioMode::null});
    ASSERT_TRUE(wait && wait->wait().success());
    host = sdbus::createSessionBusConnection();
  }
  void TearDown() override {
    // Empty when SetUp stopped early; TearDown runs even then.
    if (server) server->kill_and_wait();
  }
  std::vector<std::vector<sdbus::Variant>> notify_calls() {
    auto proxy = sdbus::createProxy(*host, "org.freedesktop.Notifications",
                                    "/org/freedesktop/Notifications");
    // Each logged call holds a time, a method name and its arguments; calls other than Notify are
    // left out.
    std::vector<Call> calls;
    proxy->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
    std::vector<std::vector<sdbus::Variant>> out;
    for (const Call& c : calls)
      if (c.get<1>() == "Notify") out.push_back(c.get<2>());
    return out;
  }
  // The notices travel on threads of their own.
  std::vector<std::vector<sdbus::Variant>> wait_for(std::size_t count) {
    // 3000 rounds with 10 ms sleeps wait at least 30 seconds. After that the caller gets what
    // there is, and its own size check reports the shortfall.
    for (int i = 0; i < 3000; ++i) {
      auto calls = notify_calls();
      if (calls.size() >= count) return calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return notify_calls();
  }

  // Declared first, so destroyed last, after the connection and the child process that use it.
  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<testkit::ScopedEnv> address;
  std::optional<ChildProcess> server;
  std::unique_ptr<sdbus::IConnection> host;
};

TEST_F(NotificationServer, SendsEachNoticeAsItsOwnNotification) {
  show_notification("Update ready", "Kiv 2.4 is ready to install.");
  // An empty title and body still make a notification.
  show_notification("", "");
  auto calls = wait_for(2);
  ASSERT_EQ(calls.size(), 2u);
  std::vector<std::string> summaries;
  for (const auto& args : calls) {
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[0].get<std::string>(), "Kiv");
    // A replaced id of 0 makes each notice new, so the second can't take the place of the first.
    // The -1 below leaves the time on screen to the server.
    EXPECT_EQ(args[1].get<std::uint32_t>(), 0u);
    EXPECT_EQ(args[2].get<std::string>(), "");
    EXPECT_TRUE(args[5].get<std::vector<std::string>>().empty());
    EXPECT_TRUE((args[6].get<std::map<std::string, sdbus::Variant>>().empty()));
    EXPECT_EQ(args[7].get<std::int32_t>(), -1);
    summaries.push_back(args[3].get<std::string>() + "|" + args[4].get<std::string>());
  }
  // Sorted because either thread may win; "U" comes before "|", so the empty notice is last.
  std::sort(summaries.begin(), summaries.end());
  EXPECT_EQ(summaries,
            (std::vector<std::string>{"Update ready|Kiv 2.4 is ready to install.", "|"}));
}

}  // namespace
}  // namespace kiv::shell
