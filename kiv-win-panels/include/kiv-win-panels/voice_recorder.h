#pragma once
// The microphone for the voice panel: a recording over the speech layer's
// recorder, and the level meter that feeds the panel's 28 bars about 12
// times a second from a thread of its own (never from the audio callback).

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "audio/audio_input.h"
#include "kiv-win-panels/voice_take_threads.h"

namespace kiv::panels {

inline constexpr std::size_t kMeterWindow = 128;
inline constexpr std::chrono::milliseconds kMeterReport{80};
inline constexpr std::chrono::nanoseconds kMeterTick{16'667'000};

// The loudness of the newest samples (at most 128) in 0..1: each sample
// quantised to 8 bits, the root mean square over 128, times 3.4.
float meter_level(std::span<const float> newest);

// The last 28 levels and when to report them.
class LevelMeter {
 public:
  LevelMeter() { m_levels.fill(kRestLevel); }
  // Adds one tick's level; the bars when 80 ms have gathered since the
  // last report.
  std::optional<std::array<float, kLevelBars>> push(float level, std::chrono::nanoseconds elapsed);

 private:
  std::array<float, kLevelBars> m_levels{};
  std::chrono::nanoseconds m_gathered{0};
};

// Records from the default input device of `input`.
std::shared_ptr<VoiceRecorder> speech_voice_recorder(std::shared_ptr<audio::AudioInput> input);

}  // namespace kiv::panels
