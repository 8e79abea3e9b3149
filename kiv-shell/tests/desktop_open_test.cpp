/*
 * Tests file URIs, opening a path with a launcher program, and showing a file in the file manager
 * over D-Bus. The launcher is a script that logs its arguments, and it is alone on PATH, so the
 * log shows what was opened. For the file manager tests a private session bus is started before
 * PATH changes; a mock service joins it in the one test that needs an answer.
 */
#include "kiv-shell/desktop_open.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include "base/child_process.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::shell {
namespace {

using testkit::ScopedEnv;

TEST(FileUri, EscapesWhatAUriCannotHold) {
  struct Case {
    std::string path;
    std::string_view uri;
  };
  // A relative path gets the leading slash too. In the last case the NUL byte is dropped and the
  // invalid byte 0xff becomes U+FFFD, written as %EF%BF%BD; the explicit length 5 keeps the string
  // from ending at the NUL.
  const Case cases[] = {
      {"/home/a/My Notes/x#1.md", "file:///home/a/My%20Notes/x%231.md"},
      {"a b", "file:///a%20b"},
      {"/q?\"<>%\\`{}~!$&'()*+,;=:@[]|^", "file:///q%3F%22%3C%3E%25%5C%60%7B%7D~!$&'()*+,;=:@[]|^"},
      {"/caf\xc3\xa9\x7f\t", "file:///caf%C3%A9%7F%09"},
      {std::string("/x\xff\0y", 5), "file:///x%EF%BF%BDy"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}

// A stand-in xdg-open first on PATH logs its arguments and exits with
// FAKE_STATUS; no other launcher is on PATH.
class Openers : public testing::Test {
 protected:
  void SetUp() override {
    folder.write("bin/xdg-open",
                 "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.string() + "'\nexit $FAKE_STATUS\n",
                 0755);
    // PATH is set here and not at construction so that a derived fixture can still start programs
    // by name before this.
    path.emplace("PATH", (folder.path() / "bin").c_str());
  }

  testkit::TempFolder folder;
  std::filesystem::path log = folder.path() / "opened";
  std::optional<ScopedEnv> path;
  ScopedEnv status{"FAKE_STATUS", "0"};
};

TEST_F(Openers, OpensWithTheFirstLauncherThatWorks) {
  ASSERT_TRUE(open_path("https://example.org/a b"));
  // The leading ./ keeps a launcher from reading a name with a dash as an option.
  ASSERT_TRUE(open_path("-rf"));
  EXPECT_EQ(testkit::read_file(log), "https://example.org/a b\n./-rf\n");

  status.set("3");
  const auto failed = open_path("/tmp");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "no launcher worked, at least one error");
}

// dbusmock's FileManager1 on a private bus; its GetCalls shows what reached it.
class FileManager : public Openers {
 protected:
  // The bus starts before the stand-in PATH hides dbus-daemon.
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << bus.error();
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    Openers::SetUp();
  }
  void TearDown() override {
    if (server) server->kill_and_wait();
  }
  void start_file_manager() {
    auto child =
        ChildProcess::spawn({"/usr/bin/python3",
                             {"-m", "dbusmock", "org.freedesktop.FileManager1",
                              "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1"},
                             StdioMode::null,
                             StdioMode::null,
                             StdioMode::null});
    ASSERT_TRUE(child) << child.error().message;
    server.emplace(std::move(*child));
    auto wait = ChildProcess::spawn(
        {"/usr/bin/gdbus",
         {"wait", "--session", "--timeout", "30", "org.freedesktop.FileManager1"},
         StdioMode::null,
         StdioMode::null,
         StdioMode::null});
    ASSERT_TRUE(wait && wait->wait().success());
    host = sdbus::createSessionBusConnection();
    // ShowItems takes "ass", a list of strings and one string, and returns nothing.
    mock()
        ->callMethod("AddMethod")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments("", "ShowItems", "ass", "", "");
  }
  std::unique_ptr<sdbus::IProxy> mock() {
    return sdbus::createProxy(*host, "org.freedesktop.FileManager1",
                              "/org/freedesktop/FileManager1");
  }

  testkit::SecretServiceBus bus{testkit::SecretServiceBus::Keyring::none};
  std::optional<ScopedEnv> address;
  std::optional<ChildProcess> server;
  std::unique_ptr<sdbus::IConnection> host;
};

TEST_F(FileManager, ShowsTheFileWithCommasIntact) {
  start_file_manager();
  ASSERT_TRUE(reveal_in_file_manager("/home/a/one,two #3.md"));
  using Call = sdbus::Struct<std::uint64_t, std::string, std::vector<sdbus::Variant>>;
  std::vector<Call> calls;
  mock()->callMethod("GetCalls").onInterface("org.freedesktop.DBus.Mock").storeResultsTo(calls);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].get<1>(), "ShowItems");
  const auto& args = calls[0].get<2>();
  ASSERT_EQ(args.size(), 2u);
  // The comma stays inside one URI instead of splitting the name in two, while the space and the
  // hash become %20 and %23.
  EXPECT_EQ(args[0].get<std::vector<std::string>>(),
            std::vector<std::string>{"file:///home/a/one,two%20%233.md"});
  EXPECT_EQ(args[1].get<std::string>(), "");
  EXPECT_FALSE(std::filesystem::exists(log)) << "nothing opened besides";
}

TEST_F(FileManager, OpensTheFolderWhenNoFileManagerAnswers) {
  ASSERT_TRUE(reveal_in_file_manager("/home/a/note.md"));
  // A bare name has no parent folder, so the path itself is opened.
  ASSERT_TRUE(reveal_in_file_manager("note.md"));
  EXPECT_EQ(testkit::read_file(log), "/home/a\nnote.md\n");
}

}  // namespace
}  // namespace kiv::shell
