#include "kiv-win-panels/voice_take_threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kiv::panels {
namespace {

// A take that cannot get its thread would hang the panel half-way.
template <class Body>
void detach(Body body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("kiv: can't start a voice panel thread\n", stderr);
    std::abort();
  }
}

}  // namespace

std::array<float, kLevelBars> level_bars(std::span<const float> values) {
  std::array<float, kLevelBars> bars{};
  bars.fill(kRestLevel);
  const std::size_t count = std::min(values.size(), kLevelBars);
  std::copy(values.end() - static_cast<std::ptrdiff_t>(count), values.end(),
            bars.end() - static_cast<std::ptrdiff_t>(count));
  return bars;
}

void start_recorder_thread(VoicePost post, std::shared_ptr<VoiceRecorder> recorder,
                           std::uint64_t take) {
  detach([post = std::move(post), recorder = std::move(recorder), take] {
    if (!recorder->can_record()) {
      post([take](VoicePanelState& state) { state.on_denied(take); });
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    auto levels = [post, take, started](std::span<const float> values) {
      post([take, started, bars = level_bars(values)](VoicePanelState& state) {
        state.on_levels(take, bars, started);
      });
    };
    auto stopped = [post, take] {
      post([take](VoicePanelState& state) { state.on_recorder_stopped(take); });
    };
    auto recording = recorder->start_recording(std::move(levels), std::move(stopped));
    if (!recording) {
      post([take, failure = std::move(recording.error())](VoicePanelState& state) mutable {
        state.on_start_failed(take, std::move(failure));
      });
      return;
    }
    post([take, handle = std::move(*recording)](VoicePanelState& state) mutable {
      state.on_recording_started(take, std::move(handle));
    });
  });
}

void start_context_thread(VoicePost post, std::function<WindowContext()> active_window,
                          std::uint64_t take) {
  detach([post = std::move(post), active_window = std::move(active_window), take] {
    post([take, context = active_window()](VoicePanelState& state) mutable {
      state.on_window_context(take, std::move(context));
    });
  });
}

void start_finish_thread(VoicePost post, std::unique_ptr<RecordingHandle> recording,
                         std::uint64_t take) {
  detach([post = std::move(post), recording = std::move(recording), take]() mutable {
    const bool lost = recording->device_lost();
    auto samples = recording->finish();
    recording.reset();
    if (lost) std::fputs("kiv: the microphone went away mid-take; kept what it heard\n", stderr);
    post([take, lost, samples = std::move(samples)](VoicePanelState& state) mutable {
      if (samples)
        state.on_samples(take, std::make_shared<const std::string>(std::move(*samples)));
      else
        state.on_no_samples(take, lost);
    });
  });
}

void end_take_later(VoicePost post, std::uint64_t take, std::chrono::milliseconds delay) {
  detach([post = std::move(post), take, delay] {
    std::this_thread::sleep_for(delay);
    post([take](VoicePanelState& state) { state.on_delayed_end(take); });
  });
}

}  // namespace kiv::panels
