#include "oskel-app/heap_trim.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

using namespace std::chrono_literals;

TEST(HeapTrim, TrimsOnceAfterARebuildAtMostOnceASecond) {
  int trims = 0;
  HeapTrim trim([&] { ++trims; });
  const HeapTrim::Clock::time_point t0{};
  struct Step {
    std::chrono::milliseconds at;
    bool rebuilt;
    int trims_after;
    std::optional<std::chrono::milliseconds> come_back;
  };
  const Step steps[] = {
      {0ms, false, 0, std::nullopt},     // nothing rebuilt: nothing to give back
      {10ms, true, 1, std::nullopt},     // the first rebuild trims at once
      {20ms, false, 1, std::nullopt},    // once only
      {500ms, true, 1, 1010ms},          // too soon: the loop comes back then
      {900ms, false, 1, 1010ms},         // still owed
      {1010ms, false, 2, std::nullopt},  // due
      {5000ms, true, 3, std::nullopt},
  };
  for (const Step& step : steps) {
    if (step.rebuilt) trim.rebuilt();
    const auto later = trim.idle(t0 + step.at);
    EXPECT_EQ(trims, step.trims_after) << step.at.count();
    if (step.come_back)
      EXPECT_EQ(later, t0 + *step.come_back) << step.at.count();
    else
      EXPECT_FALSE(later) << step.at.count();
  }
}

}  // namespace
}  // namespace oskel
