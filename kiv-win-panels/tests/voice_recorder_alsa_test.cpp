#include <gtest/gtest.h>

#include "base/channel.h"
#include "kiv-win-panels/voice_recorder.h"
#include "testkit_alsa/alsa_test_config.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::panels {
namespace {

using testkit::TestPcm;

// The test device is not clocked: it fills the 300-second limit at once,
// and the recording must then end by itself as a full one does.
TEST(VoiceRecorderAlsa, AFullRecordingStopsByItselfAndKeepsTheSpeech) {
  testkit::TempFolder folder;
  auto speech = testkit::make_speech_raw(folder.path(), "speech", "hello there");
  ASSERT_TRUE(speech) << speech.error().message;
  testkit::AlsaTestConfig config(folder.path(),
                                 {{"default", "Test Microphone", TestPcm::Kind::file, *speech}});
  auto [bars_out, bars_in] = make_channel<std::size_t>();
  auto [stopped_out, stopped_in] = make_channel<bool>();
  auto recorder = speech_voice_recorder(audio::alsa_audio_input());
  auto recording = recorder->start_recording(
      [bars_out](std::span<const float> bars) { bars_out.send(bars.size()); },
      [stopped_out] { stopped_out.send(true); });
  ASSERT_TRUE(recording);
  ASSERT_TRUE(stopped_in.recv_for(std::chrono::seconds(120)));
  auto bars = bars_in.recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(bars);
  EXPECT_EQ(*bars, kLevelBars);
  EXPECT_FALSE((*recording)->device_lost());
  auto wav = (*recording)->finish();
  ASSERT_TRUE(wav);
  EXPECT_TRUE(wav->starts_with("RIFF"));
}

TEST(VoiceRecorderAlsa, AFailingMicrophoneIsReported) {
  testkit::TempFolder folder;
  testkit::AlsaTestConfig config(folder.path(),
                                 {{"default", "Old Phone Line", TestPcm::Kind::mu_law, {}}});
  testing::internal::CaptureStderr();
  auto recording = speech_voice_recorder(audio::alsa_audio_input())->start_recording({}, {});
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(recording);
  EXPECT_EQ(recording.error().fault, RecordStartFault::microphone_failed);
  EXPECT_EQ(recording.error().reason, "unsupported sample format mu_law");
  EXPECT_EQ(printed, "kiv: microphone failed: unsupported sample format mu_law\n");
}

}  // namespace
}  // namespace kiv::panels
