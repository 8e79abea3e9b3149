/*
 * Runs the updater against a loopback server through check, offer, download, verification, staging
 * and the attempt to install. The fixture joins a temporary home, the server and a host that
 * records what it is told; a test changes the package, the offline flag, the configuration or the
 * host's answers between calls. The calls do their work before they return, so the tests need no
 * waiting. Results are read from the updater's state, the host's records, the work folder and the
 * requests the server saw.
 */
#include "kiv-account/updater.h"

#include <gtest/gtest.h>

#include <vector>

#include "kiv-account/install.h"
#include "kiv-account/update_download.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "update_server.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::loopback_config;
using testing::manifest_for;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScopedEnv;
using testkit::ScriptedReply;
using testkit::TempFolder;

// Keeps the updater's reports in order and answers its prompts from flags set beforehand. Both
// answers start as no, so a check that finds a release stops at Available unless a test says
// otherwise.
struct RecordingHost : UpdateHost {
  std::vector<UpdateState> states;
  std::vector<std::string> offers;
  std::vector<std::string> alerts;
  std::vector<std::string> log;
  bool accept_offer = false;
  bool accept_install = false;
  bool muted = false;

  void state_changed(const UpdateState& state) override { states.push_back(state); }
  bool offer_update(const std::string& version, const AccountText&) override {
    offers.push_back(version);
    return accept_offer;
  }
  bool offer_install(const std::string&) override { return accept_install; }
  bool prompts_muted() override { return muted; }
  bool auto_check_enabled() override { return true; }
  void show_update_alert(const std::string& title, const std::string& body) override {
    alerts.push_back(title + ": " + body);
  }
  void notify_installing() override {}
  void host_log(const std::string& line) override { log.push_back(line); }
  void open_update_settings() override {}
};

// An update host on loopback serving latest.json and the fixture package.
struct UpdaterFixture {
  // The order of the members matters. The cache variable needs the home's path, the server's
  // handler reads the manifest, package and offline members, and the updater's configuration needs
  // the server's port. Destruction runs the other way, so the updater goes before the server and
  // the folder goes last.
  TempFolder home;
  ScopedEnv cache{"XDG_CACHE_HOME", home.path().c_str()};
  std::string manifest;
  ScriptedReply package{.body = fixture("package.bin")};
  bool offline = false;
  // The handler looks at the members on each request, so a test can swap the package or go offline
  // while the server is up.
  HttpServer server{[this](const RecordedRequest& request) {
    if (offline) return ScriptedReply{.status = 503};
    if (request.target == "/latest.json") return ScriptedReply{.body = manifest};
    return package;
  }};
  RecordingHost host;
  Updater updater{packaged_config(), host};

  UpdaterFixture() {
    // Filled in here because the text contains the port of the server, which is declared after the
    // manifest.
    manifest = manifest_for(server);
    // A fixed clock makes the time stored in UpToDate predictable.
    updater.now_ms = [] { return std::uint64_t{1'000}; };
  }
  UpdateConfig packaged_config() {
    UpdateConfig config = loopback_config(server);
    config.packaged = true;
    return config;
  }
  UpdateState state() { return current_update_state(updater); }
};

TEST(Updater, OffersANewerReleaseOncePerRun) {
  UpdaterFixture f;
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.state(), UpdateState{state::Available{"2.4.0"}});
  // The release is found again and the state is the same, but the version was already offered, so
  // the list keeps its single entry.
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.host.offers, std::vector<std::string>{"2.4.0"});
  EXPECT_EQ(f.state(), UpdateState{state::Available{"2.4.0"}});
}

TEST(Updater, ASettingsCheckNeverPromptsAndMutesTheNextBackgroundOne) {
  UpdaterFixture f;
  // The user has seen 2.4.0 in the settings, so the background check that follows must not prompt
  // for it.
  check_for_update(f.updater, CheckMode::from_settings);
  check_for_update(f.updater, CheckMode::background);
  EXPECT_TRUE(f.host.offers.empty());
  EXPECT_EQ(f.state(), UpdateState{state::Available{"2.4.0"}});
}

TEST(Updater, SameOrOlderVersionIsUpToDate) {
  UpdaterFixture f;
  f.updater.config.current_version = "2.4.0";
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.state(), UpdateState(state::UpToDate{"2.4.0", 1'000}));
  // A version that can't be compared ends in Failed even in the background, unlike an unreachable
  // server, which ends in Idle.
  f.updater.config.current_version = "x";
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.state(), UpdateState{state::Failed{"Couldn't check for updates"}});
}

TEST(Updater, FailuresEndIdleInTheBackgroundAndAreShownFromSettings) {
  UpdaterFixture f;
  f.offline = true;
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.state(), UpdateState{state::Idle{}});
  // The background failure doesn't show in the state, so the one log line is its only trace.
  ASSERT_EQ(f.host.log.size(), 1u);
  check_for_update(f.updater, CheckMode::from_settings);
  EXPECT_EQ(f.state(), UpdateState{state::Failed{"Couldn't check for updates. Try again later."}});
}

TEST(Updater, AnUnpackagedBuildNeverChecks) {
  UpdaterFixture f;
  f.updater.config.packaged = false;
  // In the background nothing is reported at all, while the settings check below gives a reason.
  // Neither sends a request.
  check_for_update(f.updater, CheckMode::background);
  EXPECT_TRUE(f.host.states.empty());
  check_for_update(f.updater, CheckMode::from_settings);
  EXPECT_EQ(f.state(), UpdateState{state::Failed{"This build can't update itself"}});
  EXPECT_TRUE(f.server.requests().empty());
}

TEST(Updater, AcceptedOfferDownloadsAndStagesAndALaterCheckKeepsIt) {
  UpdaterFixture f;
  f.host.accept_offer = true;
  check_for_update(f.updater, CheckMode::background);
  ASSERT_EQ(f.state(), UpdateState{state::Ready{"2.4.0"}});
  // The staged download is dereferenced, so the test has to stop above when the state isn't Ready.
  fs::path package = f.updater.staged->package;
  EXPECT_EQ(testkit::read_file(package), fixture("package.bin"));
  // The last recorded state is Ready, so the one before it, at size - 2, must be Verifying.
  EXPECT_TRUE(std::holds_alternative<state::Verifying>(f.host.states[f.host.states.size() - 2]));

  // Same release listed again: back to Ready without a second download.
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.state(), UpdateState{state::Ready{"2.4.0"}});
  // The network down: the staged download still stands, nothing is logged.
  f.offline = true;
  check_for_update(f.updater, CheckMode::from_settings);
  EXPECT_EQ(f.state(), UpdateState{state::Ready{"2.4.0"}});
  EXPECT_TRUE(f.host.log.empty());
  EXPECT_TRUE(fs::exists(package));
  EXPECT_EQ(f.server.requests().size(), 4u);  // 3 manifests, 1 package
}

TEST(Updater, ABodyOneByteTooLongFailsAndLeavesNoFile) {
  UpdaterFixture f;
  // The manifest was made in the constructor from the original bytes, so its size is now one less
  // than the body's.
  f.package.body += "x";
  f.host.accept_offer = true;
  check_for_update(f.updater, CheckMode::background);
  const std::string text = "The download was larger than the release manifest. Kiv did not change.";
  EXPECT_EQ(f.state(), UpdateState{state::Failed{text}});
  EXPECT_EQ(f.host.alerts, std::vector<std::string>{"Update aborted: " + text});
  // is_empty throws for a missing path, so the work folder itself must remain and only its
  // contents go.
  EXPECT_TRUE(fs::is_empty(update_work_root()));
}

TEST(Updater, DownloadsOnlyFromAvailableAndOnlyOnce) {
  UpdaterFixture f;
  EXPECT_EQ(download_update(f.updater, false), UpdateOutcome{outcome::Nothing{}});
  // A settings check reaches Available without a prompt, which leaves the download to the explicit
  // calls below.
  check_for_update(f.updater, CheckMode::from_settings);
  f.updater.config.install_kind = InstallKind::unpackaged;
  // This kind gets a page to open instead of a download, and the state stays Available, or the
  // next download could not start.
  EXPECT_TRUE(std::holds_alternative<outcome::OpenPage>(download_update(f.updater, false)));
  f.updater.config.install_kind = InstallKind::linux_x64_deb;
  f.package.status = 404;
  download_update(f.updater, false);
  EXPECT_EQ(f.state(), UpdateState{state::Failed{kDownloadStoppedText}});
  // The failure is visible in the state alone; the accepted offer in the test above raised an
  // alert as well.
  EXPECT_TRUE(f.host.alerts.empty());
  // Failed is not Available, so repeating the call does nothing.
  EXPECT_EQ(download_update(f.updater, false), UpdateOutcome{outcome::Nothing{}});
}

TEST(Updater, AnInstallThatCannotStartDiscardsTheDownload) {
  UpdaterFixture f;
  EXPECT_EQ(install_and_restart(f.updater), UpdateOutcome{outcome::Nothing{}});
  f.host.accept_offer = true;
  // With both answers set to yes, the single check below runs on through the download and into the
  // install.
  f.host.accept_install = true;
  f.updater.config.executable_path = "/nonexistent/bin/kiv-app";
  check_for_update(f.updater, CheckMode::background);
  EXPECT_EQ(f.state(), UpdateState{state::Failed{kOwnFolderText}});
  EXPECT_EQ(f.host.alerts,
            std::vector<std::string>{std::string("Update aborted: ") + kOwnFolderText});
  // Both the record and the files must go, or a later check could return to Ready with a download
  // that was given up.
  EXPECT_FALSE(f.updater.staged);
  EXPECT_TRUE(fs::is_empty(update_work_root()));
}

TEST(Updater, ProgressIsReportedAtMostEvery100Milliseconds) {
  UpdaterFixture f;
  // Set by hand because the state machine refuses Progress in states such as Available.
  f.updater.state = state::Downloading{"2.4.0", 0, 0};
  std::uint64_t now = 10'000;
  // The clock reads the local variable by reference, so changing it moves the updater's time.
  f.updater.now_ms = [&] { return now; };
  DownloadProgressReporter reporter(f.updater);
  // Calls come every 30 ms from 10000 to 10270. After the first report, 10090 is only 90 ms later
  // and is skipped, and 10120 is the next to pass; after 10240 the loop ends too early for
  // another.
  for (int i = 0; i < 10; ++i, now += 30) reporter.on_download_progress(i, 100, false);
  EXPECT_EQ(f.host.states.size(), 3u);  // at 10000, 10120 and 10240
  now = 10'241;                         // 1 ms after the last report
  // The final flag lets this report through in spite of the interval, so the last amount is not
  // lost.
  reporter.on_download_progress(100, 100, true);
  EXPECT_EQ(f.host.states.back(), UpdateState(state::Downloading{"2.4.0", 100, 100}));
  now = 5'000;  // the clock stepped back: pause until it passes the last report
  reporter.on_download_progress(1, 100, false);
  EXPECT_EQ(f.host.states.size(), 4u);
}

}  // namespace
}  // namespace kiv::account
