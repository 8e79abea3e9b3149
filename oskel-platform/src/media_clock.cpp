#include "oskel-platform/media_clock.h"

#include <atomic>

namespace oskel {

namespace {

// One clock per UI thread: windows of one thread share their frame time.
thread_local std::optional<double> t_media_clock;

std::atomic<bool> g_native_windows{false};

}  // namespace

std::optional<double> media_clock() {
  return t_media_clock;
}

void set_media_clock(std::optional<double> seconds) {
  t_media_clock = seconds;
}

void set_native_windows() {
  g_native_windows.store(true, std::memory_order_relaxed);
}

bool native_windows() {
  return g_native_windows.load(std::memory_order_relaxed);
}

}  // namespace oskel
