/*
 * Captures audio on a dedicated thread that opens the input stream, reports through a promise
 * whether that worked, then sleeps until told to stop and closes the stream itself. The caller
 * holds a Recorder that owns this thread and an optional level meter thread. Samples travel
 * through the SharedRecording, whose mutex guards its buffer. Stopping goes through stop_capture,
 * from the destructor or from finish_capture, which turns the samples into a WAV.
 */
#include "kiv-speech/recorder.h"

#include <chrono>
#include <condition_variable>
#include <future>

#include "kiv-speech/speech_audio.h"

namespace kiv::speech {

using namespace std::chrono_literals;

// The stop channel of the audio thread: a stop message and the loss of the
// sender read alike.
struct Recorder::StopSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;

  void send() {
    {
      // The flag changes under the mutex, so a waiter cannot test it, miss the notification and
      // then sleep for good.
      std::lock_guard lock(mutex);
      stopped = true;
    }
    changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    // Returns at once if the stop was sent before the wait began.
    changed.wait(lock, [&] { return stopped; });
  }
};

// Leaves the source with null pointers and no joinable threads, so its destructor finds nothing to
// stop.
Recorder::Recorder(Recorder&& other) noexcept
    : m_stop(std::move(other.m_stop)),
      m_recording(std::move(other.m_recording)),
      m_active(std::move(other.m_active)),
      m_audio_thread(std::move(other.m_audio_thread)),
      m_meter_thread(std::move(other.m_meter_thread)) {}

Recorder::~Recorder() {
  stop_capture(*this);
}

// Can run twice on one recorder: after finish_capture calls it, the destructor finds the threads
// no longer joinable. The stop is sent before the join, since the audio thread would otherwise
// wait forever.
void stop_capture(Recorder& recorder) {
  if (recorder.m_active) recorder.m_active->store(false);
  if (recorder.m_stop) recorder.m_stop->send();
  if (recorder.m_audio_thread.joinable()) recorder.m_audio_thread.join();
  if (recorder.m_meter_thread.joinable()) {
    // A thread cannot join itself, so a stop issued from the meter thread detaches it instead.
    if (recorder.m_meter_thread.get_id() == std::this_thread::get_id()) {
      recorder.m_meter_thread.detach();
    } else {
      recorder.m_meter_thread.join();
    }
  }
}

std::expected<Recorder, RecorderStartFailure> start_recorder(
    std::shared_ptr<audio::AudioInput> input, std::shared_ptr<SharedRecording> recording,
    std::shared_ptr<std::atomic<bool>> active, std::function<void()> level_meter) {
  auto stop = std::make_shared<Recorder::StopSignal>();
  std::promise<CaptureStart> reply;
  std::future<CaptureStart> replied = reply.get_future();

  Recorder recorder;
  recorder.m_stop = stop;
  recorder.m_recording = recording;
  recorder.m_active = active;
  recorder.m_audio_thread =
      std::thread([input, recording, stop, reply = std::move(reply)]() mutable {
        CaptureStart start = start_capture(*input, recording);
        // The stream is taken out before the reply is sent, so the caller never owns it.
        std::unique_ptr<audio::InputStream> stream = std::move(start.stream);
        bool started = start.kind == CaptureStart::Kind::started;
        reply.set_value(std::move(start));
        if (!started) return;
        stop->wait();
        stream.reset();  // closes the device on this thread, where it was opened
      });

  CaptureStart start;
  try {
    start = replied.get();
  } catch (const std::future_error&) {
    return std::unexpected(RecorderStartFailure{false, "audio thread died"});
  }
  if (start.kind != CaptureStart::Kind::started) {
    // Returning here destroys the local recorder, which joins the audio thread.
    return std::unexpected(RecorderStartFailure{start.kind == CaptureStart::Kind::no_input_device,
                                                std::move(start.text)});
  }
  if (level_meter) recorder.m_meter_thread = std::thread(std::move(level_meter));
  return recorder;
}

std::optional<std::string> finish_capture(Recorder recorder) {
  const std::shared_ptr<SharedRecording> recording = recorder.recording();
  auto started = std::chrono::steady_clock::now();
  while (true) {
    std::this_thread::sleep_for(20ms);
    // Held for one pass only, so it is released before stop_capture joins the threads.
    std::lock_guard lock(recording->mutex);
    const RecordingBuffer& buffer = recording->buffer;
    if (buffer.full || buffer.device_lost) break;
    auto elapsed = std::chrono::steady_clock::now() - started;
    if (elapsed >= 600ms) break;
    // Capture runs on for at least 200 ms and about 600 ms at most, unless the buffer fills or the
    // device is lost.
    if (elapsed < 200ms) continue;
    // Stop as soon as the last tenth of a second is quiet.
    std::size_t tail = std::min<std::size_t>(buffer.sample_rate / 10, buffer.samples.size());
    if (tail == 0) break;
    std::span<const float> last(buffer.samples.data() + buffer.samples.size() - tail, tail);
    if (!is_sound_level(window_level_db(last))) break;
  }
  stop_capture(recorder);
  std::lock_guard lock(recording->mutex);
  return speech_wav(recording->buffer.samples, recording->buffer.sample_rate);
}

}  // namespace kiv::speech
