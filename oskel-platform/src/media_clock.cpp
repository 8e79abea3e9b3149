#include "oskel-platform/media_clock.h"

#include <atomic>

namespace oskel {

namespace {

// One clock per UI thread: windows of one thread share their frame time.
thread_local std::optional<double> t_media_clock;

std::atomic<bool> g_interactive_run{false};

}  // namespace

std::optional<double> media_clock() {
  return t_media_clock;
}

void set_media_clock(std::optional<double> seconds) {
  t_media_clock = seconds;
}

void mark_interactive_run() {
  g_interactive_run.store(true, std::memory_order_relaxed);
}

bool interactive_run_marked() {
  return g_interactive_run.load(std::memory_order_relaxed);
}

}  // namespace oskel
