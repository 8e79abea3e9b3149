#include "oskel-platform/media_clock.h"

namespace oskel {

namespace {

// One clock per UI thread: windows of one thread share their frame time.
thread_local std::optional<double> t_media_clock;

}  // namespace

std::optional<double> media_clock() {
  return t_media_clock;
}

void set_media_clock(std::optional<double> seconds) {
  t_media_clock = seconds;
}

}  // namespace oskel
