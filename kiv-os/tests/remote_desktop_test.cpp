/*
 * Drives text insertion through a remote desktop portal played by a Python child on a private
 * session bus. The child prints a line for each request it gets, and the tests read those lines in
 * order to prove which calls were made. Pasting is tested with and without a stored token and
 * after a refusal, then the session thread is run directly over channels. The last test needs no
 * portal and checks the token file alone.
 */
#include "kiv-os/remote_desktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "base/child_process.h"
#include "kiv-os/text_insertion.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace kiv::os {
namespace {

// A Wayland session whose portal offers a keyboard, an X server for the
// clipboard, and a configuration folder of the test's own.
class RemoteDesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    // The bus address goes into the environment before the portal child is spawned, since the
    // child inherits it and must join the same bus.
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
  }
  // A start_code of 0 grants the session and 1 refuses it; a token of "-" hands out none. Waiting
  // for "ready" keeps a test from calling the portal before it is up.
  void start_portal(int start_code, const std::string& token) {
    auto child =
        ChildProcess::spawn({"/usr/bin/python3",
                             {std::string(KIV_TEST_DATA) + "/fake_remote_desktop_portal.py",
                              std::to_string(start_code), token}});
    ASSERT_TRUE(child) << child.error().message;
    portal.emplace(std::move(*child));
    ASSERT_EQ(line(), "ready");
  }
  // Blocks until the child writes a full line or closes its output. Reading byte by byte leaves
  // the following line in the pipe, so a test must take the lines in order, even those it ignores.
  std::string line() {
    std::string text;
    char c;
    while (read(portal->stdout_pipe().get(), &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  std::filesystem::path token_file() const {
    return config.path() / "Kiv" / "remote-desktop-token";
  }

  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<testkit::ScopedEnv> address;
  testkit::TempFolder config;
  // Must be declared after config, whose path its initializer reads.
  testkit::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().c_str()};
  testkit::ScopedEnv session{"XDG_SESSION_TYPE", "wayland"};
  std::optional<testkit::XvfbServer> m_server;
  std::optional<ChildProcess> portal;
};

TEST_F(RemoteDesktopTest, TheFirstPasteAsksAndTheNextPressesTheChord) {
  start_portal(0, "tok-1");
  ASSERT_TRUE(remote_desktop_keyboard_available());
  ASSERT_TRUE(text_insertion_backend());

  auto first = spawn_text_insertion("hello", true);
  ASSERT_TRUE(first) << first.error().message;
  // With no token stored, the first call doesn't wait for a grant: the text is only copied, while
  // the session opens for later pastes.
  EXPECT_EQ(*first, InsertOutcome::Copied);
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(line(), "CreateSession session_handle_token=kiv" + pid);
  const std::string select = line();
  EXPECT_TRUE(select.starts_with("SelectDevices /org/freedesktop/portal/desktop/session/"));
  // No restore_token is among the options, because the configuration folder is still empty.
  EXPECT_TRUE(select.ends_with("/kiv" + pid + " persist_mode=2,types=1")) << select;
  EXPECT_TRUE(line().ends_with(" parent=''"));

  auto second = spawn_text_insertion("hello again", true);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(*second, InsertOutcome::Pasted);
  // 65507 is 0xffe3, the keysym of the left Control key, and 118 is 'v'. No second CreateSession
  // line comes before it, so the session opened by the first paste is reused.
  EXPECT_EQ(line(), "key 65507 1");
  EXPECT_EQ(line(), "key 118 1");
  EXPECT_EQ(line(), "key 118 0");
  EXPECT_EQ(line(), "key 65507 0");

  EXPECT_EQ(testkit::read_file(token_file()), "tok-1");
  struct stat info {};
  ASSERT_EQ(::stat(token_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RemoteDesktopTest, AStoredTokenPastesAtOnce) {
  testkit::write_file(token_file(), "  stored-token\n");
  start_portal(0, "-");
  auto outcome = spawn_text_insertion("hello", true);
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(*outcome, InsertOutcome::Pasted);
  line();
  // The token is sent without the spaces and newline around it in the file.
  EXPECT_TRUE(line().ends_with(" persist_mode=2,restore_token=stored-token,types=1"));
  line();
  EXPECT_EQ(line(), "key 65507 1");
  // Start gave no new token: the stored one stays as it was.
  EXPECT_EQ(testkit::read_file(token_file()), "  stored-token\n");
}

TEST_F(RemoteDesktopTest, ARefusedDialogForgetsTheToken) {
  testkit::write_file(token_file(), "old");
  start_portal(1, "-");
  auto outcome = spawn_text_insertion("hello", true);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, InsertOutcome::Copied);
  EXPECT_FALSE(std::filesystem::exists(token_file()));
}

// The session thread on its own: every chord pressed in order and released
// in reverse, one answer each; a refused key event still releases every key,
// answers false and ends the thread.
TEST_F(RemoteDesktopTest, TheSessionThreadPressesChordsUntilOneFails) {
  start_portal(0, "-");
  auto [report, report_end] = make_channel<bool>();
  auto [requests, requests_end] = make_channel<KeysymRequest>();
  std::thread session(run_remote_desktop_session, std::move(report), std::move(requests_end));
  // The thread reports true once the session is open; only then are its opening lines complete.
  EXPECT_EQ(report_end.recv(), true);
  for (int i = 0; i < 3; ++i) line();  // the opening

  const auto press = [&](std::vector<std::uint32_t> keysyms) {
    auto [reply, reply_end] = make_channel<bool>();
    EXPECT_TRUE(requests.send(KeysymRequest{std::move(reply), std::move(keysyms)}));
    return reply_end.recv();
  };
  // An empty chord succeeds without any key event, so the next line read is already "key 97 1".
  EXPECT_EQ(press({}), true);
  EXPECT_EQ(press({'a', 'b', 'c'}), true);
  for (const char* expected :
       {"key 97 1", "key 98 1", "key 99 1", "key 99 0", "key 98 0", "key 97 0"})
    EXPECT_EQ(line(), expected);

  // 0xdead is 57005, the key event the portal refuses.
  EXPECT_EQ(press({0xffe3, 0xdead}), false);
  for (const char* expected : {"key 65507 1", "key 57005 1", "key 57005 0", "key 65507 0"})
    EXPECT_EQ(line(), expected);
  // Joining first makes sure the thread has dropped its receiver, so the send below must fail.
  session.join();
  auto [reply, reply_end] = make_channel<bool>();
  EXPECT_FALSE(requests.send(KeysymRequest{std::move(reply), {'x'}}));
}

TEST(RemoteDesktopToken, WrittenOwnerOnlyAndNeverThroughALink) {
  testkit::TempFolder config;
  testkit::ScopedEnv config_home("XDG_CONFIG_HOME", config.path().c_str());
  const auto victim = config.write("victim", "untouched", 0644);
  std::filesystem::create_directories(remote_desktop_token_path().parent_path());
  std::filesystem::create_symlink(victim, remote_desktop_token_path());
  EXPECT_FALSE(write_remote_desktop_token("secret"));
  EXPECT_EQ(testkit::read_file(victim), "untouched");

  // This removes the link itself, not the file it points to.
  std::filesystem::remove(remote_desktop_token_path());
  // The longer old text and the 0644 mode show that a rewrite leaves no tail behind and tightens a
  // file that already exists.
  testkit::write_file(remote_desktop_token_path(), "a much longer previous token");
  ASSERT_EQ(::chmod(remote_desktop_token_path().c_str(), 0644), 0);
  EXPECT_TRUE(write_remote_desktop_token(" new "));
  EXPECT_EQ(testkit::read_file(remote_desktop_token_path()), " new ");
  struct stat info {};
  ASSERT_EQ(::stat(remote_desktop_token_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Writing keeps the spaces, reading trims them: " new " comes back as "new".
  EXPECT_EQ(read_remote_desktop_token(), "new");

  // These two bytes never occur in valid UTF-8, and such a file reads as no token.
  testkit::write_file(remote_desktop_token_path(), "\xff\xfe");
  EXPECT_EQ(read_remote_desktop_token(), "");
}

}  // namespace
}  // namespace kiv::os
