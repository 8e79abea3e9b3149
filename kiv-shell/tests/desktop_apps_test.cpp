/*
 * Tests how desktop applications are found and started: Exec lines are split, data folders are
 * listed, and a URL scheme is resolved to an entry file that is then launched. The scheme tests
 * build a small desktop in a temporary folder and run real shell scripts in it. What the scripts
 * were given comes back through files they write, which the test reads afterwards.
 */
#include "kiv-shell/desktop_apps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::shell {
namespace {

using testkit::ScopedEnv;

TEST(DesktopApps, ExecLinesSplitIntoArgumentsWithoutFieldCodes) {
  struct Case {
    std::string_view exec;
    std::vector<std::string> arguments;
  };
  // Unquoted field codes vanish, as does a lone percent sign at the end, but inside quotes %k
  // stays; %% is one percent sign in both places. An empty pair of quotes still gives an argument,
  // whereas %u on its own gives none. A backslash escapes the quote inside quotes and is an
  // ordinary character outside.
  const Case cases[] = {
      {"code --new-window %F", {"code", "--new-window"}},
      {"\"/opt/My App/run\" %U", {"/opt/My App/run"}},
      {"sh -c \"echo 100%%\"", {"sh", "-c", "echo 100%"}},
      {"%u", {}},
      {"a  \t b%", {"a", "b"}},
      {"x \"\" \"q\\\"d\" 5%%", {"x", "", "q\"d", "5%"}},
      {"back\\slash \"%k\"", {"back\\slash", "%k"}},
  };
  for (const Case& c : cases) EXPECT_EQ(exec_arguments(c.exec), c.arguments) << c.exec;
}

TEST(DesktopApps, ApplicationFoldersFollowTheDataVariables) {
  ScopedEnv home("HOME", "/home/u");
  {
    ScopedEnv data_home("XDG_DATA_HOME", "");
    // The two empty parts of the list are skipped rather than taken as a folder.
    ScopedEnv data_dirs("XDG_DATA_DIRS", "::/opt/share");
    const std::vector<std::filesystem::path> expected = {"/home/u/.local/share/applications",
                                                         "/opt/share/applications"};
    EXPECT_EQ(application_dirs(), expected);
  }
  ScopedEnv data_home("XDG_DATA_HOME", "/d");
  ScopedEnv data_dirs("XDG_DATA_DIRS", nullptr);
  const std::vector<std::filesystem::path> expected = {
      "/d/applications", "/usr/local/share/applications", "/usr/share/applications"};
  EXPECT_EQ(application_dirs(), expected);
}

// A desktop of our own: mimeapps.list names a fake agent whose entry sits in
// a vendor folder and whose Exec logs its arguments.
class SchemeHandlers : public testing::Test {
 protected:
  void SetUp() override {
    folder.write("data/applications/mimeapps.list",
                 "[Default Applications]\n"
                 "x-scheme-handler/fakeagent=fake-agent.desktop\n"
                 "x-scheme-handler/noname=noname.desktop\n");
    // The script writes to a temporary name and renames it, so once the log exists it is complete;
    // the launch test polls for it.
    agent = folder.write(
        "bin/agent",
        "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.log.tmp\"\nmv \"$0.log.tmp\" \"$0.log\"\n", 0755);
    // The dash in fake-agent.desktop stands for the fake subfolder. The name before the group
    // header and the German one must both be passed over.
    folder.write("data/applications/fake/agent.desktop",
                 "Name=Not this one\n[Desktop Entry]\nType=Application\nName[de]=Falsch\nName=Fake "
                 "Agent\nExec=" +
                     agent.string() + " --new %u\nMimeType=x-scheme-handler/fakeagent;\n");
    folder.write("data/applications/noname.desktop",
                 "[Desktop Entry]\nType=Application\nExec=true\n");
  }

  testkit::TempFolder folder;
  std::filesystem::path agent;
  ScopedEnv data_home{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
  ScopedEnv config_home{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
  ScopedEnv data_dirs{"XDG_DATA_DIRS", (folder.path() / "none").c_str()};
  ScopedEnv config_dirs{"XDG_CONFIG_DIRS", (folder.path() / "none").c_str()};
  ScopedEnv desktop{"XDG_CURRENT_DESKTOP", nullptr};
  ScopedEnv session{"DESKTOP_SESSION", nullptr};
};

TEST_F(SchemeHandlers, FindsAndStartsTheRegisteredApplication) {
  const std::optional<DesktopApp> app = scheme_handler_app("fakeagent");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->name, "Fake Agent");
  EXPECT_EQ(app->path, folder.path() / "data/applications/fake/agent.desktop");
  EXPECT_TRUE(has_scheme_handler("fakeagent"));
  EXPECT_EQ(scheme_handler_app("noname")->name, "noname");
  EXPECT_FALSE(has_scheme_handler("unknownscheme"));

  ASSERT_TRUE(launch_desktop_app(*app));
  const std::filesystem::path log = agent.string() + ".log";
  // The launch may return before the script has run, so the loop gives it about 30 seconds (3000
  // times 10 ms) to write the log.
  for (int i = 0; i < 3000 && !std::filesystem::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testkit::read_file(log), "--new|");
}

TEST_F(SchemeHandlers, OddSchemesAndAnswersGiveNone) {
  // A stand-in xdg-mime that answers what the test asks and logs each run.
  const std::filesystem::path calls = folder.path() / "calls";
  folder.write("fake/xdg-mime",
               "#!/bin/sh\necho \"$3\" >> '" + calls.string() + "'\nprintf '%b' \"$FAKE_ANSWER\"\n",
               0755);
  ScopedEnv path("PATH", ((folder.path() / "fake").string() + ":/usr/bin:/bin").c_str());
  for (std::string_view scheme : {"2fa", "\xc3\xa9", "a b", ""})
    EXPECT_FALSE(scheme_handler_app(scheme)) << scheme;
  EXPECT_FALSE(std::filesystem::exists(calls)) << "malformed schemes never reach xdg-mime";

  struct Case {
    const char* answer;
    bool found;
  };
  // printf %b decodes the escapes, so \0377 is the byte 0xff. Spaces around the answer are
  // trimmed, but a slash is refused even though fake/agent.desktop exists in the applications
  // folder, as are a missing suffix, an empty answer and invalid UTF-8.
  const Case cases[] = {{"  fake-agent.desktop \\n", true},
                        {"fake/agent.desktop\\n", false},
                        {"fake-agent\\n", false},
                        {"\\n", false},
                        {"\\0377fake-agent.desktop", false}};
  for (const Case& c : cases) {
    ScopedEnv answer("FAKE_ANSWER", c.answer);
    EXPECT_EQ(scheme_handler_app("web+app").has_value(), c.found) << c.answer;
  }
  // The first 25 characters are one logged line; the x after them shows that a later lookup ran
  // xdg-mime again.
  EXPECT_EQ(testkit::read_file(calls).substr(0, 26), "x-scheme-handler/web+app\nx");
}

TEST_F(SchemeHandlers, LaunchFailsWithoutAnExecLine) {
  folder.write("no-exec.desktop", "[Desktop Entry]\nName=x\n");
  // Here an Exec line exists, but dropping %u leaves no program to run.
  folder.write("empty-exec.desktop", "[Desktop Entry]\nExec=%u\n");
  EXPECT_EQ(launch_desktop_app({"x", folder.path() / "no-exec.desktop"}).error().message,
            "no Exec=");
  EXPECT_EQ(launch_desktop_app({"x", folder.path() / "empty-exec.desktop"}).error().message,
            "empty Exec=");
  EXPECT_FALSE(launch_desktop_app({"x", folder.path() / "missing.desktop"}));
}

}  // namespace
}  // namespace kiv::shell
