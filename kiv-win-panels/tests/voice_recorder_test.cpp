#include "kiv-win-panels/voice_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kiv::panels {
namespace {

TEST(VoiceMeter, LevelsOfKnownSignals) {
  const std::vector<float> square = [] {
    std::vector<float> wave;
    for (int i = 0; i < 128; ++i) wave.push_back(i % 2 ? 1.0f : -1.0f);
    return wave;
  }();
  EXPECT_EQ(meter_level(square), 1.0f);
  EXPECT_EQ(meter_level(std::vector<float>(128, 0.0f)), 0.0f);
  EXPECT_EQ(meter_level({}), 0.0f);
  // Few samples still divide by 128: one full-scale sample of 128.
  EXPECT_NEAR(meter_level(std::vector<float>{-1.0f}), 3.4 * std::sqrt(1.0 / 128.0), 1e-6);
}

TEST(VoiceMeter, ReportsTheNewestBarsEveryEightyMilliseconds) {
  LevelMeter meter;
  using std::chrono::milliseconds;
  std::optional<std::array<float, kLevelBars>> report;
  int ticks = 0;
  while (!report) {
    report = meter.push(0.5f, std::chrono::nanoseconds(16'667'000));
    ++ticks;
  }
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ((*report)[kLevelBars - 1], 0.5f);
  EXPECT_EQ((*report)[kLevelBars - 6], kRestLevel);
  EXPECT_EQ((*report)[kLevelBars - 5], 0.5f);
  EXPECT_FALSE(meter.push(0.1f, milliseconds(-5)));
}

}  // namespace
}  // namespace kiv::panels
