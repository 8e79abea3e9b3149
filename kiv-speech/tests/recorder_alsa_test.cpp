// The recorder against real ALSA capture devices: `file` PCMs that read
// speech made with espeak-ng. These devices are not clocked, so a take fills
// its 300-second limit almost at once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "kiv-speech/recorder.h"
#include "kiv-speech/speech_audio.h"
#include "testkit_alsa/alsa_test_config.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using testkit::TestPcm;

// Each frame is four bytes, left then right as 16-bit integers in the host's byte order. The
// division by 4 drops a ragged end, and a file that cannot be opened gives an empty vector. A
// frame of 16384 and 0 becomes (0.5 + 0) * 0.5 = 0.25.
std::vector<float> mono_of_raw_stereo(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<float> mono(bytes.size() / 4);
  for (std::size_t f = 0; f < mono.size(); ++f) {
    int16_t left, right;
    std::memcpy(&left, bytes.data() + 4 * f, 2);
    std::memcpy(&right, bytes.data() + 4 * f + 2, 2);
    mono[f] = (static_cast<float>(left) / 32768.0f + static_cast<float>(right) / 32768.0f) * 0.5f;
  }
  return mono;
}

TEST(RecorderOnAlsa, RecordsTheBuiltInMicrophoneInsteadOfTheHeadset) {
  testkit::TempFolder folder;
  auto headset = testkit::make_speech_raw(folder.path(), "headset", "this is the headset");
  auto builtin =
      testkit::make_speech_raw(folder.path(), "builtin", "buy milk comma eggs comma and bread");
  ASSERT_TRUE(headset && builtin);
  testkit::AlsaTestConfig config(
      folder.path(), {{"default", "Desk Bluetooth Headset", TestPcm::Kind::file, *headset},
                      {"builtin", "Built-in Microphone", TestPcm::Kind::file, *builtin}});

  auto recording = std::make_shared<SharedRecording>();
  auto active = std::make_shared<std::atomic<bool>>(true);
  // The notice is printed while the recorder starts, so stderr is captured around that call alone.
  testing::internal::CaptureStderr();
  auto recorder = start_recorder(audio::alsa_audio_input(), recording, active, {});
  std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(recorder.has_value()) << recorder.error().text;
  EXPECT_EQ(printed, "microphone: Built-in Microphone stands in for the Bluetooth default\n");

  // The unclocked device reaches the 300-second limit quickly.
  auto deadline = std::chrono::steady_clock::now() + 120s;
  // The lock lives for one pass of the loop, so the buffer is free between polls. Running into the
  // deadline does not fail here; the check of `full` below reports it.
  while (std::chrono::steady_clock::now() < deadline) {
    std::lock_guard lock(recording->mutex);
    if (recording->buffer.full) break;
  }
  auto wav = finish_capture(std::move(*recorder));
  {
    std::lock_guard lock(recording->mutex);
    EXPECT_TRUE(recording->buffer.full);
    // 48,000 * 300 = 14,400,000, so the limit counts mixed mono samples even though the device has
    // two channels.
    EXPECT_EQ(recording->buffer.samples.size(), 14'400'000u);
    EXPECT_EQ(recording->buffer.sample_rate, 48'000u);
    EXPECT_EQ(recording->buffer.channels, 2u);
  }
  ASSERT_TRUE(wav.has_value());
  // A third of the 14,400,000 samples remain at 16 kHz, at two bytes each, after a 44-byte header.
  ASSERT_EQ(wav->size(), 44u + 2 * 4'800'000);
  auto audio = read_speech_wav(*wav);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->rate, 16'000u);

  // The speech comes through sample for sample, as the file mixed down and
  // resampled on its own (the file is followed by silence in both).
  std::vector<float> expected_input = mono_of_raw_stereo(*builtin);
  // Three input samples make one output sample. The length is taken before the second of silence
  // is added, so the comparison covers speech alone.
  std::size_t speech_length = expected_input.size() / 3;
  expected_input.resize(expected_input.size() + 48'000, 0.0f);
  // The expected audio also goes through the WAV encoder and reader, so both sides carry the same
  // rounding and can be compared exactly.
  auto expected = read_speech_wav(encode_wav(resample(expected_input, 48'000, 16'000), 16'000));
  ASSERT_TRUE(expected.has_value());
  ASSERT_GT(speech_length, 16'000u);
  for (std::size_t k = 0; k < speech_length; ++k) {
    ASSERT_EQ(audio->samples[k], expected->samples[k]) << "at " << k;
  }
  // Two silent signals would also match sample for sample; the level check rules that out.
  EXPECT_GT(window_level_db(std::span(audio->samples).first(speech_length)), -30.0);
}

TEST(RecorderOnAlsa, ReportsADeviceThatCannotStart) {
  testkit::TempFolder folder;
  testkit::AlsaTestConfig config(folder.path(),
                                 {{"default", "Old Phone Line", TestPcm::Kind::mu_law, {}}});
  auto recording = std::make_shared<SharedRecording>();
  auto failure = start_recorder(audio::alsa_audio_input(), recording,
                                std::make_shared<std::atomic<bool>>(true), {});
  ASSERT_FALSE(failure.has_value());
  EXPECT_EQ(failure.error().text, "unsupported sample format mu_law");

  // The raw file is never created, so the device is listed but cannot be opened.
  testkit::AlsaTestConfig gone(folder.path(), {{"default", "USB Mic", TestPcm::Kind::file,
                                                folder.path() / "unplugged.raw"}});
  auto missing = start_recorder(audio::alsa_audio_input(), recording,
                                std::make_shared<std::atomic<bool>>(true), {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "device no longer available");

  // With no device at all, the caller is told by the `no_input_device` flag and not by a text.
  testkit::AlsaTestConfig empty(folder.path(), {});
  auto none = start_recorder(audio::alsa_audio_input(), recording,
                             std::make_shared<std::atomic<bool>>(true), {});
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().no_input_device);
}

}  // namespace
}  // namespace kiv::speech
