/*
 * Tests two rules of update scheduling: a step started while another runs on the same updater is
 * turned away, and the repeating checker works until its object is destroyed. The configuration
 * points at a local port where no server answers, so a check can't find a release. The checker
 * runs on its own thread, so the host counts state changes under a mutex and the test waits on a
 * condition variable instead of sleeping for a guessed time.
 */
#include "kiv-account/update_schedule.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace kiv::account {
namespace {

// Counts the checks that reach the state machine and lets a test wait for them.
struct CountingHost : UpdateHost {
  std::mutex mutex;
  std::condition_variable changed;
  int checks = 0;
  bool enabled = true;

  void state_changed(const UpdateState& state) override {
    std::lock_guard lock(mutex);
    // The bool adds 0 or 1, so only a change into Checking raises the count. The notify goes out
    // for other states too, and the waiter tests its own condition again.
    checks += std::holds_alternative<state::Checking>(state);
    changed.notify_all();
  }
  void wait_for_checks(int count) {
    std::unique_lock lock(mutex);
    // The condition is tested under the lock before the first wait, so checks counted before this
    // call are not missed.
    changed.wait(lock, [&] { return checks >= count; });
  }
  bool offer_update(const std::string&, const AccountText&) override { return false; }
  bool offer_install(const std::string&) override { return false; }
  bool prompts_muted() override { return false; }
  bool auto_check_enabled() override { return enabled; }
  void show_update_alert(const std::string&, const std::string&) override {}
  void notify_installing() override {}
  void host_log(const std::string&) override {}
  void open_update_settings() override {}
};

UpdateConfig unreachable_host() {
  UpdateConfig config;
  config.scheme = "http";
  config.host = "127.0.0.1";
  config.port = 9;  // discard: nothing listens
  config.current_version = "2.3.3";
  // An unpackaged build never enters Checking, and the count would stay at 0.
  config.packaged = true;
  config.install_kind = InstallKind::linux_x64_deb;
  return config;
}

TEST(UpdateSchedule, OneStepAtATime) {
  CountingHost host;
  Updater updater(unreachable_host(), host);
  int inner_runs = 0;
  auto outer = run_update_exclusively(updater, [&] {
    // The outer step still holds the updater here, so the inner lambda must not run. Waiting for
    // the outer step instead would deadlock, as both are on one thread.
    run_update_exclusively(updater, [&] {
      ++inner_runs;
      return UpdateOutcome{outcome::QuitForRestart{}};
    });
    return UpdateOutcome{outcome::OpenPage{"x"}};
  });
  EXPECT_EQ(inner_runs, 0);
  EXPECT_EQ(outer, UpdateOutcome{outcome::OpenPage{"x"}});
  EXPECT_FALSE(updater.busy.load());
}

TEST(UpdateSchedule, ChecksRepeatedlyAndStopsWhenDropped) {
  CountingHost host;
  Updater updater(unreachable_host(), host);
  {
    // A second check proves that the checker repeats. Leaving the block destroys it, and the state
    // read below relies on no check being in progress by then.
    AutoCheck checks(updater, {}, {std::chrono::milliseconds(0), std::chrono::milliseconds(1)});
    host.wait_for_checks(2);
  }
  EXPECT_EQ(current_update_state(updater), UpdateState{state::Idle{}});
  // A long first delay does not hold up the end.
  AutoCheck idle(updater, {}, {std::chrono::hours(1), std::chrono::hours(1)});
  // The waiting checker shows under its own name in the process's threads.
  bool named = false;
  // Up to 200 looks 5 ms apart, about a second of sleeping, because the new thread may not have
  // set its name yet.
  for (int attempt = 0; attempt < 200 && !named; ++attempt) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      named = named || name == "kiv-updates";
    }
    if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace kiv::account
