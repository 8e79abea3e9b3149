#pragma once
// Work handed to a thread of its own that nobody waits for.

#include <functional>

namespace kiv {

// Runs `body` on a new, unnamed, detached thread with the default stack.
// A thread the system refuses ends the program with "failed to spawn
// thread" on standard error: the work must not be dropped quietly, and the
// C++ library's own text on an uncaught exception tells the user nothing.
void spawn_detached(std::move_only_function<void()> body);

}  // namespace kiv
