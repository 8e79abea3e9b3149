/*
 * Tests the WAV writer byte by byte and the recorder as it follows the media clock. No test waits
 * for real time: follow_clock starts a recorder at clock time 0 and anchors it with a first poll,
 * then poll_at moves the clock and polls, after which the state can be read. The clock is shared
 * state, so follow_clock sets it back to 0 before the recorder starts.
 */
#include "oskel-platform/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "oskel-platform/media_clock.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// Each byte goes through uint8_t first, since a plain char may be negative and its sign would
// spill into the higher bytes. The bytes 80 3E 00 00 give 16000.
std::uint32_t le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
// Reads sample i of a 16-bit mono file, low byte first, after the 44-byte header: sample 1 lies in
// bytes 46 and 47.
std::int16_t sample(const std::string& b, std::size_t i) {
  return std::int16_t(std::uint16_t(std::uint8_t(b[44 + 2 * i])) |
                      std::uint16_t(std::uint8_t(b[45 + 2 * i])) << 8);
}

TEST(RecorderWav, HeaderAndSamples) {
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "r.wav").string();
  ASSERT_TRUE(write_recording_wav(path, SpeechLikeSource{}, 16000, 40000));  // 2.5 s
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(b.size(), 44u + 80000u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 80044 - 8 = 80036.
  EXPECT_EQ(le32(b, 4), 80036u);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 24), 16000u);
  // Bytes per second: 16000 samples of 2 bytes.
  EXPECT_EQ(le32(b, 28), 32000u);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 40), 80000u);
  // At 0.8 s the swell peaks at 0.3; 220 Hz is at a crest 1/880 s later.
  EXPECT_NEAR(sample(b, 12818), 0.3 * 32767, 40);

  // Samples beyond full scale are clamped, and scaling by 32767 on both sides makes the lowest
  // value -32767. Four samples are asked of a source with three, so the last one wraps to the
  // first.
  auto loud = std::make_shared<const std::vector<float>>(std::vector<float>{2.0f, -2.0f, 0.5f});
  ASSERT_TRUE(write_recording_wav(path, SamplesSource{loud}, 8000, 4));
  std::ifstream again(path, std::ios::binary);
  const std::string c((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(sample(c, 0), 32767);
  EXPECT_EQ(sample(c, 1), -32767);
  EXPECT_EQ(sample(c, 2), 16384);  // 16383.5 rounds away from zero
  EXPECT_EQ(sample(c, 3), 32767);  // looped
}

TEST(RecorderWav, Failures) {
  EXPECT_EQ(
      write_recording_wav("/nonexistent-folder/r.wav", SilenceSource{}, 8000, 1).error().message,
      "couldn't write /nonexistent-folder/r.wav: No such file or directory");
  // The smallest count that no longer fits: 2'147'483'630 samples take 4'294'967'260 bytes, and
  // the 36 header bytes in the RIFF size bring that to 2^32, one more than the 32-bit field holds.
  EXPECT_EQ(
      write_recording_wav("/tmp/never.wav", SilenceSource{}, 8000, 2'147'483'630).error().message,
      "the recording is too long for a WAV file");
  // A source without samples reads as silence, although there is nothing to loop over.
  EXPECT_EQ(recorder_source_sample(SamplesSource{}, 5, 8000), 0.0f);
}

// A recorder that follows the media clock, started at clock time 0.
std::shared_ptr<Recorder> follow_clock(RecorderSource source, std::uint32_t rate,
                                       std::optional<double> end, std::string path = {}) {
  set_media_clock(0);
  ActiveRecording recording;
  recording.source = std::move(source);
  recording.sample_rate = rate;
  recording.end_time = end;
  recording.path = std::move(path);
  auto recorder = recorder_start(std::move(recording), true);
  poll_recorders();  // anchors the clock at 0
  return recorder;
}

void poll_at(double seconds) {
  set_media_clock(seconds);
  poll_recorders();
}

TEST(Recorder, TheScheduledEndWritesTheFileAndReportsTheMicrophoneGone) {
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "take.wav").string();
  auto recorder = follow_clock(SpeechLikeSource{}, 16000, 2.5, path);
  auto calls = std::make_shared<int>(0);
  recorder->on_change = std::make_shared<const std::function<void()>>([calls] { ++*calls; });
  poll_at(1.0);
  EXPECT_GT(recorder->state.levels[0], -160);
  EXPECT_GT(recorder->level->load().v[0], 0);
  // The clock jumps past the end at 2.5, yet elapsed time and duration stop at 2.5 and do not
  // become 2.7.
  poll_at(2.7);
  const RecorderState& state = recorder->state;
  EXPECT_EQ(state.status.kind, RecorderStatus::Kind::MicrophoneLost);
  EXPECT_EQ(state.status.text, "the microphone went away");
  EXPECT_DOUBLE_EQ(state.elapsed, 2.5);
  EXPECT_FALSE(state.recording);
  ASSERT_TRUE(state.saved);
  EXPECT_DOUBLE_EQ(state.saved->duration, 2.5);
  // Once the recording is over, the levels fall back to the floor of -160 and do not keep the last
  // reading.
  EXPECT_EQ(state.levels, (std::array<float, 2>{-160, -160}));
  EXPECT_EQ(recorder->level->load().v[0], 0);
  // The end as a whole is one change. The poll at 1.0 moved the meter but made no call.
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 80000u);
  poll_at(3.0);  // nothing more to do
  EXPECT_EQ(*calls, 1);
}

TEST(Recorder, AFileThatCannotBeWrittenFailsTheRecording) {
  kiv::testkit::TempFolder folder;
  // Nobody creates the folder "missing", so the file cannot be opened when the recording ends.
  const std::string path = (folder.path() / "missing" / "take.wav").string();
  auto recorder = follow_clock(SilenceSource{}, 8000, 0.5, path);
  // Reaching the end time exactly is enough to finish.
  poll_at(0.5);
  EXPECT_EQ(recorder->state.status.kind, RecorderStatus::Kind::RecordingFailed);
  EXPECT_EQ(recorder->state.status.text, "couldn't write " + path + ": No such file or directory");
  EXPECT_FALSE(recorder->state.saved);
}

TEST(Recorder, TheMeterFollowsTheSource) {
  struct Case {
    const char* name;
    RecorderSource source;
    double rms_low, rms_high, peak_low, peak_high;
  };
  // The first pair bounds levels[0], the RMS, and the second levels[1], the peak, in dB. A
  // full-scale sine has an RMS of 0.707, which is about -3.01 dB, and a peak of 0 dB. Silence has
  // the floor value -160 where the logarithm would have none.
  const Case cases[] = {
      {"silence", SilenceSource{}, -160, -160, -160, -160},
      {"full-scale tone", ToneSource{440, 1}, -3.3, -2.7, -0.2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = follow_clock(c.source, 16000, std::nullopt);
    poll_at(2.0);
    const auto levels = recorder->state.levels;
    EXPECT_GE(levels[0], c.rms_low);
    EXPECT_LE(levels[0], c.rms_high);
    EXPECT_GE(levels[1], c.peak_low);
    EXPECT_LE(levels[1], c.peak_high);
    // -3 dB sits at 57/60 of the meter; silence at its bottom.
    EXPECT_NEAR(recorder->level->load().v[0], std::clamp((levels[0] + 60) / 60, 0.0f, 1.0f), 1e-6);
  }
}

TEST(Recorder, BlocksAreTenMillisecondsOrOneSampleAndCoverAtMostTenSeconds) {
  // At 150 Hz ten milliseconds are 1.5 samples, cut to one. Half a second is 75 samples, an odd
  // count that blocks of two could not reach.
  auto slow = follow_clock(ToneSource{10, 0.5}, 150, std::nullopt);
  poll_at(0.5);
  EXPECT_EQ(slow->state.recording->processed, 75u);  // one sample a block

  // 90 s of full scale, then 10 s of silence: after one long gap only the
  // silence is analysed, so the meter shows nothing of the loud part.
  std::vector<float> samples(100000, 0.0f);
  std::fill(samples.begin(), samples.begin() + 90000, 1.0f);
  auto gap =
      follow_clock(SamplesSource{std::make_shared<const std::vector<float>>(std::move(samples))},
                   1000, std::nullopt);
  poll_at(100.0);
  // The skipped part still counts as processed; only the analysis is limited to the last ten
  // seconds.
  EXPECT_EQ(gap->state.recording->processed, 100000u);
  EXPECT_EQ(gap->state.levels[0], -160);
}

TEST(Recorder, StatusChangesAndClockRestartsKeepTheRecordedTime) {
  RecorderState state;
  recorder_set_status(state, {RecorderStatus::Kind::RecordingFailed, "disk full"});
  recorder_set_status(state, {RecorderStatus::Kind::RecordingFailed, "disk full"});
  // Setting an equal status again does not raise the version, but a new text under the same kind
  // does.
  EXPECT_EQ(state.status_version, 1u);
  recorder_set_status(state, {RecorderStatus::Kind::RecordingFailed, "disk gone"});
  EXPECT_EQ(state.status_version, 2u);

  auto recorder = follow_clock(SilenceSource{}, 8000, std::nullopt);
  poll_at(5.0);
  EXPECT_DOUBLE_EQ(recorder->state.elapsed, 5.0);
  set_media_clock(6.0);
  // Has to come before the next poll, which would otherwise see the clock jump back. The 6 s
  // reached so far are kept, though no poll saw them, so 0.5 on the new clock gives 6.5.
  reset_recorders();  // the clock now restarts from 0
  poll_at(0.5);
  EXPECT_DOUBLE_EQ(recorder->state.elapsed, 6.5);
  poll_at(0.75);
  EXPECT_DOUBLE_EQ(recorder->state.elapsed, 6.75);
}

}  // namespace
}  // namespace oskel
