#include "oskel-runtime/window_scenes.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

std::vector<SceneEntry<std::string>> scenes() {
  return {{"empty", [](std::string) { return std::string("cleared"); }},
          {"Full", [](std::string s) { return s + " full"; }},
          {"empty", [](std::string) { return std::string("second"); }}};
}

TEST(WindowScenes, TheFirstExactMatchChangesTheState) {
  EXPECT_EQ(scene_pick(scenes(), std::string("start"), std::nullopt), "start");
  EXPECT_EQ(scene_pick(scenes(), std::string("start"), "empty"), "cleared");
  EXPECT_EQ(scene_pick(scenes(), std::string("start"), "Full"), "start full");
}

// The line is the first thing on standard error; a leak checker may report
// after it as the process exits.
TEST(WindowScenes, AnUnknownNameEndsTheProgramWithTheList) {
  EXPECT_EXIT(scene_pick(scenes(), std::string(), "full"), testing::ExitedWithCode(2),
              "^no scene full; scenes: empty, Full, empty\n");
  EXPECT_EXIT(scene_pick(std::vector<SceneEntry<int>>{}, 0, "x"), testing::ExitedWithCode(2),
              "^no scene x; scenes: \n");
}

}  // namespace
}  // namespace oskel
