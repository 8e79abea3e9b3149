// The desktop host's small rules, and its relaunch script run for real.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "base/child_process.h"
#include "base/running_executable.h"
#include "kiv-win-setup/setup_host.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

TEST(DesktopSetupHost, OnlyExactlyOneForcesTheOnboarding) {
  EXPECT_TRUE(kiv::setup::onboarding_forced_by("1"));
  for (const char* value : {"1 ", "true", "0", ""})
    EXPECT_FALSE(kiv::setup::onboarding_forced_by(value)) << value;
  EXPECT_FALSE(kiv::setup::onboarding_forced_by(nullptr));
}

TEST(DesktopSetupHost, BundleFolders) {
  const struct {
    std::string executable;
    std::optional<std::string> bundle;
  } cases[] = {{"/usr/bin/kiv", std::nullopt},
               {"/Applications/Kiv.app/Contents/MacOS/kiv", "/Applications/Kiv.app"},
               {"/opt/KIV.APP/bin/kiv", "/opt/KIV.APP"},
               {"/tmp/x.app", "/tmp/x.app"},
               {"/opt/.app/bin/kiv", std::nullopt},
               {"/opt/Kiv.apps/kiv", std::nullopt},
               {"/opt/Kiv.app.old/kiv", std::nullopt}};
  for (const auto& c : cases) {
    const auto found = kiv::app_bundle_path(c.executable);
    EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, c.bundle) << c.executable;
  }
}

TEST(DesktopSetupHost, TheRelaunchStartsTheTargetOnlyAfterTheOldProcessEnded) {
  kiv::testkit::TempFolder folder;
  const auto marker = folder.path() / "started";
  // A target whose name would break a script that pasted it in.
  const auto target =
      folder.write("it's $(x) kiv", "#!/bin/sh\ntouch \"" + marker.string() + "\"\n", 0755);
  const pid_t old = fork();
  ASSERT_GE(old, 0);
  if (old == 0) {
    pause();
    _exit(0);
  }
  kiv::SpawnOptions options;
  options.program = "/bin/sh";
  options.arguments = kiv::setup::restart_arguments(old, target);
  options.stdout_mode = kiv::StdioMode::null;
  options.stderr_mode = kiv::StdioMode::null;
  auto script = kiv::ChildProcess::spawn(options);
  ASSERT_TRUE(script) << script.error().message;
  // The script cannot end while the old process lives.
  EXPECT_FALSE(script->try_wait());
  EXPECT_FALSE(std::filesystem::exists(marker));
  kill(old, SIGTERM);
  waitpid(old, nullptr, 0);
  EXPECT_TRUE(script->wait().success());
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(DesktopSetupHost, AQuietHostReadsNothingFromTheDesktop) {
  kiv::setup::DesktopHostParts parts;
  parts.quiet = true;
  const auto host = kiv::setup::make_desktop_setup_host(parts);
  EXPECT_TRUE(host->list_recording_apps().empty());
  EXPECT_EQ(host->login_item_state(), kiv::setup::LoginItemState::off);
  EXPECT_FALSE(host->probe_engine({}));
  EXPECT_EQ(host->download_model({}, {}).phase, kiv::setup::DownloadPhase::failed);
  EXPECT_EQ(host->permission_status(true).microphone, "granted");
  EXPECT_FALSE(host->request_permission(kiv::core::PermissionKind::microphone, false));
}

}  // namespace
