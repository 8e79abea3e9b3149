// The desktop host: what the settings pages are told about the updater,
// the command-line link and the permissions, and that a failed change
// reports the state that is really there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "kiv-account/install_helper.h"
#include "kiv-account/release_manifest.h"
#include "kiv-account/updater.h"
#include "kiv-win-settings/settings_host.h"
#include "test_signer.h"
#include "testkit/http_server.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

namespace fs = std::filesystem;

// Turns down each offer, mutes prompts and switches off automatic checks, so that an updater in a
// test moves only when the test makes it. It counts state changes, which lets a test prove that
// nothing happened.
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

// Keeps each outcome in the order it came. An empty optional is kept too, since it is an answer of
// its own: the action was dropped. Tests hold the sink by shared_ptr because the host's callback
// keeps a copy of the pointer.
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
  // With no updater to ask, an action ends without calling the sink at all. This differs from a
  // dropped action, which reports an empty outcome.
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

  // Set by hand in place of a real check on another thread, which would make the test depend on
  // timing.
  updater->busy = true;  // a check started a moment earlier still runs
  host->run_update_action(0);
  ASSERT_EQ(sink->outcomes.size(), 1u);
  // The empty outcome tells the page that its press came to nothing, so it need not wait for a
  // result.
  EXPECT_FALSE(sink->outcomes[0]);
  // The dropped action must leave the updater alone: no state change is announced, and the busy
  // flag stays set because it belongs to the run that is still going.
  EXPECT_EQ(update_host.changes, 0);
  EXPECT_TRUE(updater->busy);

  updater->busy = false;
  // With the flag cleared, the same call goes through. Its result is checked right after it
  // returns, so the action runs to its end on the calling thread.
  host->run_update_action(0);
  ASSERT_EQ(sink->outcomes.size(), 2u);
  // A check that ran has an outcome even though it failed; the failure itself is read from the
  // update status.
  EXPECT_TRUE(sink->outcomes[1]);
  // The flag must be released after a failure as well, or each later action would be dropped as
  // the first one was.
  EXPECT_FALSE(updater->busy);
  EXPECT_TRUE(std::holds_alternative<account::state::Failed>(host->update_status()));
}

// Says yes to every question and keeps what it was asked and shown.
class EagerUpdateHost : public account::UpdateHost {
 public:
  void state_changed(const account::UpdateState&) override {}
  bool offer_update(const std::string&, const account::AccountText&) override { return true; }
  // Agreeing here would let an install go ahead, so an offer made by mistake could not pass
  // unnoticed. The version is noted before the answer.
  bool offer_install(const std::string& version) override {
    install_offers.push_back(version);
    return true;
  }
  bool prompts_muted() override { return false; }
  bool auto_check_enabled() override { return true; }
  // Keeps the title alone, which is enough to show that an alert was raised.
  void show_update_alert(const std::string& title, const std::string&) override {
    alerts.push_back(title);
  }
  void notify_installing() override {}
  void host_log(const std::string&) override {}
  void open_update_settings() override {}
  std::vector<std::string> install_offers;
  std::vector<std::string> alerts;
};

// The page's download button: the row shows how it went, so no dialog
// offers the install after it and no alert reports its failure.
TEST(DesktopSettingsHost, ADownloadFromThePageAsksNothingAndRaisesNoAlert) {
  // The status is what the server answers, and ready tells whether the update should end as Ready
  // or as Failed.
  struct Case {
    int status;
    bool ready;
  };
  for (const Case& c : {Case{200, true}, Case{404, false}}) {
    // Each pass gets its own folder as the cache, so the 404 pass cannot find a package that the
    // 200 pass left behind.
    testkit::TempFolder home;
    testkit::ScopedEnv cache("XDG_CACHE_HOME", home.path().c_str());
    const std::string package = "the package of 2.4.0";
    // The body is the right package in both passes, so the status alone decides between them. The
    // lambda holds the case and the package by reference; both are declared before the server and
    // outlive it.
    testkit::HttpServer server([&](const testkit::RecordedRequest&) {
      return testkit::ScriptedReply{.status = c.status, .body = package};
    });
    // The same signer gives the updater its public key and signs the claim below. With two
    // different signers the package would not verify and the 200 pass could not reach Ready.
    const account::testing::TestSigner signer;
    account::UpdateConfig config;
    config.scheme = "http";
    config.host = "127.0.0.1";
    // The port is known once the server exists, so the server has to be made before the config is
    // filled in.
    config.port = server.port();
    config.public_key = signer.public_key();
    config.current_version = "2.3.3";
    config.install_kind = account::InstallKind::linux_x64_deb;
    config.packaged = true;
    // Should an install start after all, it stops before touching anything.
    config.executable_path = "/nonexistent/bin/kiv-app";
    EagerUpdateHost update_host;
    auto updater = std::make_shared<account::Updater>(config, update_host);
    // The claim is made from the very bytes the server sends, so its hash, size and signature fit
    // the download.
    const account::PackageClaim claim =
        signer.claim(account::InstallKind::linux_x64_deb, "2.4.0", package);
    // The release and the Available state are put in place by hand, as a finished check would
    // leave them. No check has to run first, so the download is the one request the server sees.
    updater->pending = account::Release{
        .sha256 = claim.sha256,
        .version = "2.4.0",
        .url = account::expected_package_url(config, "2.4.0", account::InstallKind::linux_x64_deb),
        .signature = claim.signature,
        .size = claim.size,
        .kind = account::InstallKind::linux_x64_deb};
    updater->state = account::state::Available{"2.4.0"};
    auto sink = std::make_shared<Sink>();
    const auto host = make_desktop_settings_host(
        {.updater = [updater] { return updater; },
         .update_sink =
             [sink](std::optional<account::UpdateOutcome> o) { sink->outcomes.push_back(o); }});

    host->run_update_action(static_cast<std::uint8_t>(UpdateActionKind::download));
    // One request means that no new check went ahead of the download and that a 404 was not tried
    // again.
    ASSERT_EQ(server.requests().size(), 1u) << c.status;
    EXPECT_EQ(std::holds_alternative<account::state::Ready>(host->update_status()), c.ready)
        << c.status;
    EXPECT_EQ(std::holds_alternative<account::state::Failed>(host->update_status()), !c.ready)
        << c.status;
    // The host would have said yes to an install and its prompts are not muted, so empty lists
    // mean that it was never asked, not that it declined.
    EXPECT_TRUE(update_host.install_offers.empty()) << c.status;
    EXPECT_TRUE(update_host.alerts.empty()) << c.status;
    ASSERT_EQ(sink->outcomes.size(), 1u);
    // Success and failure both end in Nothing, as the page reads the result from the update
    // status. The optional holds a value here, unlike the empty one of a dropped action.
    EXPECT_EQ(sink->outcomes[0],
              std::optional<account::UpdateOutcome>(account::outcome::Nothing{}));
  }
}

TEST(DesktopSettingsHost, TheLinkRowTellsWhatSitsAtTheLinkPath) {
  testkit::TempFolder folder;
  // Two programs are needed: a link to the second is a valid link that leads to the wrong place,
  // which must read as foreign and not as installed.
  const fs::path program = folder.path() / "kiv";
  const fs::path other = folder.path() / "other";
  std::ofstream(program) << "#!/bin/sh\n";
  std::ofstream(other) << "#!/bin/sh\n";
  const fs::path link = folder.path() / "bin" / "kiv";
  const auto host = make_desktop_settings_host({.cli_link = {link, program}});

  // At this point not even the bin folder exists, and that still reads as missing rather than as
  // an error.
  EXPECT_EQ(host->cli_link_status().state, shell::CliLinkState::missing);
  // A symlink cannot be made in a folder that does not exist, so the parent comes first.
  fs::create_directories(link.parent_path());
  fs::create_symlink(other, link);
  EXPECT_EQ(host->cli_link_status().state, shell::CliLinkState::foreign);
  // The link has to go before the file is written: opening the path for writing would follow the
  // link and overwrite the other program, leaving the link in place.
  fs::remove(link);
  std::ofstream(link) << "not a link";
  EXPECT_EQ(host->cli_link_status().state, shell::CliLinkState::blocked);
  // The path must be free again, so that the add below starts from missing and not from blocked.
  fs::remove(link);
  // Adding and removing both return the status found after the change, so the page can show it
  // without a second read.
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
  // The add fails because bin is a file. The returned status still carries the link path, and its
  // state is missing, not the installed state that was asked for.
  const CliLinkStatus added = host->add_cli_link();
  EXPECT_EQ(added.state, shell::CliLinkState::missing);
  EXPECT_EQ(added.link, link);
  // The file in the way belongs to someone else, so the failed add must not delete or replace it
  // to make its folder.
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "bin"));
}

TEST(DesktopSettingsHost, EveryPermissionReadsGrantedAndTheScreenFlagComesBack) {
  const auto host = make_desktop_settings_host({});
  // The host cannot know whether the screen permission was asked for before; it hands back the
  // flag it is given, and the flag changes none of the other answers.
  for (const bool asked : {false, true}) {
    const PermissionStatus status = host->permission_status(asked);
    EXPECT_EQ(status.microphone, "granted");
    EXPECT_EQ(status.screen, "granted");
    EXPECT_TRUE(status.accessibility);
    EXPECT_TRUE(status.input_monitoring);
    EXPECT_EQ(status.screen_asked, asked);
    // The rows the page draws are built from this status, so they are checked as well as the raw
    // fields.
    for (const core::PermissionRow& row : core::permission_rows(status, i18n::kEnglish))
      EXPECT_TRUE(row.granted) << row.title;
  }
}

TEST(DesktopSettingsHost, RecordingAppsComeOncePerName) {
  // Two paths share the name Zoom. The first entry stays with its own path, the second is dropped,
  // and the rest keep their order.
  const auto host = make_desktop_settings_host({.recording_apps = [] {
    return std::vector<RecordingAppEntry>{
        {"/usr/bin/zoom", "Zoom"}, {"/opt/zoom/zoom", "Zoom"}, {"/usr/bin/obs", "OBS"}};
  }});
  EXPECT_EQ(host->list_recording_apps(),
            (std::vector<RecordingAppEntry>{{"/usr/bin/zoom", "Zoom"}, {"/usr/bin/obs", "OBS"}}));
}

}  // namespace
}  // namespace kiv::settings_window
