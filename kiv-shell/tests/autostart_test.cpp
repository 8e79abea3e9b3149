/*
 * Tests the reading of desktop entry text, the quoting of Exec values, the autostart entry file
 * and the command line link. The file tests share a fixture that points HOME and XDG_CONFIG_HOME
 * into a temporary folder, so the real path lookup leads there instead of to the user's own files.
 * Steps within a test build on each other: the state one call leaves is the start of the next.
 */
#include "kiv-shell/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/run_child_process.h"
#include "kiv-shell/cli_link.h"
#include "kiv-shell/desktop_entry.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::shell {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ReadsTheDesktopEntryGroupOnly) {
  // Lines before the group header and in other groups do not count, and a carriage return or
  // spaces around key and value are dropped. In the value, \s becomes a space and a double
  // backslash a single one, while the unknown \q and the lone backslash at the end stay as they
  // are.
  const std::string text =
      "Name=Code - OSS\n[Desktop Entry]\r\n  Name[de] = Kode \n Name = Code\\sOne\\\\x\\q\\\n"
      "Exec=a\n[Other]\nExec=b\n";
  EXPECT_EQ(desktop_entry_value(text, "Name"), "Code One\\x\\q\\");
  EXPECT_EQ(desktop_entry_value(text, "Name[de]"), "Kode");
  EXPECT_EQ(desktop_entry_value(text, "Exec"), "a");
  EXPECT_EQ(desktop_entry_value(text, "Icon"), std::nullopt);
  EXPECT_EQ(desktop_entry_value("[Other]\nExec=b\n", "Exec"), std::nullopt);
}

TEST(Autostart, ExecFieldQuotesReservedCharacters) {
  EXPECT_EQ(autostart_exec_field("/usr/bin/kiv"), "/usr/bin/kiv");
  EXPECT_EQ(autostart_exec_field("/opt/Kiv App/kiv"), "\"/opt/Kiv App/kiv\"");
  EXPECT_EQ(autostart_exec_field("/opt/100%/kiv"), "/opt/100%%/kiv");
  // Two layers of escaping apply: the quoted argument needs a backslash before the dollar sign,
  // and the entry file needs that backslash doubled.
  EXPECT_EQ(autostart_exec_field("/home/a$b/kiv"), "\"/home/a\\\\$b/kiv\"");
}

class AutostartHome : public testing::Test {
 protected:
  // Declared first because the two variables below take their paths from it.
  testkit::TempFolder folder;
  testkit::ScopedEnv home{"HOME", folder.path().c_str()};
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
};

TEST_F(AutostartHome, EnablingWritesOneValidEntryAndDisablingRemovesIt) {
  const fs::path entry = folder.path() / "config/autostart/kiv.desktop";
  EXPECT_EQ(autostart_entry_path(), entry);
  EXPECT_EQ(set_autostart(false), AutostartState::off);
  // Disabling with nothing enabled does not even create the autostart folder.
  EXPECT_FALSE(fs::exists(entry.parent_path()));

  EXPECT_EQ(set_autostart_for("/opt/Kiv App/kiv", true), AutostartState::on);
  const std::string first = testkit::read_file(entry);
  EXPECT_EQ(first,
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Kiv\n"
            "Exec=\"/opt/Kiv App/kiv\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  ChildRun checked = run_child_process({"desktop-file-validate", {entry.string()}});
  ASSERT_EQ(checked.outcome, ChildOutcome::finished) << checked.message;
  EXPECT_TRUE(checked.status.success()) << checked.stdout_bytes << checked.stderr_bytes;

  // Enabling twice gives the same bytes and leaves no second file, such as a temporary one, in the
  // folder.
  EXPECT_EQ(set_autostart_for("/opt/Kiv App/kiv", true), AutostartState::on);
  EXPECT_EQ(testkit::read_file(entry), first);
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
            1);

  EXPECT_EQ(set_autostart(true), AutostartState::on);  // the running test program
  EXPECT_EQ(set_autostart(false), AutostartState::off);
  EXPECT_FALSE(fs::exists(entry));
}

TEST_F(AutostartHome, ReadsEntriesOfOtherTools) {
  const fs::path entry = folder.path() / "entry.desktop";
  struct Case {
    const char* text;
    AutostartState state;
  };
  // The comparison is exact: lowercase true hides an entry and lowercase false disables it, while
  // True and False have no effect. Bytes that are not valid UTF-8 count as off.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=kiv\n", AutostartState::on},
      {"[Desktop Entry]\nHidden=true\n", AutostartState::off},
      {"[Desktop Entry]\nHidden=True\n", AutostartState::on},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", AutostartState::off},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=False\n", AutostartState::on},
      {"\xff\xfe", AutostartState::off},
  };
  for (const Case& c : cases) {
    testkit::write_file(entry, c.text);
    EXPECT_EQ(autostart_enabled(entry), c.state) << c.text;
  }
  EXPECT_EQ(autostart_enabled(folder.path() / "absent.desktop"), AutostartState::off);
}

TEST_F(AutostartHome, EmptyConfigHomeMeansHomeConfig) {
  testkit::ScopedEnv empty("XDG_CONFIG_HOME", "");
  EXPECT_EQ(autostart_entry_path(), folder.path() / ".config/autostart/kiv.desktop");
}

TEST_F(AutostartHome, CliLinkStates) {
  const fs::path program = folder.write("app/kiv", "#!/bin/sh\n");
  // The executable named here need not exist; the link target is the kiv file beside it.
  CliLink cli = cli_link_info_for(folder.path() / "app/kiv-gui");
  ASSERT_TRUE(cli.target);
  EXPECT_EQ(cli.link, folder.path() / ".local/bin/kiv");
  EXPECT_EQ(cli_link_status(cli).state, CliLinkState::missing);

  // Nothing has created .local/bin yet, so installing has to make the folders too.
  auto installed = install_cli_link(cli);
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ(installed->state, CliLinkState::installed);
  EXPECT_EQ(fs::read_symlink(cli.link), program);

  // Someone else's link stays.
  fs::remove(cli.link);
  fs::create_symlink("/usr/bin/other", cli.link);
  EXPECT_EQ(uninstall_cli_link(cli)->state, CliLinkState::foreign);
  EXPECT_TRUE(fs::is_symlink(cli.link));
  // A dangling link is replaced.
  fs::remove(cli.link);
  fs::create_symlink(folder.path() / "gone", cli.link);
  EXPECT_EQ(install_cli_link(cli)->state, CliLinkState::installed);
  EXPECT_EQ(uninstall_cli_link(cli)->state, CliLinkState::missing);

  // A plain file in the way is left alone.
  testkit::write_file(cli.link, "mine");
  EXPECT_EQ(install_cli_link(cli)->state, CliLinkState::blocked);
  EXPECT_EQ(testkit::read_file(cli.link), "mine");
  EXPECT_EQ(uninstall_cli_link(cli)->state, CliLinkState::blocked);

  // Without the program beside the executable nothing changes.
  fs::remove(cli.link);
  CliLink none = cli_link_info_for(folder.path() / "elsewhere/kiv-gui");
  EXPECT_FALSE(none.target);
  EXPECT_FALSE(install_cli_link(none)->has_target);
  EXPECT_FALSE(fs::exists(none.link));
}

}  // namespace
}  // namespace kiv::shell
