// The playground run mode: --playground shows the chosen window inside the
// playground, its scenes listed as entries, and --snap takes the stage.

#include "oskel-tooling/playground_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/prefs.h"
#include "oskel/constructors.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

struct Card {
  bool red = false;
};

Element card_view(Cx&, const Card& card, WindowAppearance) {
  return Element().key("card").fill().background(card.red ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
}

WindowSpec card_window() {
  WindowSpec spec;
  spec.title = "Cards";
  spec.default_size = {900, 300};
  spec.make_frames = [] { return make_runtime_frames<Card>("Inter", Card{}, &card_view); };
  spec.scenes.push_back({"Cards/blue", [](WindowFrames&) {}});
  spec.scenes.push_back({"Cards/red", [](WindowFrames& frames) {
                           dynamic_cast<RuntimeFrames<Card>&>(frames).state().red = true;
                           frames.mark_dirty();
                         }});
  return spec;
}

class PlaygroundRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
    setenv("LP_NUM_THREADS", "2", 0);
  }
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
};

std::optional<std::array<std::uint32_t, 3>> png_size_and_first_pixel(
    const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
  return std::array<std::uint32_t, 3>{
      image.width, image.height, (std::uint32_t{pixels[0]} << 16) | (pixels[1] << 8) | pixels[2]};
}

TEST_F(PlaygroundRun, ANamedSceneOpensOnTheStageAndTheSnapTakesTheStage) {
  ToolingOptions options;
  options.playground = std::optional<std::string>("Cards/red");
  options.snap = (folder.path() / "stage.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.scale = 1;
  run_headless(card_window(), options);
  // 900 points less the two columns (200 and 264) and two hairlines.
  const auto stage = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[0], 434u);
  EXPECT_EQ((*stage)[1], 300u);
  EXPECT_EQ((*stage)[2], 0xff0000u);
  const std::string tree = kiv::testkit::read_file(*options.tree);
  for (const char* key : {"playground", "playground-stage-0", "playground-title",
                          "playground-trigger-r", "playground-sidebar-edge", "card"})
    EXPECT_THAT(tree, ::testing::HasSubstr(std::string("\"key\": \"") + key + "\"")) << key;
}

TEST_F(PlaygroundRun, WithoutANameTheFirstSceneIsOnTheStage) {
  WindowSpec spec = card_window();
  std::swap(spec.scenes[0], spec.scenes[1]);  // red first
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.snap = (folder.path() / "stage.png").string();
  options.scale = 1;
  run_headless(std::move(spec), options);
  const auto stage = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[2], 0xff0000u);
}

TEST_F(PlaygroundRun, KeysReachThePlaygroundBeforeTheWindow) {
  const auto script =
      folder.write("keys.json", R"([{"type": "key", "name": "Tab", "shift": true}])");
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.script = script.string();
  options.at = 0.2;
  options.tree = (folder.path() / "tree.json").string();
  options.snap = (folder.path() / "whole.png").string();
  options.whole_window = true;
  options.scale = 1;
  run_headless(card_window(), options);
  // Shift+Tab in the story list moves the keyboard to the stage.
  EXPECT_THAT(kiv::testkit::read_file(*options.tree), ::testing::HasSubstr("Keys go to the story"));
}

TEST_F(PlaygroundRun, KeysOpenTheNextSceneOnTheStage) {
  // j moves to the next story: the red card replaces the blue one.
  const auto script = folder.write("next.json", R"([{"type": "key", "name": "j", "t": 0.1}])");
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.script = script.string();
  options.at = 1.5;  // the card's colour has settled
  options.snap = (folder.path() / "next.png").string();
  options.scale = 1;
  run_headless(card_window(), options);
  const auto stage = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[0], 434u);
  EXPECT_EQ((*stage)[2], 0xff0000u);
}

TEST_F(PlaygroundRun, PressesOpenEntriesAndTheEdgesResizeAndKeepTheColumns) {
  // A press on the second row opens the red card; dragging the side edge
  // 100 points to the left widens the side column to 364.
  const auto script = folder.write("pointer.json", R"([
    {"type": "click", "key": "playground-item-1", "t": 0.1},
    {"type": "drag", "key": "playground-side-edge", "dx": -100, "t": 0.4}
  ])");
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.script = script.string();
  options.at = 1.8;
  options.snap = (folder.path() / "stage.png").string();
  options.scale = 1;
  run_headless(card_window(), options);
  const auto stage = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[0], 334u);
  EXPECT_EQ((*stage)[2], 0xff0000u);
  EXPECT_EQ(playground_prefs_load("Cards"), std::pair(200.0f, 364.0f));

  // A double press puts the column back to its default width, kept too.
  const auto reset = folder.write(
      "reset.json", R"([{"type": "double-click", "key": "playground-side-edge", "t": 0.1}])");
  options.script = reset.string();
  run_headless(card_window(), options);
  EXPECT_EQ((*png_size_and_first_pixel(*options.snap))[0], 434u);
  EXPECT_EQ(playground_prefs_load("Cards"), std::pair(200.0f, 264.0f));
}

// Runs `script` in the playground and gives the stage's first pixel and the
// element tree at 1.8 s.
std::pair<std::uint32_t, std::string> run_script(const kiv::testkit::TempFolder& folder,
                                                 const std::string& script, bool whole = false) {
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.script = folder.write("script.json", script).string();
  options.at = 1.8;
  options.snap = (folder.path() / "stage.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.whole_window = whole;
  options.scale = 1;
  run_headless(card_window(), options);
  const auto stage = png_size_and_first_pixel(*options.snap);
  return {stage ? (*stage)[2] : 0u, kiv::testkit::read_file(*options.tree)};
}

std::string keyed(const char* key) {
  return std::string("\"key\": \"") + key + "\"";
}

TEST_F(PlaygroundRun, EachSceneOpensOnTheWindowsStateAsItWasBeforeAnyScene) {
  // Red, then blue again: blue's scene changes nothing, so only a fresh
  // state shows blue.
  const auto [pixel, tree] = run_script(folder, R"([
    {"type": "click", "key": "playground-item-1", "t": 0.1},
    {"type": "click", "key": "playground-item-0", "t": 0.5}
  ])");
  EXPECT_EQ(pixel, 0x0000ffu);
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("playground-stage-2")));
}

TEST_F(PlaygroundRun, TheSidebarListsGroupsFiltersAndFolds) {
  const auto [pixel, tree] = run_script(folder, "[]");
  for (const char* key :
       {"playground-back", "playground-filter", "playground-list", "playground-group-0",
        "playground-count-0", "playground-item-0", "playground-item-1", "playground-stage-controls",
        "playground-reduce-motion", "playground-theme"})
    EXPECT_THAT(tree, ::testing::HasSubstr(keyed(key))) << key;
  EXPECT_THAT(tree, ::testing::Not(::testing::HasSubstr(keyed("playground-size"))));

  // Typing in the filter leaves the matching entry alone in its group.
  const auto [filtered_pixel, filtered] = run_script(folder, R"([
    {"type": "click", "key": "playground-filter", "t": 0.1},
    {"type": "type", "text": "RED", "t": 0.2}
  ])");
  EXPECT_THAT(filtered, ::testing::HasSubstr(keyed("playground-item-1")));
  EXPECT_THAT(filtered, ::testing::Not(::testing::HasSubstr(keyed("playground-item-0"))));

  // A press on the group row folds it: its entries go, its row stays.
  const auto [folded_pixel, folded] =
      run_script(folder, R"([{"type": "click", "key": "playground-group-0", "t": 0.1}])");
  EXPECT_THAT(folded, ::testing::HasSubstr(keyed("playground-group-0")));
  EXPECT_THAT(folded, ::testing::Not(::testing::HasSubstr(keyed("playground-item-1"))));
  EXPECT_THAT(folded, ::testing::HasSubstr("Show Cards"));
  (void)pixel;
  (void)filtered_pixel;
  (void)folded_pixel;
}

TEST_F(PlaygroundRun, BackShowsTheWindowWithABarThatOpensThePlaygroundAgain) {
  const auto [closed_pixel, closed] = run_script(folder, R"([
    {"type": "click", "key": "playground-item-1", "t": 0.1},
    {"type": "click", "key": "playground-back", "t": 0.4}
  ])",
                                                 true);
  EXPECT_THAT(closed, ::testing::HasSubstr(keyed("playground-closed")));
  EXPECT_THAT(closed, ::testing::HasSubstr(keyed("playground-open")));
  EXPECT_THAT(closed, ::testing::HasSubstr("2 stories"));
  EXPECT_THAT(closed, ::testing::Not(::testing::HasSubstr(keyed("playground-list"))));
  // The window's own state is as it was before the stage changed it.
  EXPECT_EQ(closed_pixel, 0x0000ffu);

  const auto [open_pixel, reopened] = run_script(folder, R"([
    {"type": "click", "key": "playground-back", "t": 0.1},
    {"type": "click", "key": "playground-open", "t": 0.4}
  ])",
                                                 true);
  EXPECT_THAT(reopened, ::testing::HasSubstr(keyed("playground-list")));
  (void)open_pixel;
}

TEST_F(PlaygroundRun, TheAppearanceButtonSwitchesTheStage) {
  const auto [pixel, tree] =
      run_script(folder, R"([{"type": "click", "key": "playground-theme", "t": 0.1}])");
  // Headless windows start dark: one press makes the stage light.
  EXPECT_THAT(tree, ::testing::HasSubstr("Light appearance"));
  (void)pixel;
}

TEST_F(PlaygroundRun, APlaygroundWindowIsItsOwnSize) {
  PanelWidths widths;
  EXPECT_EQ(playground_window_size({360, 600}, widths), (LogicalSize{826, 600}));
  EXPECT_EQ(playground_window_size({100, 110}, widths), (LogicalSize{566, 560}));
}

TEST_F(PlaygroundRun, StoredWidthsAreClampedAndUnknownNamesListTheEntries) {
  kiv::testkit::write_file(folder.path() / "Cards" / "prefs.json",
                           R"({"playground_sidebar_w": 1000, "playground_side_w": "wide"})");
  const auto state = playground_state_for(card_window(), std::nullopt);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->widths.sidebar, 520);
  EXPECT_EQ(state->widths.side, 264);
  EXPECT_EQ(state->current, 0u);
  EXPECT_EQ(playground_state_for(card_window(), std::string("RED"))->current, 1u);
  const auto unknown = playground_state_for(card_window(), std::string("nosuch"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message,
            "--playground: no story or scene \"nosuch\" (there are: Cards/blue, Cards/red)");
  const auto variant = playground_state_for(card_window(), std::string("red"), std::string("2"));
  ASSERT_FALSE(variant);
  EXPECT_EQ(variant.error().message, "--variant 2: the window's scenes have no variants");
}

}  // namespace
}  // namespace oskel
