/*
 * Moves the work into a std::thread and detaches it; a std::system_error on the way ends in abort.
 */
#include "base/detached_thread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kiv {

void spawn_detached(std::move_only_function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace kiv
