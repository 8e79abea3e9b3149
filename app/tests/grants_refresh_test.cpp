// The banners' refresh as the watcher of other recorders asks for it: the
// command goes to the grants worker, whose answer reaches the main window
// through its handle.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "kiv-app/app_state.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_links.h"
#include "kiv-os/recording_apps.h"
#include "oskel-app/runtime_frames.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

class GrantsRefresh : public ::testing::Test {
 protected:
  std::unique_ptr<oskel::RuntimeFrames<AppState>> main_window(bool services) {
    AppStateEnvironment environment;
    environment.tooling = true;
    environment.app = app;
    if (services) environment.services.emplace();
    return oskel::make_runtime_frames<AppState>("Inter", make_app_state(std::move(environment)),
                                                &main_window_view);
  }

  testkit::TempFolder folder;
  testkit::ScopedEnv config_home{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  oskel::WindowRequests requests;
};

TEST_F(GrantsRefresh, ARecorderTheWatcherNoticedReachesTheMainWindowOnItsCommand) {
  const os::RecordingApp recorder{"/usr/bin/grants-test-recorder", "grants-test-recorder"};
  os::note_recording_app(recorder);
  auto frames = main_window(true);
  run_launch_command(frames->state(), {os::LaunchKind::refresh_permissions, 0});
  const ConflictApp expected{recorder.executable, recorder.name};
  auto has_recorder = [&] {
    const auto& apps = frames->state().conflict_apps;
    return std::ranges::find(apps, expected) != apps.end();
  };
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!has_recorder() && std::chrono::steady_clock::now() < guard) {
    for (auto& closure : app->take_closures()) closure(*frames, requests);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(has_recorder());
  // Every permission is granted on this platform, and no gateway key is
  // stored without a speech service.
  EXPECT_FALSE(frames->state().permission_banner);
  EXPECT_FALSE(frames->state().key_flag);
}

TEST_F(GrantsRefresh, WithoutServicesTheCommandAsksNothing) {
  auto frames = main_window(false);
  run_launch_command(frames->state(), {os::LaunchKind::refresh_permissions, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(app->take_closures().empty());
}

}  // namespace
}  // namespace kiv::app
