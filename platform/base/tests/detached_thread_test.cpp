/*
 * Tests that detached work runs on its own, and that a thread the system refuses ends the program
 * with a message.
 */
#include "base/detached_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kiv {
namespace {

TEST(DetachedThread, RunsTheWorkWithoutBeingWaitedFor) {
  // Shared ownership keeps the flag alive even if the test gives up before the thread has run.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  spawn_detached([ran] { ran->store(true); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ran->load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran->load());
}

// The address space is capped just above what the process holds, so the
// new thread's stack cannot be mapped.
void spawn_without_room_for_a_stack() {
  std::ifstream status("/proc/self/status");
  std::string line;
  long size_kb = 0;
  while (std::getline(status, line))
    if (line.starts_with("VmSize:")) size_kb = std::stol(line.substr(7));
  // VmSize is in kB: 20000 kB gives (20000 + 1024) * 1024 bytes, which leaves 1 MiB to spare.
  const rlim_t cap = static_cast<rlim_t>(size_kb + 1024) * 1024;
  const rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  spawn_detached([] {});
  // Reached only if the spawn returned; exiting with 0 and no message then fails the death test.
  std::_Exit(0);
}

TEST(DetachedThreadDeathTest, AThreadTheSystemRefusesEndsTheProgramWithOneLine) {
  // The statement runs in a child process, so the address space limit does not affect the other
  // tests.
  EXPECT_DEATH(spawn_without_room_for_a_stack(), "^failed to spawn thread\n$");
}

}  // namespace
}  // namespace kiv
