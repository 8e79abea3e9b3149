#pragma once
// Every Kiv window builds its state once, in the factory its specification
// carries; the framework prefers that factory over the plain init function.
// Reaching either stop below is a programming error.

#include <cstdio>
#include <cstdlib>

namespace kiv::app {

// A window's plain init function.
[[noreturn]] inline void state_comes_from_init() {
  std::fputs("internal error: entered unreachable code: state comes from init\n", stderr);
  std::abort();
}

// A one-shot state factory asked a second time.
[[noreturn]] inline void init_runs_once() {
  std::fputs("internal error: entered unreachable code: init runs once\n", stderr);
  std::abort();
}

}  // namespace kiv::app
