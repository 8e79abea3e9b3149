#include "kiv-win-panels/voice_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "kiv-speech/recorder.h"

namespace kiv::panels {

float meter_level(std::span<const float> newest) {
  if (newest.empty()) return 0.0f;
  double sum = 0.0;
  for (float sample : newest) {
    const double q =
        std::clamp(std::floor((static_cast<double>(sample) + 1.0) * 128.0), 0.0, 255.0);
    const double v = (q - 128.0) / 128.0;
    sum += v * v;
  }
  return static_cast<float>(
      std::min(1.0, 3.4 * std::sqrt(sum / static_cast<double>(kMeterWindow))));
}

std::optional<std::array<float, kLevelBars>> LevelMeter::push(float level,
                                                              std::chrono::nanoseconds elapsed) {
  std::shift_left(m_levels.begin(), m_levels.end(), 1);
  m_levels.back() = level;
  m_gathered += std::max(elapsed, std::chrono::nanoseconds(0));
  if (m_gathered < kMeterReport) return std::nullopt;
  m_gathered = std::chrono::nanoseconds(0);
  return m_levels;
}

namespace {

class SpeechRecording : public RecordingHandle {
 public:
  explicit SpeechRecording(speech::Recorder recorder) : m_recorder(std::move(recorder)) {}
  void stop() override {
    if (m_recorder) speech::stop_capture(*m_recorder);
    m_recorder.reset();
  }
  std::optional<std::string> finish() override {
    if (!m_recorder) return std::nullopt;
    speech::Recorder recorder = std::move(*m_recorder);
    m_recorder.reset();
    return speech::finish_capture(std::move(recorder));
  }
  bool device_lost() override {
    if (!m_recorder) return false;
    std::lock_guard lock(m_recorder->recording()->mutex);
    return m_recorder->recording()->buffer.device_lost;
  }

 private:
  std::optional<speech::Recorder> m_recorder;
};

class SpeechVoiceRecorder : public VoiceRecorder {
 public:
  explicit SpeechVoiceRecorder(std::shared_ptr<audio::AudioInput> input)
      : m_input(std::move(input)) {}
  bool can_record() override { return true; }
  std::expected<std::unique_ptr<RecordingHandle>, RecordStartFailure> start_recording(
      std::function<void(std::span<const float>)> levels, std::function<void()> stopped) override {
    auto recording = std::make_shared<speech::SharedRecording>();
    auto active = std::make_shared<std::atomic<bool>>(true);
    auto meter = [recording, active, levels = std::move(levels),
                  stopped = std::move(stopped)]() mutable {
      LevelMeter ring;
      std::vector<float> newest;
      newest.reserve(kMeterWindow);
      auto last = std::chrono::steady_clock::now();
      bool told = false;
      while (active->load()) {
        std::this_thread::sleep_for(kMeterTick);
        bool ended = false;
        {
          std::lock_guard lock(recording->mutex);
          const auto& samples = recording->buffer.samples;
          const std::size_t n = std::min(kMeterWindow, samples.size());
          newest.assign(samples.end() - static_cast<std::ptrdiff_t>(n), samples.end());
          ended = recording->buffer.full || recording->buffer.device_lost;
        }
        const auto now = std::chrono::steady_clock::now();
        if (auto bars = ring.push(meter_level(newest), now - last)) levels(*bars);
        last = now;
        if (ended && !told) {
          told = true;
          stopped();
        }
      }
    };
    auto started = speech::start_recorder(m_input, recording, active, std::move(meter));
    // ALSA has no recording permission to refuse, so every failure is the
    // microphone's own.
    if (!started) {
      std::string text =
          started.error().text.empty() ? std::string("no input device") : started.error().text;
      std::fprintf(stderr, "kiv: microphone failed: %s\n", text.c_str());
      return std::unexpected(
          RecordStartFailure{RecordStartFault::microphone_failed, std::move(text)});
    }
    return std::make_unique<SpeechRecording>(std::move(*started));
  }

 private:
  std::shared_ptr<audio::AudioInput> m_input;
};

}  // namespace

std::shared_ptr<VoiceRecorder> speech_voice_recorder(std::shared_ptr<audio::AudioInput> input) {
  return std::make_shared<SpeechVoiceRecorder>(std::move(input));
}

}  // namespace kiv::panels
