/*
 * Checks how installed agents are found through desktop entries and how a cache reruns that search
 * in the background. The first test builds a private set of XDG folders. The second feeds the
 * cache a scripted detection and waits on its refresh callback, so it needs no sleeps.
 */
#include "kiv-shell/agent_detection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::shell {
namespace {

using testkit::ScopedEnv;

std::vector<std::string_view> ids(const std::vector<core::AgentTarget>& targets) {
  std::vector<std::string_view> out;
  for (const core::AgentTarget& target : targets) out.push_back(target.id);
  return out;
}

// Zed and Codex registered (in that order) with a desktop of our own.
TEST(AgentDetection, FindsInstalledAgentsInCatalogueOrder) {
  testkit::TempFolder folder;
  ScopedEnv data_home("XDG_DATA_HOME", (folder.path() / "data").c_str());
  ScopedEnv config_home("XDG_CONFIG_HOME", (folder.path() / "config").c_str());
  // This folder is never created, so applications installed on the machine cannot add to the
  // result.
  ScopedEnv data_dirs("XDG_DATA_DIRS", (folder.path() / "none").c_str());
  ScopedEnv config_dirs("XDG_CONFIG_DIRS", (folder.path() / "none").c_str());
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
  ScopedEnv session("DESKTOP_SESSION", nullptr);
  EXPECT_TRUE(detect_agent_targets().empty());

  folder.write("data/applications/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/zed=dev.zed.desktop\n"
               "x-scheme-handler/codex=codex.desktop\n");
  folder.write("data/applications/dev.zed.desktop", "[Desktop Entry]\nName=Zed\nExec=true %u\n");
  folder.write("data/applications/codex.desktop", "[Desktop Entry]\nName=Codex\nExec=true %u\n");
  EXPECT_EQ(ids(detect_agent_targets()), (std::vector<std::string_view>{"codex", "zed"}));
}

// A detection the test releases by hand, counting its runs.
struct ScriptedDetection {
  std::mutex mutex;
  std::condition_variable changed;
  int runs = 0;
  int refreshed = 0;

  std::vector<core::AgentTarget> detect() {
    std::lock_guard lock(mutex);
    ++runs;
    // The id tells the runs apart: odd runs give catalogue entry 1, even runs entry 0.
    return {core::agent_targets()[runs % 2]};
  }
  void on_refreshed() {
    std::lock_guard lock(mutex);
    ++refreshed;
    changed.notify_all();
  }
  void wait_refreshed(int count) {
    std::unique_lock lock(mutex);
    // Counting refreshes instead of waiting for a bare signal means that one which came before the
    // wait is not missed.
    changed.wait(lock, [&] { return refreshed >= count; });
  }
};

TEST(AgentTargetCache, DetectsOffTheCallingThreadAndOnlyWhenStale) {
  ScriptedDetection script;
  {
    AgentTargetCache cache([&] { script.on_refreshed(); }, [&] { return script.detect(); },
                           std::chrono::hours(1));
    cache.targets();  // starts the first detection
    script.wait_refreshed(1);
    const auto first = cache.targets();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, core::agent_targets()[1].id);
    for (int i = 0; i < 5; ++i) cache.targets();
  }
  EXPECT_EQ(script.runs, 1) << "a fresh list is reused";

  // With a lifetime of zero each call to targets returns the list at hand and starts another
  // detection. The counts go on from the first cache: run 2 gives entry 0, run 3 entry 1.
  AgentTargetCache stale([&] { script.on_refreshed(); }, [&] { return script.detect(); },
                         std::chrono::steady_clock::duration::zero());
  stale.targets();
  script.wait_refreshed(2);
  stale.targets();
  script.wait_refreshed(3);
  // This call still sees run 3 and itself starts run 4, which the next wait lets finish before
  // runs is read.
  EXPECT_EQ(stale.targets()[0].id, core::agent_targets()[1].id);
  script.wait_refreshed(4);
  EXPECT_EQ(script.runs, 4);
}

}  // namespace
}  // namespace kiv::shell
