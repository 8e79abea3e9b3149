#include "oskel-platform/recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

std::uint32_t le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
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
  EXPECT_EQ(le32(b, 4), 80036u);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 24), 16000u);
  EXPECT_EQ(le32(b, 28), 32000u);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 40), 80000u);
  // At 0.8 s the swell peaks at 0.3; 220 Hz is at a crest 1/880 s later.
  EXPECT_NEAR(sample(b, 12818), 0.3 * 32767, 40);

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
  EXPECT_EQ(
      write_recording_wav("/tmp/never.wav", SilenceSource{}, 8000, 2'147'483'630).error().message,
      "the recording is too long for a WAV file");
  EXPECT_EQ(recorder_source_sample(SamplesSource{}, 5, 8000), 0.0f);
}

}  // namespace
}  // namespace oskel
