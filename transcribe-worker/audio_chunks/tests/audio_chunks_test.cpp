#include "audio_chunks/audio_chunks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kiv::audio_chunks {
namespace {

using Chunks = std::vector<AudioChunk>;

// A loud, non-repeating signal so that no two windows tie by accident.
std::vector<float> loud(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = 0.5f + 0.4f * std::sin(0.37 * static_cast<double>(i));
  return v;
}

void expect_cover(const Chunks& chunks, std::size_t total, std::size_t max) {
  std::size_t next = 0;
  for (const AudioChunk& c : chunks) {
    EXPECT_EQ(c.start, next);
    EXPECT_GT(c.length, 0u);
    EXPECT_LE(c.length, max);
    next = c.start + c.length;
  }
  EXPECT_EQ(next, total);
}

TEST(SplitAudioChunks, ShortInputsGiveOneOrNoPiece) {
  std::vector<float> none;
  EXPECT_TRUE(split_audio_chunks(none, 16000, 480000).empty());
  std::vector<float> exact(1000, 0.25f);
  EXPECT_EQ(split_audio_chunks(exact, 16000, 1000), (Chunks{{0, 1000}}));
  EXPECT_EQ(split_audio_chunks(exact, 16000, 5000), (Chunks{{0, 1000}}));
}

TEST(SplitAudioChunks, DigitalSilenceCutsInTheMiddleOfTheLastWindow) {
  std::vector<float> silence(480001, 0.0f);
  Chunks chunks = split_audio_chunks(silence, 16000, 480000);
  EXPECT_EQ(chunks, (Chunks{{0, 480000 - 160}, {480000 - 160, 161}}));
}

TEST(SplitAudioChunks, CutsInsideTheLatestQuietWindowOfASilentStretch) {
  // 30 s limit; a 100 ms gap sits 3 s before the limit, inside the 5 s look-back.
  const std::size_t max = 480000;
  std::vector<float> audio = loud(max + 20000);
  const std::size_t gap_start = max - 48000 + 7;  // not window-aligned on purpose
  for (std::size_t i = gap_start; i < gap_start + 1600; ++i) audio[i] = 0.0f;

  Chunks chunks = split_audio_chunks(audio, 16000, max);
  ASSERT_EQ(chunks.size(), 2u);
  // Windows begin at limit - 80000, every 320 samples; the latest one that lies
  // wholly inside the gap decides.
  const std::size_t first = max - 80000;
  std::size_t s = first;
  std::size_t best = 0;
  for (; s + 320 <= max; s += 320)
    if (s >= gap_start && s + 320 <= gap_start + 1600) best = s;
  EXPECT_EQ(chunks[0].length, best + 160);
  expect_cover(chunks, audio.size(), max);
}

TEST(SplitAudioChunks, NoWindowFitsMeansCuttingExactlyAtTheLimit) {
  struct Case {
    std::uint32_t rate;
    std::size_t max;
  };
  // Rate 0: window 1, look-back 0. max below three windows: look-back too short.
  for (Case c : {Case{0, 100}, Case{16000, 959}, Case{16000, 1}}) {
    std::vector<float> audio = loud(c.max * 3 + 1);
    Chunks chunks = split_audio_chunks(audio, c.rate, c.max);
    ASSERT_EQ(chunks.size(), 4u) << c.rate << " " << c.max;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(chunks[i], (AudioChunk{i * c.max, c.max}));
    EXPECT_EQ(chunks[3], (AudioChunk{3 * c.max, 1}));
  }
}

TEST(SplitAudioChunks, LookBackIsAThirdOfMaxWhenThatIsShorterThanFiveSeconds) {
  // max 120000: look-back 40000 samples; silence just before it is out of reach.
  const std::size_t max = 120000;
  std::vector<float> audio = loud(max + 1);
  for (std::size_t i = max - 41000; i < max - 40320; ++i) audio[i] = 0.0f;  // outside the stretch
  audio[max - 40000 + 5] = 0.0f;  // reachable but the window is still loud
  Chunks chunks = split_audio_chunks(audio, 16000, max);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_GE(chunks[0].length, max - 40000 + 160);
  expect_cover(chunks, audio.size(), max);
}

TEST(SplitAudioChunks, NotANumberWindowsAreNeverChosenAndMaxZeroEnds) {
  std::vector<float> audio = loud(2000);
  for (std::size_t i = 0; i < audio.size(); ++i)
    if (i % 7 == 0) audio[i] = std::numeric_limits<float>::quiet_NaN();
  Chunks chunks = split_audio_chunks(audio, 16000, 1000);
  expect_cover(chunks, audio.size(), 1000);

  std::vector<float> small = loud(5);
  EXPECT_EQ(split_audio_chunks(small, 16000, 0).size(), 5u);
}

TEST(SplitAudioChunks, LongRecordingsAreCoveredWithinTheLimit) {
  std::vector<float> audio = loud(16000 * 125);
  for (std::size_t i = 0; i < audio.size(); i += 16000 * 7)
    for (std::size_t j = i; j < std::min(audio.size(), i + 3000); ++j) audio[j] = 0.001f;
  for (std::size_t max : {480000u, 4800000u, 160000u, 8u}) {
    Chunks chunks = split_audio_chunks(audio, 16000, max);
    expect_cover(chunks, audio.size(), max);
    EXPECT_EQ(chunks, split_audio_chunks(audio, 16000, max));
  }
}

}  // namespace
}  // namespace kiv::audio_chunks
