/*
 * Plays files on ALSA devices that a test configuration redirects to ordinary files, then compares
 * what was written with samples worked out in the test. The expected signal is the average of both
 * input channels, passed through the same MonoResampler class, so the floats can be compared
 * exactly. The second test checks the messages returned when there is no output device or no such
 * file.
 */
#include "kiv-os/audio_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "kiv-os/mono_resampler.h"
#include "testkit_alsa/alsa_test_config.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::os {
namespace {

namespace fs = std::filesystem;

// Lowest byte first, as RIFF fields need: le(0x1234, 2) gives the bytes 34 12.
std::string le(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
  return out;
}

// The 36 counts what follows the RIFF size field besides the samples: 4 for "WAVE", 24 for the
// format chunk and 8 for the data header. The 441 stereo frames below make 1764 data bytes, so
// that field holds 1800.
std::string wav(std::uint32_t rate, int channels, const std::vector<std::int16_t>& samples) {
  std::string data;
  for (std::int16_t s : samples) data += le(std::uint16_t(s), 2);
  return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) +
         le(rate, 4) + le(rate * channels * 2, 4) + le(channels * 2, 2) + le(16, 2) + "data" +
         le(data.size(), 4) + data;
}

TEST(AudioPlayer, PlaysTheMonoMixOnEveryChannelAtTheDeviceRate) {
  testkit::TempFolder folder;
  const fs::path played = folder.path() / "played.raw";
  testkit::AlsaTestConfig alsa(folder.path(), {{.id = "default",
                                                .description = "Test Speakers",
                                                .infile = "/dev/zero",
                                                .outfile = played}});
  // 44.1 kHz stereo: the left and right channels differ.
  std::vector<std::int16_t> in;
  std::vector<float> mono;
  // The largest values, 22000 and -8800 at i = 440, still fit in 16 bits.
  for (int i = 0; i < 441; ++i) {
    const std::int16_t left = std::int16_t(i * 50), right = std::int16_t(-i * 20);
    in.push_back(left);
    in.push_back(right);
    mono.push_back((float(left) / 32768.f + float(right) / 32768.f) / 2.f);
  }
  const fs::path source = folder.write("in.wav", wav(44100, 2, in));

  auto player = play_audio_file(source.string());
  ASSERT_TRUE(player) << player.error().message;
  while (!player->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  player->stop();
  player->stop();  // stopping a finished player returns at once

  std::vector<float> want;
  MonoResampler resampler(44100, 48000);
  for (float v : mono) resampler.push(v, [&](float o) { want.push_back(o); });
  const std::string raw = testkit::read_file(played);
  // Two floats per resampled value. The device may write more than the signal, so this is a lower
  // bound and the last loop requires the rest to be silence.
  ASSERT_GE(raw.size(), want.size() * 2 * sizeof(float));
  std::vector<float> frames(raw.size() / sizeof(float));
  std::memcpy(frames.data(), raw.data(), frames.size() * sizeof(float));
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(frames[2 * i], want[i]) << i;
    ASSERT_EQ(frames[2 * i + 1], want[i]) << i;
  }
  for (std::size_t i = want.size() * 2; i < frames.size(); ++i) ASSERT_EQ(frames[i], 0.f) << i;
}

TEST(AudioPlayer, NoDeviceAndUnreadableFilesAreReported) {
  testkit::TempFolder folder;
  {
    testkit::AlsaTestConfig alsa(folder.path(), {});  // no default device at all
    auto player = play_audio_file("/nowhere.wav");
    ASSERT_FALSE(player);
    EXPECT_EQ(player.error().message, "no sound output");
  }
  testkit::AlsaTestConfig alsa(
      folder.path(), {{.id = "default", .description = "Test Speakers", .infile = "/dev/zero"}});
  auto player = play_audio_file((folder.path() / "absent.ogg").string());
  ASSERT_FALSE(player);
  EXPECT_TRUE(player.error().message.starts_with("couldn't open ")) << player.error().message;
}

}  // namespace
}  // namespace kiv::os
