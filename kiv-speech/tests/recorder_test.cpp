/*
 * Tests the recorder in three layers: the pure helpers for names, mixing and sample formats, the
 * choice of device in `start_capture`, and whole takes from `start_recorder` to `finish_capture`.
 * `FakeInput` replaces the audio layer, and its stream pushes blocks from its own thread at the
 * pace of a real device, so the takes are bounded by wall-clock times. `record` runs one such take
 * and returns the WAV with its timings. The recorder, the meter function and the test share an
 * `active` flag, which has to be cleared for the meter function to return.
 */
#include "kiv-speech/recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "kiv-speech/speech_audio.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using audio::InputConfig;
using audio::InputDevice;
using audio::SampleFormat;

TEST(Recorder, ClassifiesDeviceNames) {
  struct Case {
    const char* name;
    DeviceClass expected;
  };
  // Several names fit more than one class and so fix the order of the tests: "iPhone Microphone"
  // is virtual although it names a microphone. "LOOPBACK AUDIO" shows that case is ignored, and an
  // empty name falls through to `other`.
  const Case cases[] = {
      {"MacBook Pro Microphone", DeviceClass::built_in},
      {"BlackHole 2ch", DeviceClass::virtual_device},
      {"Galaxy Buds", DeviceClass::bluetooth},
      {"iPhone Microphone", DeviceClass::virtual_device},
      {"Internal Microphone", DeviceClass::built_in},
      {"Built-in Microphone", DeviceClass::built_in},
      {"Desk Bluetooth Headset", DeviceClass::bluetooth},
      {"Built-in Bluetooth Bridge", DeviceClass::bluetooth},  // Bluetooth is tested first
      {"USB Mic", DeviceClass::other},
      {"LOOPBACK AUDIO", DeviceClass::virtual_device},
      {"Realtek Microphone Array", DeviceClass::built_in},
      {"", DeviceClass::other},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_input_device(c.name), c.expected) << c.name;
}

TEST(Recorder, MixesAndCapsTheTake) {
  // With two channels, (0.5 + 0.25) / 2 = 0.375 and (1.0 + 0.0) / 2 = 0.5; the lone 0.75 is an
  // incomplete frame and is dropped.
  EXPECT_EQ(mix_to_mono(std::vector<float>{0.5f, 0.25f, 1.0f, 0.0f, 0.75f}, 2),
            (std::vector<float>{0.375f, 0.5f}));
  EXPECT_TRUE(mix_to_mono(std::vector<float>{0.5f}, 2).empty());
  // A channel count of zero is treated as mono, so the samples pass through unchanged.
  EXPECT_EQ(mix_to_mono(std::vector<float>{0.1f, 0.2f}, 0), (std::vector<float>{0.1f, 0.2f}));
  // The expected value multiplies by the reciprocal because the comparison is exact, and a
  // division by 3 may round differently.
  EXPECT_EQ(mix_to_mono(std::vector<float>{0.1f, 0.2f, 0.3f}, 3)[0],
            (0.1f + 0.2f + 0.3f) * (1.0f / 3.0f));

  RecordingBuffer buffer;
  buffer.channels = 1;
  buffer.max_samples = 10;
  append_samples(buffer, std::vector<float>(6, 0.1f));
  EXPECT_FALSE(buffer.full);
  append_samples(buffer, std::vector<float>(4, 0.2f));  // fills it exactly
  EXPECT_TRUE(buffer.full);
  // The buffer is already full, so this block is ignored whole and the last sample stays 0.2.
  append_samples(buffer, std::vector<float>(4, 0.3f));
  EXPECT_EQ(buffer.samples.size(), 10u);
  EXPECT_EQ(buffer.samples.back(), 0.2f);

  RecordingBuffer over;
  over.max_samples = 5;
  // A block that crosses the limit is cut, not refused: five of the seven samples are kept.
  append_samples(over, std::vector<float>(7, 0.1f));
  EXPECT_TRUE(over.full);
  EXPECT_EQ(over.samples.size(), 5u);
}

// Copies the values as they lie in memory, so the blocks have the host's byte order, like those a
// device delivers.
template <class T>
std::vector<std::byte> bytes_of(std::initializer_list<T> values) {
  std::vector<std::byte> out(values.size() * sizeof(T));
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

// Integer formats are scaled by half their range, and unsigned ones are first shifted down by it:
// for u8, (192 - 128) / 128 = 0.5, and for u16, (49152 - 32768) / 32768 = 0.5. Floats are not
// clamped, so -2.0 stays as it is.
TEST(Recorder, ConvertsEverySampleFormat) {
  using V = std::vector<float>;
  EXPECT_EQ(block_to_float(bytes_of<int8_t>({-128, 64}), SampleFormat::i8), (V{-1.0f, 0.5f}));
  EXPECT_EQ(block_to_float(bytes_of<uint8_t>({0, 128, 192}), SampleFormat::u8),
            (V{-1.0f, 0.0f, 0.5f}));
  EXPECT_EQ(block_to_float(bytes_of<int16_t>({-32768, 16384}), SampleFormat::i16),
            (V{-1.0f, 0.5f}));
  EXPECT_EQ(block_to_float(bytes_of<uint16_t>({0, 49152}), SampleFormat::u16), (V{-1.0f, 0.5f}));
  EXPECT_EQ(block_to_float(bytes_of<int32_t>({INT32_MIN, 1 << 30}), SampleFormat::i32),
            (V{-1.0f, 0.5f}));
  EXPECT_EQ(block_to_float(bytes_of<uint32_t>({0u, 0xC0000000u}), SampleFormat::u32),
            (V{-1.0f, 0.5f}));
  EXPECT_EQ(block_to_float(bytes_of<float>({0.25f, -2.0f}), SampleFormat::f32), (V{0.25f, -2.0f}));
  EXPECT_EQ(block_to_float(bytes_of<double>({0.1}), SampleFormat::f64), (V{0.1f}));
  // A format without a conversion gives an empty block instead of wrong samples.
  EXPECT_TRUE(block_to_float(bytes_of<int32_t>({1}), SampleFormat::i24).empty());
  // A ragged block never reads past its end.
  EXPECT_EQ(block_to_float(std::vector<std::byte>(3), SampleFormat::i16).size(), 1u);
}

// A scripted audio layer: devices by name, and streams that deliver mono f32
// blocks of 10 ms in real time from a signal function.
class FakeInput : public audio::AudioInput {
 public:
  // The device reported as the system default; empty means that there is none.
  std::optional<InputDevice> fallback;
  std::vector<InputDevice> devices;
  InputConfig config{1, 48000, SampleFormat::f32, "f32"};
  std::function<float(std::size_t)> signal;  // none: the stream delivers nothing
  // The id of the device last opened. It is written to this object, so a test that reads it must
  // pass the fake by reference and not a copy.
  std::string opened;
  // Called inside `start`, before the first block, with the stream's error callback, so a test can
  // raise an error at a known moment.
  std::function<void(const audio::ErrorCallback&)> after_start;

  std::optional<InputDevice> default_input_device() override { return fallback; }
  std::vector<InputDevice> input_devices() override { return devices; }
  Result<InputConfig> default_input_config(const InputDevice&) override { return config; }
  Result<std::unique_ptr<audio::InputStream>> build_input_stream(
      const InputDevice& device, const InputConfig&, audio::DataCallback on_data,
      audio::ErrorCallback on_error) override {
    // The stream gets its own copy of the signal and the hook, so it does not point back into this
    // object.
    opened = device.id;
    return std::unique_ptr<audio::InputStream>(
        std::make_unique<Stream>(signal, std::move(on_data), std::move(on_error), after_start));
  }

 private:
  class Stream : public audio::InputStream {
   public:
    Stream(std::function<float(std::size_t)> signal, audio::DataCallback on_data,
           audio::ErrorCallback on_error,
           std::function<void(const audio::ErrorCallback&)> after_start)
        : m_signal(std::move(signal)),
          m_on_data(std::move(on_data)),
          m_on_error(std::move(on_error)),
          m_after_start(std::move(after_start)) {}
    // The thread uses `this`, so it must end before the members go away. The join also means that
    // no data callback runs after destruction. A stream without a signal has no thread to join.
    ~Stream() override {
      m_stop = true;
      if (m_thread.joinable()) m_thread.join();
    }
    Result<void> start() override {
      if (m_after_start) m_after_start(m_on_error);
      // Without a signal the start still succeeds, which gives a take that runs but stays empty.
      if (!m_signal) return {};
      m_thread = std::thread([this] {
        // The index runs on across blocks, so the signal has no seams. A block of 480 samples at
        // 48,000 Hz lasts 10 ms.
        std::size_t at = 0;
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
          std::vector<float> block(480);
          for (float& x : block) x = m_signal(at++);
          m_on_data(std::as_bytes(std::span(block)));
          // The next time is counted from the previous one and not from now, so delays do not add
          // up and the average rate holds.
          next += 10ms;
          std::this_thread::sleep_until(next);
        }
      });
      return {};
    }

   private:
    std::function<float(std::size_t)> m_signal;
    audio::DataCallback m_on_data;
    audio::ErrorCallback m_on_error;
    std::function<void(const audio::ErrorCallback&)> m_after_start;
    // Set by the destroying thread and read by the stream's thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
  };
};

InputDevice named(const char* id, const char* name) {
  return InputDevice{id, name};
}

TEST(Recorder, ChoosesTheInputDevice) {
  const std::string notice = " stands in for the Bluetooth default\n";
  struct Case {
    std::optional<InputDevice> fallback;
    std::vector<InputDevice> devices;
    std::string opened;
    std::string printed;
  };
  const InputDevice headset = named("default", "Desk Bluetooth Headset");
  // A Bluetooth default gives way to another kind of device when one is listed: the USB microphone
  // wins over a loopback listed before it, yet a loopback alone is still taken. With nothing else
  // to use, the default is opened without a notice. Nor is there a notice when no default exists,
  // since nothing was replaced.
  const Case cases[] = {
      {headset,
       {named("bt", "Desk Bluetooth Headset"), named("mic", "Built-in Microphone")},
       "mic",
       "microphone: Built-in Microphone" + notice},
      {headset, {named("bt", "Desk Bluetooth Headset")}, "default", ""},
      {named("default", "Studio Desk"), {named("mic", "Built-in Microphone")}, "default", ""},
      {headset,
       {named("lo", "Loopback Audio"), named("usb", "USB Mic")},
       "usb",
       "microphone: USB Mic" + notice},
      {headset, {named("lo", "Loopback Audio")}, "lo", "microphone: Loopback Audio" + notice},
      {headset, {}, "default", ""},
      {std::nullopt, {named("lo", "Loopback Audio"), named("bt", "AirPods")}, "lo", ""},
  };
  for (const Case& c : cases) {
    // No signal is set, so the streams start without a thread and just the choice of device is
    // tested.
    FakeInput input;
    input.fallback = c.fallback;
    input.devices = c.devices;
    auto recording = std::make_shared<SharedRecording>();
    testing::internal::CaptureStderr();
    CaptureStart start = start_capture(input, recording);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(start.kind, CaptureStart::Kind::started);
    EXPECT_EQ(input.opened, c.opened);
    EXPECT_EQ(printed, c.printed);
  }
  FakeInput nothing;
  auto recording = std::make_shared<SharedRecording>();
  EXPECT_EQ(start_capture(nothing, recording).kind, CaptureStart::Kind::no_input_device);
}

TEST(Recorder, ResetsTheBufferAndRefusesUnusableFormats) {
  FakeInput input;
  input.fallback = named("default", "Mic");
  input.config = {0, 44100, SampleFormat::i24, "i24"};
  auto recording = std::make_shared<SharedRecording>();
  // Leftovers of an earlier take; a new start must clear them even when it then fails.
  recording->buffer.samples = {0.1f, 0.2f};
  recording->buffer.full = true;
  CaptureStart start = start_capture(input, recording);
  EXPECT_EQ(start.kind, CaptureStart::Kind::failed);
  EXPECT_EQ(start.text, "unsupported sample format i24");
  EXPECT_TRUE(recording->buffer.samples.empty());
  EXPECT_EQ(recording->buffer.channels, 1u);  // a channel count of 0 counts as 1
  // The limit is set from the device's rate before the format is refused: 44,100 * 300 =
  // 13,230,000 samples.
  EXPECT_EQ(recording->buffer.max_samples, 44100u * 300);
  EXPECT_FALSE(recording->buffer.full);

  // `start_recorder` passes the same refusal on as an error, and the flag separates it from having
  // no device.
  auto failure = start_recorder(std::make_shared<FakeInput>(input), recording,
                                std::make_shared<std::atomic<bool>>(true), {});
  ASSERT_FALSE(failure.has_value());
  EXPECT_FALSE(failure.error().no_input_device);
  EXPECT_EQ(failure.error().text, "unsupported sample format i24");
  auto none = start_recorder(std::make_shared<FakeInput>(), recording,
                             std::make_shared<std::atomic<bool>>(true), {});
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().no_input_device);
}

// The outcome of one take. `wav` is empty when there was nothing to keep, and `finish_time` covers
// `finish_capture` alone, without the talking before it.
struct Take {
  std::optional<std::string> wav;
  std::chrono::steady_clock::duration finish_time;
  std::size_t meter_loops;
};

// Takes the input by value because it sets the default device and then moves it into shared
// ownership. A failed start is reported here and returns an empty take, so the recorder is not
// read when it holds an error.
Take record(FakeInput input, std::chrono::milliseconds talk) {
  input.fallback = named("default", "Mic");
  auto recording = std::make_shared<SharedRecording>();
  auto active = std::make_shared<std::atomic<bool>>(true);
  auto meter_loops = std::make_shared<std::atomic<std::size_t>>(0);
  auto recorder = start_recorder(std::make_shared<FakeInput>(std::move(input)), recording, active,
                                 [active, meter_loops] {
                                   // The function has to watch the flag and return once it is
                                   // cleared; the count proves that it ran during the take.
                                   while (active->load()) {
                                     ++*meter_loops;
                                     std::this_thread::sleep_for(16ms);
                                   }
                                 });
  EXPECT_TRUE(recorder.has_value());
  if (!recorder) return {};
  std::this_thread::sleep_for(talk);
  auto started = std::chrono::steady_clock::now();
  std::optional<std::string> wav = finish_capture(std::move(*recorder));
  auto finish_time = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(active->load());
  return {std::move(wav), finish_time, meter_loops->load()};
}

// A steady tone with a peak of 0.3. At 48,000 Hz, a step of 0.05 radians per sample is about 382
// Hz.
float speech_like(std::size_t i) {
  return 0.3f * std::sin(static_cast<float>(i) * 0.05f);
}

TEST(Recorder, KeepsListeningWhileTheSpeakerGoesOn) {
  FakeInput input;
  input.signal = speech_like;
  Take take = record(std::move(input), 300ms);
  // The tone never falls quiet, so the tail runs to its full length instead of ending at a check.
  EXPECT_GE(take.finish_time, 600ms);
  ASSERT_TRUE(take.wav.has_value());
  EXPECT_GT(take.meter_loops, 0u);
  auto audio = read_speech_wav(*take.wav);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->rate, 16000u);
  EXPECT_GE(audio->samples.size(), 16000u * 9 / 10 / 1);  // ~0.9 s of talk and tail
}

TEST(Recorder, StopsEarlyOnceTheRoomIsQuiet) {
  FakeInput input;
  // Speech for 300 ms, then silence: the tail ends at the first quiet check.
  input.signal = [](std::size_t i) { return i < 14400 ? speech_like(i) : 0.0f; };
  // Sample 14,400 is reached at 300 ms, so the room has already been quiet for about 100 ms when
  // the take is finished.
  Take take = record(std::move(input), 400ms);
  // Even in a quiet room some tail is recorded, so the time has a lower bound as well; the upper
  // bound is the full tail of a speaker who goes on.
  EXPECT_GE(take.finish_time, 200ms);
  EXPECT_LT(take.finish_time, 600ms);
  EXPECT_TRUE(take.wav.has_value());

  // Samples do arrive here, but a take that is silent throughout gives no WAV either.
  FakeInput silent;
  silent.signal = [](std::size_t) { return 0.0f; };
  EXPECT_FALSE(record(std::move(silent), 100ms).wav.has_value());
}

TEST(Recorder, ATakeWithoutSamplesGivesNothing) {
  FakeInput input;  // the stream never delivers a block
  Take take = record(std::move(input), 0ms);
  EXPECT_FALSE(take.wav.has_value());
}

TEST(Recorder, ALostDeviceEndsTheTailAtOnce) {
  FakeInput input;
  input.signal = speech_like;
  input.after_start = [](const audio::ErrorCallback& on_error) {
    // The error comes while the stream is still starting, so the recorder must be able to take it
    // that early. The fake goes on delivering blocks, so the callback is the one sign that the
    // device is lost.
    on_error({audio::StreamError::Kind::device_not_available, "device no longer available"});
  };
  testing::internal::CaptureStderr();
  Take take = record(std::move(input), 100ms);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "microphone stream error: device no longer available\n");
  // Shorter than the shortest tail of a quiet room, so the tail was cut off and did not end at a
  // quiet check.
  EXPECT_LT(take.finish_time, 200ms);
  EXPECT_TRUE(take.wav.has_value());  // what came before is kept
}

TEST(Recorder, DroppingARecorderStopsItsThreads) {
  FakeInput input;
  input.fallback = named("default", "Mic");
  input.signal = speech_like;
  auto active = std::make_shared<std::atomic<bool>>(true);
  auto recording = std::make_shared<SharedRecording>();
  {
    // The recorder leaves this scope without `finish_capture`, so its destruction has to clear the
    // flag; otherwise the meter function would loop for good.
    auto recorder =
        start_recorder(std::make_shared<FakeInput>(std::move(input)), recording, active, [active] {
          while (active->load()) std::this_thread::sleep_for(5ms);
        });
    ASSERT_TRUE(recorder.has_value());
    // Long enough for several 10 ms blocks, so the buffer holds samples when the recorder goes.
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(active->load());
  std::lock_guard lock(recording->mutex);
  std::size_t held = recording->buffer.samples.size();
  EXPECT_GT(held, 0u);
}

}  // namespace
}  // namespace kiv::speech
