// The open vault's jobs as start-up and a vault switch start them: a note
// another program writes into the vault reaches the main window's list
// through the posted listing, and dropping the handle stops the watch.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kiv-app/app_started.h"
#include "kiv-app/main_window_view.h"
#include "kiv-core/vault_updates.h"
#include "oskel-app/runtime_frames.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

class VaultJobsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = core::open_vault(folder.path() / "vault");
    ASSERT_TRUE(opened);
    AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = *opened;
    environment.app = app;
    frames = oskel::make_runtime_frames<AppState>("Inter", make_app_state(std::move(environment)),
                                                  &main_window_view);
  }
  AppState& state() { return frames->state(); }

  // Another program's note: written through a vault of its own.
  std::string write_from_outside(const std::string& body) {
    auto outside = core::open_vault(folder.path() / "vault");
    EXPECT_TRUE(outside);
    auto created = core::create_text_note(*outside, body, "");
    EXPECT_TRUE(created);
    return created ? created->note.id : "";
  }

  bool listed(const std::string& id) {
    for (const core::NoteRef& note : state().notes)
      if (note && note->note.id == id) return true;
    return false;
  }

  // Runs posted closures until `id` is listed; the guard keeps a hang from
  // blocking the suite and is no time limit on the work.
  bool pump_until_listed(const std::string& id) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!listed(id) && std::chrono::steady_clock::now() < guard) {
      auto closures = app->take_closures();
      for (auto& closure : closures) closure(*frames, requests);
      if (closures.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return listed(id);
  }

  testkit::TempFolder folder;
  testkit::ScopedEnv config_home{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
  // No OCR program anywhere: the watch runs without the image text job.
  testkit::ScopedEnv path{"PATH", (folder.path() / "no-programs").c_str()};
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  std::unique_ptr<oskel::RuntimeFrames<AppState>> frames;
  oskel::WindowRequests requests;
};

TEST_F(VaultJobsStart, ANoteWrittenFromOutsideReachesTheListUntilTheHandleIsDropped) {
  start_app_vault_jobs(state());
  ASSERT_TRUE(state().vault_watcher);
  const std::string first = write_from_outside("Written by another program");
  EXPECT_TRUE(pump_until_listed(first));

  state().vault_watcher.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  (void)app->take_closures();  // a burst already past the watch
  write_from_outside("Written after the jobs stopped");
  // Several burst pauses: a watch still running would have posted by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(app->take_closures().empty());
}

}  // namespace
}  // namespace kiv::app
