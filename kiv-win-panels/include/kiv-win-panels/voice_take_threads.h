#pragma once
// The slow parts of a voice take, each on a short-lived detached thread:
// starting the recorder, reading the window the take started in, finishing
// the recording, and ending a take after a delay. They reach the panel only
// through `post`, and every callback carries its take so that the panel
// drops those of a take that is over.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>

#include "kiv-win-panels/voice_panel_state.h"

namespace kiv::panels {

// Hands a callback to the UI thread, which runs it on the panel's state.
using VoicePost = std::function<void(std::move_only_function<void(VoicePanelState&)>)>;

class VoiceRecorder {
 public:
  virtual ~VoiceRecorder() = default;
  virtual bool can_record() = 0;
  // `levels` gets each block of meter values and `stopped` runs once when
  // the recording ends by itself; both on the recorder's threads.
  virtual std::expected<std::unique_ptr<RecordingHandle>, RecordStartFailure> start_recording(
      std::function<void(std::span<const float>)> levels, std::function<void()> stopped) = 0;
};

// The meter values as the panel's bars: the newest ones, the rest at the
// quiet level.
std::array<float, kLevelBars> level_bars(std::span<const float> values);

void start_recorder_thread(VoicePost post, std::shared_ptr<VoiceRecorder> recorder,
                           std::uint64_t take);
void start_context_thread(VoicePost post, std::function<WindowContext()> active_window,
                          std::uint64_t take);
void start_finish_thread(VoicePost post, std::unique_ptr<RecordingHandle> recording,
                         std::uint64_t take);
void end_take_later(VoicePost post, std::uint64_t take, std::chrono::milliseconds delay);

}  // namespace kiv::panels
