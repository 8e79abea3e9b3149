/*
 * Checks rate conversion, the silence check and the WAV writer and readers for speech audio.
 * Conversion is held to two references: fixed outputs for short inputs, and a slow scalar version
 * of the filter that long inputs must equal exactly. The silence tests cover both the level of a
 * window and the verdict on a whole take. The WAV tests build most inputs with the encoder and
 * then damage or rearrange the bytes, so a change to its header layout breaks reader tests too.
 */
#include "kiv-speech/speech_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace kiv::speech {
namespace {

// Repeatable input: a sine within 0.5 of zero plus an uneven eleven-step pattern from 0 to 0.25.
// The fixed outputs below depend on this formula and must be computed anew if it changes.
std::vector<float> test_signal(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.37) * 0.5 +
                              static_cast<double>((i * 7) % 11) / 40.0);
  }
  return x;
}

// Expected outputs computed apart from this code, straight from the filter
// definition with exact source positions and float rounding at every step.
TEST(Resample, MatchesIndependentlyComputedOutputs) {
  struct Expected {
    std::size_t k;
    float value;
  };
  struct Case {
    uint32_t from, to;
    std::size_t n, m;
    std::vector<Expected> outputs;
  };
  // Each m is n * to / from, rounded: 300 samples from 44100 to 16000 give 108.8, so 109. The
  // first and last outputs are listed because the filter reaches past the input there.
  const Case cases[] = {
      {48000,
       16000,
       300,
       100,
       {{0, 0.11097308248281479f},
        {1, 0.5997963547706604f},
        {17, 0.1352214217185974f},
        {50, -0.3083838224411011f},
        {99, 0.09783247858285904f}}},
      {44100,
       16000,
       300,
       109,
       {{0, 0.10173241794109344f},
        {1, 0.5808699131011963f},
        {33, 0.5465483665466309f},
        {60, -0.3976452052593231f},
        {108, -0.012394364923238754f}}},
      {22050,
       16000,
       200,
       145,
       {{0, 0.0695229098200798f},
        {5, 0.41496363282203674f},
        {77, 0.6132004857063293f},
        {144, -0.43419787287712097f}}},
      {8000,
       16000,
       100,
       200,
       {{0, 0.011354787275195122f},
        {1, 0.18691781163215637f},
        {2, 0.34457963705062866f},
        {101, 0.13353338837623596f},
        {199, -0.2124747782945633f}}},
  };
  for (const Case& c : cases) {
    auto out = resample(test_signal(c.n), c.from, c.to);
    ASSERT_EQ(out.size(), c.m) << c.from;
    for (const Expected& e : c.outputs) {
      EXPECT_FLOAT_EQ(out[e.k], e.value) << c.from << " -> " << c.to << " at " << e.k;
    }
  }
}

// The filter definition written out one output at a time, for long inputs
// where every lane of the vectorised paths is exercised.
std::vector<float> direct_resample(const std::vector<float>& x, uint32_t from, uint32_t to) {
  // The ratio in lowest terms: 44100 to 16000 has g = 100, so phases = 160 and step = 441.
  uint64_t g = std::gcd(from, to), phases = to / g, step = from / g;
  std::size_t m = std::max<std::size_t>(1, std::llround(double(x.size()) * to / from));
  // Downsampling lowers the cutoff and widens the filter to match: 48000 to 16000 gives c = 0.3167
  // and half = 51, so 102 taps. Upsampling stays at half = 17.
  double c = 0.95 * std::min(double(to) / from, 1.0);
  int half = int(std::ceil(16.0 / c));
  std::vector<float> out(m);
  for (std::size_t k = 0; k < m; ++k) {
    // Whole units of 1/phases keep rounding errors from building up. From 44100 with k = 1, p =
    // 441 means source sample 2 and f = 121/160.
    uint64_t p = k * step;
    double f = double(p % phases) / double(phases);
    std::vector<double> raw(2 * half);
    double total = 0;
    for (int t = 0; t < 2 * half; ++t) {
      double d = t - (half - 1) - f, a = d * M_PI * c;
      double sinc = std::fabs(a) < 1e-12 ? 1.0 : std::sin(a) / a;
      double u = std::clamp(d / half, -1.0, 1.0) * M_PI;
      raw[t] = (0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2 * u)) * sinc;
      // Taps that fall outside the input count here too, so a full set of weights adds up to 1 but
      // outputs near the ends are not scaled up.
      total += raw[t];
    }
    float sum = 0.0f;
    for (int t = 0; t < 2 * half; ++t) {
      int64_t i = int64_t(p / phases) - half + 1 + t;
      if (i < 0 || i >= int64_t(x.size())) continue;
      // The volatile store rounds the product to float before the addition. Without it a compiler
      // may fuse the two into one rounding, and the exact comparison could fail.
      volatile float product = x[i] * static_cast<float>(raw[t] / total);
      sum += product;
    }
    out[k] = sum;
  }
  return out;
}

TEST(Resample, LongInputsMatchTheDirectDefinition) {
  for (uint32_t from : {48000u, 96000u, 32000u, 44100u}) {
    std::vector<float> x = test_signal(from / 10 + 37);
    std::vector<float> fast = resample(x, from, 16000);
    std::vector<float> direct = direct_resample(x, from, 16000);
    ASSERT_EQ(fast.size(), direct.size()) << from;
    for (std::size_t k = 0; k < fast.size(); ++k)
      ASSERT_EQ(fast[k], direct[k]) << from << " at " << k;
  }
}

TEST(Resample, LengthsAndEdges) {
  EXPECT_EQ(resample(std::vector<float>(48000, 0.1f), 48000, 16000).size(), 16000u);
  EXPECT_EQ(resample(std::vector<float>(3, 0.1f), 48000, 16000).size(), 1u);
  // A third of an output rounds to 0 and is raised to 1. Empty input and zero rates get no such
  // minimum.
  EXPECT_EQ(resample(std::vector<float>(1, 0.1f), 48000, 16000).size(), 1u);
  EXPECT_EQ(resample(std::vector<float>(44100, 0.1f), 44100, 16000).size(), 16000u);
  EXPECT_TRUE(resample(std::vector<float>(10, 0.1f), 0, 16000).empty());
  EXPECT_TRUE(resample(std::vector<float>(10, 0.1f), 48000, 0).empty());
  EXPECT_TRUE(resample({}, 48000, 16000).empty());
  auto same = test_signal(50);
  EXPECT_EQ(resample(same, 16000, 16000), same);

  auto constant = resample(std::vector<float>(4800, 0.5f), 48000, 16000);
  for (std::size_t k = 100; k < constant.size() - 100; ++k) ASSERT_NEAR(constant[k], 0.5f, 1e-6f);
  // Taps missing at the edges are not made up for.
  EXPECT_LT(constant.front(), 0.45f);
  // The last output sits at input 4797 of 4799. The taps lost on its right can sum to less than
  // zero and leave it above 0.5, so the distance is checked.
  EXPECT_GT(std::fabs(constant.back() - 0.5f), 0.01f);
}

std::vector<float> tone_in_silence(float amplitude) {
  std::vector<float> take(16000, 0.0f);
  for (std::size_t i = 4000; i < 5600; ++i) {  // 100 ms of 440 Hz
    take[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / 16000.0));
  }
  return take;
}

TEST(SilenceCheck, ThresholdsAndWindows) {
  EXPECT_DOUBLE_EQ(window_level_db(std::vector<float>(1000, 0.0f)), -120.0);
  EXPECT_DOUBLE_EQ(window_level_db(std::vector<float>(1000, 0.3f)), -120.0);
  EXPECT_FALSE(speech_wav(std::vector<float>(16000, 0.3f), 16000).has_value());
  EXPECT_FALSE(speech_wav(std::vector<float>(16000, 0.0f), 16000).has_value());
  // As RMS, a sine of 0.01 is about -43 dB and one of 0.002 about -57, on either side of the -50
  // limit. Averaged over the whole take, the louder one would drop to about -53 and fail.
  EXPECT_TRUE(speech_wav(tone_in_silence(0.01f), 16000).has_value());
  EXPECT_FALSE(speech_wav(tone_in_silence(0.002f), 16000).has_value());
  EXPECT_FALSE(speech_wav({}, 16000).has_value());
  EXPECT_FALSE(speech_wav(tone_in_silence(0.01f), 0).has_value());

  // 481 samples are two windows; the lone last sample has level 0.
  std::vector<float> quiet(481, 0.0f);
  quiet[480] = 1.0f;
  EXPECT_DOUBLE_EQ(window_level_db(quiet), -120.0);
  quiet[0] = 1.0f;  // within the first window it is loud
  EXPECT_GT(window_level_db(quiet), -30.0);

  // The rule compares after rounding to float: just below -50 still counts.
  EXPECT_TRUE(is_sound_level(-50.0));
  // Floats near 50 are about 0.0000038 apart, so an excess of 0.0000019 rounds back to -50, while
  // 0.00001 is more than two steps away.
  EXPECT_TRUE(is_sound_level(-50.0000019));
  EXPECT_FALSE(is_sound_level(-50.00001));

  // Non-finite samples never crash and never count as sound.
  std::vector<float> broken(960, 0.0f);
  broken[3] = NAN;
  broken[500] = INFINITY;
  EXPECT_DOUBLE_EQ(window_level_db(broken), -120.0);
  EXPECT_FALSE(speech_wav(broken, 16000).has_value());
}

uint32_t u32_at(const std::string& bytes, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
int16_t s16_at(const std::string& bytes, std::size_t at) {
  int16_t v;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}

TEST(Wav, EncodesHeaderAndSamples) {
  std::string wav =
      encode_wav(std::vector<float>{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 2.0f, NAN, -INFINITY}, 16000);
  // Eight samples take 16 data bytes, so the file has 60 and the RIFF size is 60 - 8 = 52. The
  // byte rate 0x7D00 is 16000 * 2.
  const unsigned char header[44] = {'R', 'I', 'F',  'F',  52,  0,   0,    0,    'W', 'A', 'V',
                                    'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                    1,   0,   0x80, 0x3E, 0,   0,   0x00, 0x7D, 0,   0,   2,
                                    0,   16,  0,    'd',  'a', 't', 'a',  16,   0,   0,   0};
  ASSERT_EQ(wav.size(), 60u);
  EXPECT_EQ(std::memcmp(wav.data(), header, 44), 0);
  // The two signs scale differently: -0.5 * 32768 is -16384, while 0.5 * 32767 is 16383.5 and
  // loses its fraction. Values out of range are clamped, and NAN becomes 0.
  const int16_t samples[] = {-32768, -16384, 0, 16383, 32767, 32767, 0, -32768};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(s16_at(wav, 44 + 2 * i), samples[i]) << i;
  EXPECT_EQ(encode_wav({}, 8000).size(), 44u);

  const std::string& clip = silent_test_clip();
  EXPECT_EQ(clip.size(), 16044u);
  EXPECT_EQ(u32_at(clip, 24), 16000u);
  EXPECT_EQ(&clip, &silent_test_clip());
}

TEST(Wav, StrictReaderAcceptsOnlyItsOwnFormat) {
  std::string wav = encode_wav(std::vector<float>{0.5f, -0.25f}, 22050);
  auto audio = read_speech_wav(wav + "x");  // an odd trailing byte is cut
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->rate, 22050u);
  ASSERT_EQ(audio->samples.size(), 2u);
  EXPECT_FLOAT_EQ(audio->samples[0], 16383.0f / 32768.0f);
  EXPECT_FLOAT_EQ(audio->samples[1], -0.25f);

  auto patched = [&](std::size_t at, char value) {
    std::string bad = wav;
    bad[at] = value;
    return bad;
  };
  EXPECT_FALSE(read_speech_wav(wav.substr(0, 43)).has_value());
  EXPECT_FALSE(read_speech_wav(patched(0, 'X')).has_value());
  EXPECT_FALSE(read_speech_wav(patched(8, 'X')).has_value());
  EXPECT_FALSE(read_speech_wav(patched(20, 3)).has_value());  // float format
  EXPECT_FALSE(read_speech_wav(patched(22, 2)).has_value());  // stereo
  EXPECT_FALSE(read_speech_wav(patched(34, 8)).has_value());
  // A lying size field is never read: the samples are what the bytes hold.
  auto lying = read_speech_wav(patched(40, 0x7F));
  // Byte 40 is the low end of the data size, so the header claims 127 bytes where 4 follow.
  ASSERT_TRUE(lying.has_value());
  EXPECT_EQ(lying->samples.size(), 2u);
}

// The size field is passed apart from the body so that a test can make it disagree. The pad byte
// after an odd body is not part of the size, and a reader must step over it.
std::string chunk(std::string_view id, std::string body, uint32_t size_field) {
  std::string out(id);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size_field >> (8 * i)) & 0xFF);
  out += body;
  if (body.size() % 2) out += '\0';
  return out;
}

// Starts from the encoder's own 16 format bytes. Channels and bits have just their low byte
// replaced, so both must stay below 256.
std::string fmt_body(uint16_t format, uint16_t channels, uint16_t bits) {
  std::string b = encode_wav({}, 16000).substr(20, 16);
  b[0] = static_cast<char>(format & 0xFF);
  b[1] = static_cast<char>(format >> 8);
  b[2] = static_cast<char>(channels);
  b[14] = static_cast<char>(bits);
  return b;
}

std::string riff(std::string chunks) {
  return chunk("RIFF", "WAVE" + chunks, 0);
}

TEST(Wav, TolerantReaderWalksChunks) {
  std::string samples = encode_wav(std::vector<float>{0.5f, -0.5f, 0.25f}, 16000).substr(44);
  std::string with_list = riff(chunk("fmt ", fmt_body(1, 1, 16), 16) + chunk("LIST", "abc", 3) +
                               chunk("data", samples, 6));
  auto audio = decode_wav_file(with_list);
  ASSERT_TRUE(audio.has_value());
  EXPECT_EQ(audio->rate, 16000u);
  EXPECT_EQ(audio->samples.size(), 3u);

  auto long_data = decode_wav_file(
      riff(chunk("fmt ", fmt_body(65534, 1, 16), 16) + chunk("data", samples, 1'000'000)));
  ASSERT_TRUE(long_data.has_value());
  EXPECT_EQ(long_data->samples.size(), 3u);

  EXPECT_FALSE(
      decode_wav_file(riff(chunk("fmt ", fmt_body(1, 2, 16), 16) + chunk("data", samples, 6))));
  // The same chunks in the wrong order: data is refused when no format came before it.
  EXPECT_FALSE(
      decode_wav_file(riff(chunk("data", samples, 6) + chunk("fmt ", fmt_body(1, 1, 16), 16))));
  EXPECT_FALSE(
      decode_wav_file(riff(chunk("fmt ", fmt_body(3, 1, 16), 16) + chunk("data", samples, 6))));
  EXPECT_FALSE(decode_wav_file(riff(chunk("fmt ", fmt_body(1, 1, 16), 16))));
  EXPECT_FALSE(decode_wav_file(riff(chunk("fmt ", "short", 5))));
  EXPECT_FALSE(decode_wav_file("RIFF"));
  // A chunk whose size field points far past the end ends the walk cleanly.
  EXPECT_FALSE(decode_wav_file(riff(chunk("JUNK", "", 0xFFFFFFF0u) + chunk("data", samples, 6))));
}

}  // namespace
}  // namespace kiv::speech
