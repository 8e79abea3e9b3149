#include "oskel-app/window_media.h"

#include "oskel-platform/media_clock.h"
#include "oskel-platform/recorder.h"
#include "oskel-platform/video_player.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

thread_local Instant t_media_origin = std::chrono::steady_clock::now();

}  // namespace

void restart_media_clock(Instant now) {
  t_media_origin = now;
  // Recorders first, while the clock still reads the old time: a recording
  // keeps what it ran since its last step and goes on from there at 0.
  reset_recorders();
  set_media_clock(0.0);
}

void step_media(double seconds) {
  tick_videos(seconds, native_windows());
  poll_recorders();
}

void step_media_at(Instant now) {
  const double seconds =
      now < t_media_origin ? 0.0 : std::chrono::duration<double>(now - t_media_origin).count();
  step_media(seconds);
}

void attach_window_media(WindowRuntimeCore& runtime) {
  restart_media_clock();
  runtime.frame.media = [](double wall_time) { step_media(wall_time); };
}

}  // namespace oskel
