#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio/audio_input.h"
#include "testkit_alsa/alsa_test_config.h"

namespace kiv::audio {
namespace {

using namespace std::chrono_literals;
using testkit::read_file;
using testkit::TestPcm;

class AlsaInputTest : public testing::Test {
 protected:
  void SetUp() override {
    auto raw = testkit::make_speech_raw(m_folder.path(), "hello", "hello world");
    ASSERT_TRUE(raw.has_value()) << raw.error().message;
    m_raw = *raw;
  }
  testkit::TempFolder m_folder;
  std::filesystem::path m_raw;
};

TEST_F(AlsaInputTest, ListsCaptureDevicesByDescription) {
  testkit::AlsaTestConfig config(m_folder.path(),
                                 {{"default", "Desk Bluetooth Headset", TestPcm::Kind::file, m_raw},
                                  {"builtin", "Built-in Microphone", TestPcm::Kind::file, m_raw}});
  auto input = alsa_audio_input();
  auto fallback = input->default_input_device();
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(*fallback, (InputDevice{"default", "Desk Bluetooth Headset"}));
  auto devices = input->input_devices();
  ASSERT_EQ(devices.size(), 2u);  // "null" is never offered
  EXPECT_EQ(devices[0].name, "Desk Bluetooth Headset");
  EXPECT_EQ(devices[1], (InputDevice{"builtin", "Built-in Microphone"}));
}

TEST_F(AlsaInputTest, NoDefaultDeviceWhenTheConfigurationHasNone) {
  testkit::AlsaTestConfig config(m_folder.path(), {{"usb", "USB Mic", TestPcm::Kind::file, m_raw}});
  auto input = alsa_audio_input();
  EXPECT_FALSE(input->default_input_device().has_value());
  EXPECT_EQ(input->input_devices().size(), 1u);
}

TEST_F(AlsaInputTest, CapturesTheFileThroughARealStream) {
  testkit::AlsaTestConfig config(m_folder.path(),
                                 {{"mic", "Test Microphone", TestPcm::Kind::file, m_raw}});
  auto input = alsa_audio_input();
  InputDevice mic{"mic", "Test Microphone"};
  auto chosen = input->default_input_config(mic);
  ASSERT_TRUE(chosen.has_value()) << chosen.error().message;
  EXPECT_EQ(chosen->format, SampleFormat::i16);
  EXPECT_EQ(chosen->rate, 48000u);
  EXPECT_EQ(chosen->channels, 2);

  std::string expected = read_file(m_raw);
  std::mutex mutex;
  std::condition_variable enough;
  std::string captured;
  int errors = 0;
  {
    auto stream = input->build_input_stream(
        mic, *chosen,
        [&](std::span<const std::byte> block) {
          std::lock_guard lock(mutex);
          captured.append(reinterpret_cast<const char*>(block.data()), block.size());
          enough.notify_all();
        },
        [&](const StreamError&) { ++errors; });
    ASSERT_TRUE(stream.has_value()) << stream.error().message;
    ASSERT_TRUE((*stream)->start().has_value());
    std::unique_lock lock(mutex);
    ASSERT_TRUE(enough.wait_for(lock, 30s, [&] { return captured.size() >= expected.size(); }));
  }  // dropping the stream stops the capture thread
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(captured.substr(0, expected.size()), expected);
}

TEST_F(AlsaInputTest, ReportsMissingAndUnusableDevices) {
  testkit::AlsaTestConfig config(
      m_folder.path(), {{"gone", "Gone Mic", TestPcm::Kind::file, m_folder.path() / "nothing.raw"},
                        {"phone", "Old Phone Line", TestPcm::Kind::mu_law, {}}});
  auto input = alsa_audio_input();
  auto gone = input->default_input_config({"gone", "Gone Mic"});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message, "device no longer available");
  auto unknown = input->default_input_config({"no-such-pcm", "x"});
  ASSERT_FALSE(unknown.has_value());

  auto phone = input->default_input_config({"phone", "Old Phone Line"});
  ASSERT_TRUE(phone.has_value()) << phone.error().message;
  EXPECT_EQ(phone->format, SampleFormat::other);
  EXPECT_EQ(phone->format_name, "mu_law");
}

TEST_F(AlsaInputTest, AStalledOpenIsAbandonedInTime) {
  std::filesystem::path fifo = m_folder.path() / "stalled";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testkit::AlsaTestConfig config(m_folder.path(),
                                 {{"stuck", "Stuck Mic", TestPcm::Kind::file, fifo}});
  auto input = alsa_audio_input(AlsaOptions{200ms});
  auto started = std::chrono::steady_clock::now();
  auto stuck = input->default_input_config({"stuck", "Stuck Mic"});
  ASSERT_FALSE(stuck.has_value());
  EXPECT_EQ(stuck.error().message, "device did not open in time");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // Let the abandoned open finish so its thread closes the device.
  int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  std::this_thread::sleep_for(50ms);
  close(writer);
}

TEST(SampleFormats, ShortNames) {
  EXPECT_EQ(sample_format_name(SampleFormat::i24), "i24");
  EXPECT_EQ(sample_format_name(SampleFormat::f64), "f64");
  EXPECT_EQ(sample_format_bytes(SampleFormat::u16), 2u);
}

}  // namespace
}  // namespace kiv::audio
