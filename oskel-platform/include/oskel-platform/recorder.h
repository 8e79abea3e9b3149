#pragma once
// The recorder: audio from a synthetic source (reproducible in tooling
// runs), a live input level for a meter, and a 16-bit mono PCM WAV file
// written when the recording's scheduled end comes. The UI thread keeps a
// list of its recorders and polls them once per frame.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "oskel/live_signal.h"

namespace oskel {

// A 220 Hz tone swelling and fading every 1.6 s, peaking at 0.3.
struct SpeechLikeSource {};
struct SilenceSource {};
struct ToneSource {
  double frequency = 440;
  double amplitude = 1;
};
// Looped; silence when empty.
struct SamplesSource {
  std::shared_ptr<const std::vector<float>> samples;
};
using RecorderSource = std::variant<SpeechLikeSource, SilenceSource, ToneSource, SamplesSource>;

// The source's value at sample `index` (t = index / sample_rate).
float recorder_source_sample(const RecorderSource& source, std::uint64_t index,
                             std::uint32_t sample_rate);

// `count` samples of the source as a 44-byte-header PCM WAV file.
kiv::Result<void> write_recording_wav(const std::string& path, const RecorderSource& source,
                                      std::uint32_t sample_rate, std::uint64_t count);

struct RecorderStatus {
  enum class Kind : std::uint8_t {
    Idle = 0,
    Starting = 1,
    Recording = 2,
    Paused = 3,
    Stopped = 4,
    MicrophoneLost = 5,
    RecordingFailed = 6,
  };
  Kind kind = Kind::Idle;
  std::string text;  // MicrophoneLost and RecordingFailed only
};

// A recording in progress and its meter.
struct ActiveRecording {
  std::optional<double> end_time;  // in elapsed seconds
  RecorderSource source;
  std::uint32_t sample_rate = 16000;
  std::string path;
  std::uint64_t processed = 0;  // samples analysed so far
  double mean_square = 0;       // smoothed
  double peak_db = -160;
};

struct SavedRecording {
  std::string path;
  double duration = 0;  // seconds
};

// Behind the recorder's state mutex.
struct RecorderState {
  RecorderStatus status;
  std::uint64_t status_version = 0;
  double elapsed = 0;
  // The clock time at which the current run started, with `elapsed` then.
  std::optional<std::pair<double, double>> anchor;
  bool use_media_clock = false;  // else the process's monotonic clock
  std::optional<ActiveRecording> recording;
  std::array<float, 2> levels{-160, -160};  // RMS and peak, dBFS
  std::optional<SavedRecording> saved;
};

struct Recorder {
  std::mutex state_mutex;
  RecorderState state;
  // The meter position 0..1.
  std::shared_ptr<LiveSignal> level = LiveSignal::make();
  // Told when `status_version` moved on; called with no recorder lock held.
  std::mutex callback_mutex;
  std::shared_ptr<const std::function<void()>> on_change;
  std::uint64_t reported_version = 0;
};

// A recorder in `Recording` with `recording`, listed on the calling thread.
std::shared_ptr<Recorder> recorder_start(ActiveRecording recording, bool use_media_clock);

// Moves `elapsed` on while recording; a clock that went back loses nothing.
void recorder_advance_clock(RecorderState& state);
// Replaces the status when it differs (kind, and text for the two failures).
void recorder_set_status(RecorderState& state, RecorderStatus status);

// Once per frame on the UI thread: clocks, meters, and recordings whose end
// has come are written out.
void poll_recorders();
// The media clock restarted from 0: recordings go on where they were.
void reset_recorders();

}  // namespace oskel
