// The desktop host: what the settings pages are told about the updater,
// the command-line link and the permissions, and that a failed change
// reports the state that is really there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "kiv-account/updater.h"
#include "kiv-win-settings/settings_host.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

namespace fs = std::filesystem;

class QuietUpdateHost : public account::UpdateHost {
 public:
  void state_changed(const account::UpdateState&) override { ++changes; }
  bool offer_update(const std::string&, const account::AccountText&) override { return false; }
  bool offer_install(const std::string&) override { return false; }
  bool prompts_muted() override { return true; }
  bool auto_check_enabled() override { return false; }
  void show_update_alert(const std::string&, const std::string&) override {}
  void notify_installing() override {}
  void host_log(const std::string&) override {}
  void open_update_settings() override {}
  int changes = 0;
};

struct Sink {
  std::vector<std::optional<account::UpdateOutcome>> outcomes;
};

TEST(DesktopSettingsHost, WithoutAnUpdaterTheUpdateRowStaysEmpty) {
  auto sink = std::make_shared<Sink>();
  const auto host =
      make_desktop_settings_host({.update_sink = [sink](std::optional<account::UpdateOutcome> o) {
        sink->outcomes.push_back(o);
      }});
  EXPECT_TRUE(std::holds_alternative<account::state::Idle>(host->update_status()));
  host->run_update_action(0);
  host->run_update_action(1);
  EXPECT_TRUE(sink->outcomes.empty());
  EXPECT_FALSE(host->runs_inline());
}

TEST(DesktopSettingsHost, AnActionWhileAnotherRunsIsDroppedWithAnEmptyOutcome) {
  QuietUpdateHost update_host;
  account::UpdateConfig config;
  config.packaged = false;  // a check then fails at once, without the network
  config.current_version = "2.3.3";
  auto updater = std::make_shared<account::Updater>(config, update_host);
  auto sink = std::make_shared<Sink>();
  const auto host = make_desktop_settings_host(
      {.updater = [updater] { return updater; },
       .update_sink =
           [sink](std::optional<account::UpdateOutcome> o) { sink->outcomes.push_back(o); }});

  updater->busy = true;  // a check started a moment earlier still runs
  host->run_update_action(0);
  ASSERT_EQ(sink->outcomes.size(), 1u);
  EXPECT_FALSE(sink->outcomes[0]);
  EXPECT_EQ(update_host.changes, 0);
  EXPECT_TRUE(updater->busy);

  updater->busy = false;
  host->run_update_action(0);
  ASSERT_EQ(sink->outcomes.size(), 2u);
  EXPECT_TRUE(sink->outcomes[1]);
  EXPECT_FALSE(updater->busy);
  EXPECT_TRUE(std::holds_alternative<account::state::Failed>(host->update_status()));
}

TEST(DesktopSettingsHost, TheLinkRowTellsWhatSitsAtTheLinkPath) {
  testkit::TempFolder folder;
  const fs::path program = folder.path() / "kiv";
  const fs::path other = folder.path() / "other";
  std::ofstream(program) << "#!/bin/sh\n";
  std::ofstream(other) << "#!/bin/sh\n";
  const fs::path link = folder.path() / "bin" / "kiv";
  const auto host = make_desktop_settings_host({.cli_link = {link, program}});

  EXPECT_EQ(host->cli_link_status().state, shell::CliLinkState::missing);
  fs::create_directories(link.parent_path());
  fs::create_symlink(other, link);
  EXPECT_EQ(host->cli_link_status().state, shell::CliLinkState::foreign);
  fs::remove(link);
  std::ofstream(link) << "not a link";
  EXPECT_EQ(host->cli_link_status().state, shell::CliLinkState::blocked);
  fs::remove(link);
  EXPECT_EQ(host->add_cli_link().state, shell::CliLinkState::installed);
  EXPECT_EQ(host->remove_cli_link().state, shell::CliLinkState::missing);
}

TEST(DesktopSettingsHost, AFailedLinkChangeShowsTheLinkAsItIs) {
  testkit::TempFolder folder;
  const fs::path program = folder.path() / "kiv";
  std::ofstream(program) << "#!/bin/sh\n";
  // The link's folder cannot be made: a plain file holds its name.
  std::ofstream(folder.path() / "bin") << "in the way";
  const fs::path link = folder.path() / "bin" / "kiv";
  const auto host = make_desktop_settings_host({.cli_link = {link, program}});
  const CliLinkStatus added = host->add_cli_link();
  EXPECT_EQ(added.state, shell::CliLinkState::missing);
  EXPECT_EQ(added.link, link);
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "bin"));
}

TEST(DesktopSettingsHost, EveryPermissionReadsGrantedAndTheScreenFlagComesBack) {
  const auto host = make_desktop_settings_host({});
  for (const bool asked : {false, true}) {
    const PermissionStatus status = host->permission_status(asked);
    EXPECT_EQ(status.microphone, "granted");
    EXPECT_EQ(status.screen, "granted");
    EXPECT_TRUE(status.accessibility);
    EXPECT_TRUE(status.input_monitoring);
    EXPECT_EQ(status.screen_asked, asked);
    for (const core::PermissionRow& row : core::permission_rows(status, i18n::kEnglish))
      EXPECT_TRUE(row.granted) << row.title;
  }
}

TEST(DesktopSettingsHost, RecordingAppsComeOncePerName) {
  const auto host = make_desktop_settings_host({.recording_apps = [] {
    return std::vector<RecordingAppEntry>{
        {"/usr/bin/zoom", "Zoom"}, {"/opt/zoom/zoom", "Zoom"}, {"/usr/bin/obs", "OBS"}};
  }});
  EXPECT_EQ(host->list_recording_apps(),
            (std::vector<RecordingAppEntry>{{"/usr/bin/zoom", "Zoom"}, {"/usr/bin/obs", "OBS"}}));
}

}  // namespace
}  // namespace kiv::settings_window
