/*
 * Checks the mono resampler by itself and then the whole conversion of audio files to 16 kHz mono
 * 16-bit WAV. The conversion tests write a source into a temporary folder, convert it, read the
 * result back and compare the samples after the header. Simple sources are assembled byte by byte,
 * so the expected output can be worked out exactly; compressed ones come from ffmpeg and are
 * checked only for length and loudness.
 */
#include "kiv-os/audio_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/run_child_process.h"
#include "kiv-os/mono_resampler.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::os {
namespace {

namespace fs = std::filesystem;

// The lowest bytes of v, least significant first, as WAV stores numbers: le(16000, 4) gives 80 3E
// 00 00. The zero bytes are kept and count towards the string's length.
std::string le(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
  return out;
}

// A 16-bit PCM WAV file with exactly these samples.
std::string wav(std::uint32_t rate, int channels, const std::vector<std::int16_t>& samples) {
  std::string data;
  for (std::int16_t s : samples) data += le(std::uint16_t(s), 2);
  // The header is 44 bytes long. The RIFF size leaves out its own first 8, hence 36 plus the data,
  // and the byte rate is rate times channels times 2 bytes per sample.
  return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) +
         le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" +
         le(data.size(), 4) + data;
}

std::vector<std::int16_t> wav_samples(const std::string& bytes) {
  std::vector<std::int16_t> out;
  // Assumes the samples start right after a 44-byte header. Shorter input yields an empty list and
  // a trailing odd byte is ignored. The unsigned casts keep a low byte of 0x80 or more from
  // spreading its sign into the high byte.
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
    out.push_back(std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)));
  return out;
}

TEST(MonoResampler, AveragesAndInterpolates) {
  std::vector<float> out;
  // Three inputs fill one output slot: (1 + 2 + 3) / 3 = 2 and (4 + 5 + 6) / 3 = 5.
  MonoResampler down(48000, 16000);
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f})
    down.push(v, [&](float o) { out.push_back(o); });
  EXPECT_EQ(out, (std::vector<float>{2.f, 5.f}));  // 7 waits for its slot to finish

  out.clear();
  // Even at equal rates a sample comes out only when the next one arrives, so 3 is still held.
  MonoResampler same(16000, 16000);
  for (float v : {1.f, 2.f, 3.f}) same.push(v, [&](float o) { out.push_back(o); });
  EXPECT_EQ(out, (std::vector<float>{1.f, 2.f}));  // all but the last

  out.clear();
  MonoResampler up(8000, 16000);
  for (float v : {2.f, 4.f, 8.f}) up.push(v, [&](float o) { out.push_back(o); });
  // 3 and 6 are the midpoints of 2 to 4 and of 4 to 8. The first input is repeated at the start,
  // and the last, 8, is not reached.
  EXPECT_EQ(out, (std::vector<float>{2.f, 2.f, 2.f, 3.f, 4.f, 6.f}));

  out.clear();
  MonoResampler zero(0, 16000);  // a rate of 0 counts as 1
  zero.push(1.f, [&](float o) { out.push_back(o); });
  EXPECT_NEAR(double(out.size()), 16000.0, 1.0);  // one input sample spans a second
}

// Out-of-range input is clamped to 32767 either way. Halves are cut towards zero: 0.5 * 32767 =
// 16383.5 becomes 16383, and the negative case mirrors it.
TEST(AudioFile, SamplesTo16Bit) {
  EXPECT_EQ(pcm16_sample(1.5f), 32767);
  EXPECT_EQ(pcm16_sample(-1.5f), -32767);
  EXPECT_EQ(pcm16_sample(0.5f), 16383);
  EXPECT_EQ(pcm16_sample(-0.5f), -16383);
  EXPECT_EQ(pcm16_sample(0.f), 0);
}

TEST(AudioFile, A48kFileIsAveragedInGroupsOfThree) {
  testkit::TempFolder folder;
  std::vector<std::int16_t> in;
  // Runs from -15000 to 14000 in steps of 1000, so groups of both signs are averaged.
  for (int i = 0; i < 30; ++i) in.push_back(std::int16_t(i * 1000 - 15000));
  const fs::path source = folder.write("in.wav", wav(48000, 1, in));
  const fs::path target = folder.path() / "out.wav";
  auto done = convert_to_wav_16k(source, target);
  ASSERT_TRUE(done) << done.error().message;

  const std::string bytes = testkit::read_file(target);
  ASSERT_GE(bytes.size(), 44u);
  std::vector<std::int16_t> want;
  // 30 samples make ten groups, but only nine are expected, because the resampler still holds the
  // last one when the input ends.
  for (int g = 0; g + 1 < 10; ++g) {
    float sum = 0;
    // Reading divides by 32768 while writing scales by 32767, so the expected values go through
    // the same float steps instead of integer means.
    for (int k = 0; k < 3; ++k) sum += float(in[g * 3 + k]) / 32768.f;
    want.push_back(pcm16_sample(sum / 3.f));
  }
  EXPECT_EQ(wav_samples(bytes), want);
  const std::string header = bytes.substr(0, 44);
  // Nine samples of 2 bytes give the 18 data bytes; one channel at 16000 gives 32000 bytes per
  // second.
  EXPECT_EQ(header, "RIFF" + le(36 + 18, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                        le(16000, 4) + le(32000, 4) + le(2, 2) + le(16, 2) + "data" + le(18, 4));
}

TEST(AudioFile, An8kStereoFileIsMixedAndInterpolated) {
  testkit::TempFolder folder;
  // Left and right differ; the mix is their mean.
  const fs::path source = folder.write("in.wav", wav(8000, 2, {1000, 3000, 4000, 8000}));
  const fs::path target = folder.path() / "out.wav";
  ASSERT_TRUE(convert_to_wav_16k(source, target));
  const auto out = wav_samples(testkit::read_file(target));
  // The two stereo frames mix to 2000 / 32768 and 6000 / 32768. Doubling the rate gives the first
  // value three times and then the midpoint, 4000 / 32768, the same pattern as 2, 2, 2, 3 in the
  // resampler test.
  const float first = (1000.f / 32768 + 3000.f / 32768) / 2,
              second = (4000.f / 32768 + 8000.f / 32768) / 2;
  EXPECT_EQ(
      out, (std::vector<std::int16_t>{pcm16_sample(first), pcm16_sample(first), pcm16_sample(first),
                                      pcm16_sample(first + (second - first) * 0.5f)}));
}

TEST(AudioFile, FailuresLeaveNoOutput) {
  testkit::TempFolder folder;
  const fs::path target = folder.path() / "out.wav";
  struct Case {
    std::string input;
    std::string error_start;
  };
  // One source is valid but holds no samples, one does not exist, and one exists but is not audio,
  // which separates the open error from the read error.
  const Case cases[] = {
      {folder.write("empty.wav", wav(48000, 1, {})), "has no sound"},
      {(folder.path() / "absent.m4a").string(), "couldn't open "},
      {folder.write("noise.ogg", std::string(4000, 'x')), "couldn't read "},
  };
  for (const Case& c : cases) {
    auto done = convert_to_wav_16k(c.input, target);
    ASSERT_FALSE(done) << c.input;
    // Searched for anywhere in the message, since "has no sound" comes after the path.
    EXPECT_NE(done.error().message.find(c.error_start), std::string::npos) << done.error().message;
    // The target is shared by all the cases, so a file left by one would also fail those after it.
    EXPECT_FALSE(fs::exists(target)) << c.input;
  }
  EXPECT_EQ(convert_to_wav_16k(cases[0].input, target).error().message,
            cases[0].input + " has no sound");
  EXPECT_TRUE(convert_to_wav_16k(cases[1].input, target)
                  .error()
                  .message.starts_with("couldn't open " + cases[1].input + ": "));
  // An output that cannot be created is the system's error text.
  EXPECT_EQ(
      convert_to_wav_16k(cases[0].input, (folder.path() / "no/out.wav").string()).error().message,
      std::strerror(ENOENT));
}

TEST(AudioFile, ReadsTheCommonContainersAndCodecs) {
  testkit::TempFolder folder;
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  };
  // An empty codec list leaves the choice to ffmpeg, which goes by the file extension.
  const Case cases[] = {
      {"a.m4a", {"-c:a", "aac"}},
      {"b.ogg", {"-c:a", "libvorbis"}},
      {"c.flac", {}},
      {"d.m4a", {"-c:a", "alac"}},
      {"e.mp3", {"-c:a", "libmp3lame"}},
      {"f.caf", {"-c:a", "pcm_s16le"}},
  };
  for (const Case& c : cases) {
    const fs::path source = folder.path() / c.name;
    // Stereo at 44100 Hz makes each conversion both mix channels and resample by a ratio that is
    // not whole, 44100 / 16000 = 2.75625.
    std::vector<std::string> args = {
        "-v",  "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100",
        "-ac", "2"};
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.push_back(source.string());
    // Needs an ffmpeg that has the encoders named above; without it the test fails instead of
    // being skipped.
    ChildRun made = run_child_process({"ffmpeg", args});
    ASSERT_TRUE(made.status.success()) << c.name << ": " << made.stderr_bytes;

    const fs::path target = folder.path() / (std::string(c.name) + ".wav");
    auto done = convert_to_wav_16k(source, target);
    ASSERT_TRUE(done) << c.name << ": " << done.error().message;
    const auto out = wav_samples(testkit::read_file(target));
    // About one second at 16 kHz (encoders add some padding), and a tone.
    EXPECT_GT(out.size(), 15000u) << c.name;
    // Exactly one second would be 16000 samples; the bounds leave room for padding but catch a
    // wrong rate or a channel count that doubles the length.
    EXPECT_LT(out.size(), 18000u) << c.name;
    double energy = 0;
    for (std::int16_t s : out) energy += double(s) * s;
    // The root mean square must exceed 1000, so silence of the right length does not pass. Exact
    // samples can't be compared, because some of these codecs are lossy.
    EXPECT_GT(std::sqrt(energy / double(out.size())), 1000.0) << c.name;
  }
}

}  // namespace
}  // namespace kiv::os
