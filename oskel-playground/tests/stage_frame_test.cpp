// How the stage sizes what it shows: fill takes the free stage, a story's
// own size wins over a chosen preset and is outlined dashed, a preset is
// outlined as a hairline, and an index past the presets is the free stage.

#include <gtest/gtest.h>

#include "oskel-playground/live_stage.h"

namespace oskel {
namespace {

TEST(StageFrame, ModesPreferredSizesAndPresets) {
  using Outline = StageFrame::Outline;
  struct Case {
    StageSizeMode mode;
    std::optional<StageSize> preferred;
    std::size_t preset;
    StageFrame expected;
  };
  const Case cases[] = {
      {StageSizeMode::sized, std::nullopt, 0, {{534, 600}, Outline::none}},
      {StageSizeMode::sized, std::nullopt, 1, {{390, 844}, Outline::preset}},
      {StageSizeMode::padded, std::nullopt, 2, {{300, 200}, Outline::preset}},
      {StageSizeMode::sized, std::nullopt, 3, {{534, 600}, Outline::none}},
      {StageSizeMode::sized, StageSize{120, 80}, 1, {{120, 80}, Outline::dashed}},
      {StageSizeMode::padded, StageSize{120, 80}, 0, {{120, 80}, Outline::dashed}},
      {StageSizeMode::fill, StageSize{120, 80}, 1, {{534, 600}, Outline::none}},
  };
  for (const Case& c : cases) {
    PlaygroundState state;
    state.stage_sizes = {{"Phone", 390, 844}, {"Card", 300, 200}};
    state.stage_size = c.preset;
    EXPECT_EQ(playground_stage_frame(state, c.preferred, c.mode, 534, 600), c.expected)
        << static_cast<int>(c.mode) << " preset " << c.preset;
  }
}

TEST(StageFrame, TheLastPairOfASceneCounts) {
  PlaygroundState state;
  state.scene_stages = {
      {1, StageSizeMode::fill}, {2, StageSizeMode::padded}, {1, StageSizeMode::padded}};
  EXPECT_EQ(scene_stage_mode(state, 0), StageSizeMode::sized);
  EXPECT_EQ(scene_stage_mode(state, 1), StageSizeMode::padded);
  EXPECT_EQ(scene_stage_mode(state, 2), StageSizeMode::padded);
}

}  // namespace
}  // namespace oskel
