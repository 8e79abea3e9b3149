#pragma once
// The microphone recorder: captures one dictation take into a shared buffer
// (mono float, capped at 300 s), keeps listening for a short tail after the
// user lets go, and hands the take back as 16 kHz WAV bytes, or nothing when
// it holds no speech.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/audio_input.h"

namespace kiv::speech {

inline constexpr uint32_t kMaxTakeSeconds = 300;

struct RecordingBuffer {
  std::vector<float> samples;  // mono, at sample_rate
  std::size_t channels = 1;    // of the incoming stream, never below 1
  std::size_t max_samples = 14'400'000;
  uint32_t sample_rate = 48'000;
  bool full = false;
  bool device_lost = false;
};

// The take shared by the recorder's threads and the voice panel: one mutex
// guards every field of the buffer.
struct SharedRecording {
  std::mutex mutex;
  RecordingBuffer buffer;
};

enum class DeviceClass { built_in = 0, bluetooth = 1, virtual_device = 2, other = 3 };

DeviceClass classify_input_device(std::string_view name);

struct CaptureStart {
  enum class Kind { started, no_input_device, failed };
  Kind kind = Kind::failed;
  std::unique_ptr<audio::InputStream> stream;  // when started; closes the device when dropped
  std::string text;                            // when failed
};

// Chooses the device (avoiding a Bluetooth headset when a better microphone
// exists), resets the buffer for its format and starts the input stream.
CaptureStart start_capture(audio::AudioInput& input,
                           const std::shared_ptr<SharedRecording>& recording);

// Interleaved frames to mono: each frame's float sum times 1/n; a trailing
// partial frame is dropped.
std::vector<float> mix_to_mono(std::span<const float> block, std::size_t channels);

// One captured block into the take (under the buffer's mutex): mixed down,
// cut at max_samples, which sets `full`.
void append_samples(RecordingBuffer& buffer, std::span<const float> block);

// A block in the stream's sample format as floats; empty for formats the
// recorder cannot use.
std::vector<float> block_to_float(std::span<const std::byte> block, audio::SampleFormat format);

struct RecorderStartFailure {
  bool no_input_device = false;
  std::string text;  // "audio thread died", or why the device could not start
};

class Recorder;
void stop_capture(Recorder& recorder);
std::expected<Recorder, RecorderStartFailure> start_recorder(
    std::shared_ptr<audio::AudioInput> input, std::shared_ptr<SharedRecording> recording,
    std::shared_ptr<std::atomic<bool>> active, std::function<void()> level_meter);

// One running take. Dropping it ends the take without a result.
class Recorder {
 public:
  Recorder(Recorder&&) noexcept;
  Recorder& operator=(Recorder&&) = delete;
  ~Recorder();

  const std::shared_ptr<SharedRecording>& recording() const { return m_recording; }
  const std::shared_ptr<std::atomic<bool>>& active() const { return m_active; }

 private:
  struct StopSignal;
  Recorder() = default;
  friend void stop_capture(Recorder& recorder);
  friend std::expected<Recorder, RecorderStartFailure> start_recorder(
      std::shared_ptr<audio::AudioInput> input, std::shared_ptr<SharedRecording> recording,
      std::shared_ptr<std::atomic<bool>> active, std::function<void()> level_meter);

  std::shared_ptr<StopSignal> m_stop;
  std::shared_ptr<SharedRecording> m_recording;
  std::shared_ptr<std::atomic<bool>> m_active;
  std::thread m_audio_thread;
  std::thread m_meter_thread;
};

// Starts the audio thread for a new take and waits for it to open the
// device; on success also starts `level_meter` (which should loop while
// `active` is true) on its own thread.
std::expected<Recorder, RecorderStartFailure> start_recorder(
    std::shared_ptr<audio::AudioInput> input, std::shared_ptr<SharedRecording> recording,
    std::shared_ptr<std::atomic<bool>> active, std::function<void()> level_meter);

// Listens on for 200–600 ms until the microphone goes quiet, stops the take,
// and returns it as 16 kHz WAV bytes; nothing when silent or empty.
std::optional<std::string> finish_capture(Recorder recorder);

// Ends the take without a result: clears `active`, stops the audio thread
// (which closes the device) and joins the meter thread.
void stop_capture(Recorder& recorder);

}  // namespace kiv::speech
