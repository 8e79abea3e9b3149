// The playground run mode: --playground shows the chosen window inside the
// playground, its scenes listed as entries, and --snap takes the stage.

#include "oskel-tooling/playground_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/prefs.h"
#include "oskel/constructors.h"
#include "testkit_png/png_pixels.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

struct Card {
  bool red = false;
};

Element card_view(Cx&, const Card& card, WindowAppearance) {
  return Element()
      .key("card")
      .fill()
      .background(card.red ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1})
      .on_press<Card>([](Card& c, HandlerContext&, Point) { c.red = !c.red; });
}

WindowSpec card_window() {
  WindowSpec spec;
  spec.title = "Cards";
  // In the playground the stage keeps this size between the two columns
  // (200 and 264) and their hairlines: a 900 × 560 window.
  spec.default_size = {434, 300};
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
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
};

// The width and height, and the colour at (x, y).
std::optional<std::array<std::uint32_t, 3>> png_size_and_pixel(const std::filesystem::path& path,
                                                               std::uint32_t x, std::uint32_t y) {
  const auto png = kiv::testkit::read_png(path);
  if (!png || png->rgba.empty()) return std::nullopt;
  const auto [r, g, b, a] = png->at(x, y);
  return std::array<std::uint32_t, 3>{
      png->width, png->height,
      (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b)};
}

std::optional<std::array<std::uint32_t, 3>> png_size_and_first_pixel(
    const std::filesystem::path& path) {
  return png_size_and_pixel(path, 0, 0);
}

TEST_F(PlaygroundRun, ANamedSceneOpensOnTheStageAndTheSnapTakesTheStage) {
  ToolingOptions options;
  options.playground = std::optional<std::string>("Cards/red");
  options.snap = (folder.path() / "stage.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.scale = 1;
  run_headless(card_window(), options);
  // The window's own width, at least as tall as a comfortable list.
  const auto stage = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[0], 434u);
  EXPECT_EQ((*stage)[1], 560u);
  EXPECT_EQ((*stage)[2], 0xff0000u);
  const std::string tree = kiv::testkit::read_file(*options.tree);
  // The launch's open is the stage's first.
  for (const char* key : {"playground", "playground-stage-1", "playground-title",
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

TEST_F(PlaygroundRun, ACropKeyIsLookedForOnTheStageUnlessTheWholeWindowIsAsked) {
  ToolingOptions options;
  options.playground = std::optional<std::string>("Cards/red");
  options.snap = (folder.path() / "crop.png").string();
  options.scale = 1;
  // The card is on the stage: the snapshot is the card alone.
  options.crop_key = "card";
  run_headless(card_window(), options);
  const auto card = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(card);
  EXPECT_EQ((*card)[0], 434u);
  EXPECT_EQ((*card)[2], 0xff0000u);
  // The title is in the side column, not on the stage.
  options.crop_key = "playground-title";
  EXPECT_EXIT(run_headless(card_window(), options), ::testing::ExitedWithCode(2),
              "--crop playground-title: no element on the playground's stage has that key or "
              "path; --whole-window searches the whole window");
  options.whole_window = true;
  std::filesystem::remove(*options.snap);
  run_headless(card_window(), options);
  const auto title = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(title);
  EXPECT_LT((*title)[0], 264u);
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

TEST_F(PlaygroundRun, APressThatFocusesTheStageGivesItTheKeys) {
  // The card takes focus when pressed: the hint and the stage's ring follow
  // the press at once, before any key.
  WindowSpec spec = card_window();
  spec.make_frames = [] {
    return make_runtime_frames<Card>(
        "Inter", Card{},
        [](Cx& cx, const Card& c, WindowAppearance a) { return card_view(cx, c, a).focusable(); });
  };
  const auto script = folder.write("press.json", R"([{"type": "click", "key": "card", "t": 0.1}])");
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.script = script.string();
  options.at = 0.5;
  options.tree = (folder.path() / "tree.json").string();
  options.snap = (folder.path() / "whole.png").string();
  options.whole_window = true;
  options.scale = 1;
  run_headless(std::move(spec), options);
  const std::string tree = kiv::testkit::read_file(*options.tree);
  EXPECT_THAT(tree, ::testing::HasSubstr("Keys go to the story"));
  EXPECT_THAT(tree, ::testing::HasSubstr("playground-stage-ring"));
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

TEST_F(PlaygroundRun, AStageThatClaimsKeysHandsThemToTheWindowFirst) {
  // j opens the next scene; a stage that claims keys gives it to the
  // window's key handler, which takes it, and the blue card stays.
  auto heard = std::make_shared<int>(0);
  const auto colour_after_j = [&](bool claims) {
    WindowSpec spec = card_window();
    spec.make_frames = [heard] {
      auto frames = make_runtime_frames<Card>("Inter", Card{}, &card_view);
      frames->core().keys.window_key_handler =
          KeyHandler([heard](const StateAccess&, const KeyInput&) { return ++*heard > 0; });
      return frames;
    };
    spec.playground_stage_claims_keys = [claims](StateRef state) {
      EXPECT_TRUE(state) << "asked with the state the stage acts on";
      return claims;
    };
    ToolingOptions options;
    options.playground = std::optional<std::string>();
    options.script = folder.write("j.json", R"([{"type": "key", "name": "j", "t": 0.1}])").string();
    options.at = 1.5;
    options.snap = (folder.path() / "stage.png").string();
    options.scale = 1;
    run_headless(std::move(spec), options);
    const auto stage = png_size_and_first_pixel(*options.snap);
    return stage ? (*stage)[2] : 0u;
  };
  EXPECT_EQ(colour_after_j(true), 0x0000ffu);
  EXPECT_EQ(*heard, 1);
  *heard = 0;
  EXPECT_EQ(colour_after_j(false), 0xff0000u);
  EXPECT_EQ(*heard, 0);
}

TEST_F(PlaygroundRun, TheSceneOnTheStageIsToldWhenItIsLeft) {
  // j opens the next scene: the blue card is left for the red one, and the
  // red one is left when the run ends, as when its window closes.
  const auto script = folder.write("next.json", R"([{"type": "key", "name": "j", "t": 0.1}])");
  auto left = std::make_shared<std::vector<std::string>>();
  auto spec = [left] {
    WindowSpec spec = card_window();
    spec.scene_leave = [left](WindowFrames& scene, StateRef own) {
      const bool red = dynamic_cast<RuntimeFrames<Card>&>(scene).state().red;
      // The window's own state waits aside, untouched by the scenes.
      const bool own_red = own && static_cast<const Card*>(own.object)->red;
      left->push_back(std::string(red ? "red" : "blue") + (own_red ? " over red" : ""));
    };
    return spec;
  };
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.script = script.string();
  options.at = 0.3;
  options.snap = (folder.path() / "next.png").string();
  options.scale = 1;
  run_headless(spec(), options);
  EXPECT_EQ(*left, (std::vector<std::string>{"blue", "red"}));

  // Back leaves the scene too; with no scene in place the run's end tells
  // nothing more.
  left->clear();
  options.script =
      folder.write("back.json", R"([{"type": "click", "key": "playground-back", "t": 0.1}])")
          .string();
  run_headless(spec(), options);
  EXPECT_EQ(*left, (std::vector<std::string>{"blue"}));
}

TEST_F(PlaygroundRun, PressesOpenEntriesAndTheEdgesResizeAndKeepTheColumns) {
  // A press on the second row opens the red card; dragging the side edge
  // 100 points to the left widens the side column to 364. The edge's
  // middle is the stage's own divider, so the keyboard goes to the stage
  // and its ring frames the card: the card's colour is read inside it.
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
  const auto stage = png_size_and_pixel(*options.snap, 10, 10);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[0], 334u);
  EXPECT_EQ((*stage)[2], 0xff0000u);
  EXPECT_EQ(playground_prefs_load("Cards"), std::pair(200.0f, 364.0f));

  // A double press puts the column back to its default width, kept too.
  const auto reset = folder.write(
      "reset.json", R"([{"type": "double-click", "key": "playground-side-edge", "t": 0.1}])");
  options.script = reset.string();
  run_headless(card_window(), options);
  // This window opened around the kept widths (1000 wide); the side
  // column's default leaves the stage 534.
  EXPECT_EQ((*png_size_and_first_pixel(*options.snap))[0], 534u);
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

TEST_F(PlaygroundRun, APressTakesTheKeysToTheColumnItLandsIn) {
  // The card takes no focus, yet a press on it gives the stage the keys;
  // a press in the side column takes them there.
  const std::string stage_tree =
      run_script(folder, R"([{"type": "click", "key": "card", "t": 0.1}])").second;
  EXPECT_THAT(stage_tree, ::testing::HasSubstr("Keys go to the story"));
  EXPECT_THAT(stage_tree, ::testing::HasSubstr(keyed("playground-stage-ring")));
  const std::string side_tree = run_script(folder, R"([
    {"type": "click", "key": "card", "t": 0.1},
    {"type": "click", "key": "playground-title", "t": 0.3}
  ])")
                                    .second;
  EXPECT_THAT(side_tree, ::testing::Not(::testing::HasSubstr("Keys go to the story")));
  EXPECT_THAT(side_tree, ::testing::Not(::testing::HasSubstr(keyed("playground-stage-ring"))));
}

TEST_F(PlaygroundRun, EachSceneOpensOnTheWindowsStateAsItWasBeforeAnyScene) {
  // Red, then blue again: blue's scene changes nothing, so only a fresh
  // state shows blue.
  const auto [pixel, tree] = run_script(folder, R"([
    {"type": "click", "key": "playground-item-1", "t": 0.1},
    {"type": "click", "key": "playground-item-0", "t": 0.5}
  ])");
  EXPECT_EQ(pixel, 0x0000ffu);
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("playground-stage-3")));
}

// A window whose state owns something that cannot be copied, as a window
// holding the program's services does: each scene gets a state of its own
// that borrows the service, and gives it back when the scene ends.
struct Desk {
  std::unique_ptr<int> service;
  bool own = false;
  bool red = false;
  int scenes_seen = 0;
};

Element desk_view(Cx&, const Desk& desk, WindowAppearance) {
  const Color colour = desk.own   ? Color{0, 1, 0, 1}
                       : desk.red ? Color{1, 0, 0, 1}
                                  : Color{0, 0, 1, 1};
  std::string key = desk.own ? "own-desk" : "scene-desk";
  if (!desk.service) key += "-without-service";
  return Element().key(std::move(key)).fill().background(colour);
}

WindowSpec desk_window() {
  WindowSpec spec;
  spec.title = "Desks";
  spec.default_size = {434, 300};
  spec.make_frames = [] {
    auto frames = make_runtime_frames<Desk>("Inter", Desk{std::make_unique<int>(7), true, false, 0},
                                            &desk_view);
    frames->set_scene_state(
        [](Desk& own) {
          EXPECT_TRUE(own.own) << "scenes start from the window's own state";
          return Desk{std::exchange(own.service, nullptr), false, false, 0};
        },
        [](Desk& scene, Desk& own) { own.service = std::move(scene.service); });
    return frames;
  };
  auto desk = [](WindowFrames& frames) -> Desk& {
    return dynamic_cast<RuntimeFrames<Desk>&>(frames).state();
  };
  spec.scenes.push_back({"Desks/blue", [desk](WindowFrames& frames) {
                           EXPECT_FALSE(desk(frames).red) << "a scene opens on a fresh state";
                           ++desk(frames).scenes_seen;
                         }});
  spec.scenes.push_back({"Desks/red", [desk](WindowFrames& frames) {
                           EXPECT_EQ(desk(frames).scenes_seen, 0);
                           desk(frames).red = true;
                           frames.mark_dirty();
                         }});
  return spec;
}

TEST_F(PlaygroundRun, AStateThatCannotBeCopiedGivesEachSceneAFreshOneAndComesBackAfter) {
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.at = 1.8;
  options.snap = (folder.path() / "stage.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.scale = 1;
  options.script = folder
                       .write("desks.json", R"([
    {"type": "click", "key": "playground-item-1", "t": 0.1},
    {"type": "click", "key": "playground-item-0", "t": 0.5}
  ])")
                       .string();
  run_headless(desk_window(), options);
  EXPECT_EQ((*png_size_and_first_pixel(*options.snap))[2], 0x0000ffu);
  const std::string on_stage = kiv::testkit::read_file(*options.tree);
  EXPECT_THAT(on_stage, ::testing::HasSubstr(keyed("scene-desk")));
  EXPECT_THAT(on_stage, ::testing::Not(::testing::HasSubstr("own-desk")));

  // Back: the window's own state, service and all, is what it shows.
  options.script = folder
                       .write("back.json", R"([
    {"type": "click", "key": "playground-item-1", "t": 0.1},
    {"type": "click", "key": "playground-back", "t": 0.4}
  ])")
                       .string();
  options.whole_window = true;
  run_headless(desk_window(), options);
  EXPECT_EQ((*png_size_and_first_pixel(*options.snap))[2], 0x00ff00u);
  const std::string own = kiv::testkit::read_file(*options.tree);
  EXPECT_THAT(own, ::testing::HasSubstr(keyed("own-desk")));
  EXPECT_THAT(own, ::testing::Not(::testing::HasSubstr("scene-desk")));
}

TEST_F(PlaygroundRun, AGivenSizeIsTheWholePlaygroundWindow) {
  ToolingOptions options;
  options.playground = std::optional<std::string>();
  options.size = std::pair(600.0f, 300.0f);
  options.snap = (folder.path() / "stage.png").string();
  options.scale = 1;
  run_headless(card_window(), options);
  // The columns narrow (150 and 248) to leave the stage its least room.
  const auto stage = png_size_and_first_pixel(*options.snap);
  ASSERT_TRUE(stage);
  EXPECT_EQ((*stage)[0], 200u);
  EXPECT_EQ((*stage)[1], 300u);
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

// The filter types every key a field types, list keys included; a plain
// Escape empties it, and Down or Enter show a story from its list.
// Opening an entry builds it anew, also the one shown; which rows show is
// left to the commands: a replay keeps a folded group folded.
TEST_F(PlaygroundRun, APressOnTheShownRowBuildsItAgainAndAReplayKeepsItsGroupFolded) {
  const std::string again =
      run_script(folder, R"([{"type": "click", "key": "playground-item-0", "t": 0.1}])").second;
  EXPECT_THAT(again, ::testing::HasSubstr(keyed("playground-stage-2")));
  const std::string replayed = run_script(folder, R"([
    {"type": "click", "key": "playground-group-0", "t": 0.1},
    {"type": "key", "name": "r", "t": 0.3}
  ])")
                                   .second;
  EXPECT_THAT(replayed, ::testing::HasSubstr(keyed("playground-stage-2")));
  EXPECT_THAT(replayed, ::testing::Not(::testing::HasSubstr(keyed("playground-item-0"))));
  EXPECT_THAT(replayed, ::testing::HasSubstr("Show Cards"));
}

TEST_F(PlaygroundRun, TheFilterTypesItsKeysAndAnswersEscapeDownAndEnter) {
  struct Case {
    const char* name;
    const char* keys;
    bool blue_listed, red_listed;
    std::uint32_t stage;
  } cases[] = {
      {"list keys are typed", R"({"type": "key", "name": "j", "t": 0.3})", false, false, 0x0000ff},
      {"a digit is typed", R"({"type": "key", "name": "2", "t": 0.3})", false, false, 0x0000ff},
      {"Escape empties the filter",
       R"({"type": "type", "text": "RED", "t": 0.2}, {"type": "key", "name": "Escape", "t": 0.3})",
       true, true, 0x0000ff},
      {"Down shows the first listed story",
       R"({"type": "type", "text": "RED", "t": 0.2}, {"type": "key", "name": "Down", "t": 0.3})",
       false, true, 0xff0000},
      {"Enter shows the first listed story",
       R"({"type": "type", "text": "RED", "t": 0.2}, {"type": "key", "name": "Enter", "t": 0.3})",
       false, true, 0xff0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [pixel, tree] = run_script(
        folder, std::string(R"([{"type": "click", "key": "playground-filter", "t": 0.1}, )") +
                    c.keys + "]");
    EXPECT_EQ(tree.find(keyed("playground-item-0")) != std::string::npos, c.blue_listed);
    EXPECT_EQ(tree.find(keyed("playground-item-1")) != std::string::npos, c.red_listed);
    EXPECT_EQ(pixel, c.stage);
  }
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

// A plain Escape nothing else takes leaves the stage for the list, and
// from the list closes the playground.
TEST_F(PlaygroundRun, EscapeLeavesTheStageAndThenClosesThePlayground) {
  constexpr const char* kEscape = R"({"type": "key", "name": "Escape", "t": 0.3})";
  constexpr const char* kEscapeAgain = R"({"type": "key", "name": "Escape", "t": 0.5})";
  struct Case {
    const char* name;
    std::string script;
    bool closed;
  } cases[] = {
      {"nothing focused", std::string("[") + kEscape + "]", true},
      {"from the filter",
       std::string(R"([{"type": "click", "key": "playground-filter", "t": 0.1}, )") + kEscape + "]",
       false},
      {"from the filter, twice",
       std::string(R"([{"type": "click", "key": "playground-filter", "t": 0.1}, )") + kEscape +
           ", " + kEscapeAgain + "]",
       true},
      {"from the stage",
       std::string(R"([{"type": "key", "name": "Tab", "shift": true, "t": 0.1}, )") + kEscape + "]",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [pixel, tree] = run_script(folder, c.script, true);
    EXPECT_EQ(tree.find(keyed("playground-closed")) != std::string::npos, c.closed);
    EXPECT_EQ(tree.find("Keys go to the story") != std::string::npos, false);
    (void)pixel;
  }
}

TEST_F(PlaygroundRun, WhatTheWindowItselfDidBetweenTwoVisitsIsKept) {
  // Back, the window's own card turns red, the playground opens again (its
  // scene starts from the red card) and closes: the window is still red.
  const auto [pixel, tree] = run_script(folder, R"([
    {"type": "click", "key": "playground-back", "t": 0.1},
    {"type": "click", "key": "card", "t": 0.3},
    {"type": "click", "key": "playground-open", "t": 0.5},
    {"type": "click", "key": "playground-back", "t": 0.8}
  ])",
                                        true);
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("playground-closed")));
  EXPECT_EQ(pixel, 0xff0000u);
}

TEST_F(PlaygroundRun, TheAppearanceButtonSwitchesTheStage) {
  const auto [pixel, tree] =
      run_script(folder, R"([{"type": "click", "key": "playground-theme", "t": 0.1}])");
  // Headless windows start dark: one press makes the stage light.
  EXPECT_THAT(tree, ::testing::HasSubstr("Light appearance"));
  (void)pixel;
}

// The stage builds the window's view in the stage's own appearance, and
// what the stage asks of motion is what the window's commit takes.
TEST_F(PlaygroundRun, TheStageBuildsInItsOwnAppearanceAndMotion) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "motion");
    auto seen = std::make_shared<std::vector<WindowAppearance>>();
    WindowSpec spec = card_window();
    spec.make_frames = [seen] {
      return make_runtime_frames<Card>(
          "Inter", Card{}, [seen](Cx& cx, const Card& card, WindowAppearance appearance) {
            seen->push_back(appearance);
            return card_view(cx, card, appearance);
          });
    };
    auto frames = spec.make_frames();
    auto& runtime = dynamic_cast<RuntimeFramesBase&>(*frames);
    auto state = playground_state_for(spec, std::string("Cards/blue"));
    ASSERT_TRUE(state);
    state->theme = StageTheme::light;
    state->reduce_motion = reduced;
    install_playground(runtime, std::move(*state), playground_scenes(spec));
    runtime.set_appearance(WindowAppearance::dark);
    frames->window_resized(1, 900, 560);
    frames->frame_tick(0, 1.0 / 60);
    ASSERT_FALSE(seen->empty());
    EXPECT_EQ(seen->back(), WindowAppearance::light);
    EXPECT_EQ(runtime.core().moves.motion_off, reduced ? 1 : 0);
  }
}

// A playground installed closed leaves the window's handlers to the
// window's state alone until it opens.
TEST_F(PlaygroundRun, TheStagesStateIsOnlyThereOnceTheStageIs) {
  WindowSpec spec = card_window();
  auto frames = spec.make_frames();
  auto& runtime = dynamic_cast<RuntimeFramesBase&>(*frames);
  auto state = playground_state_for(spec, std::string("Cards/blue"));
  ASSERT_TRUE(state);
  state->open = false;
  install_playground(runtime, std::move(*state), playground_scenes(spec), true);
  frames->window_resized(1, 900, 560);
  frames->frame_tick(0, 1.0 / 60);
  EXPECT_FALSE(runtime.core().hub.secondary_state);
  EXPECT_FALSE(runtime.core().tooling.playground_stage);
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
  EXPECT_EQ(state->widths.sidebar_width, 520);
  EXPECT_EQ(state->widths.side_width, 264);
  EXPECT_EQ(state->current, 0u);
  EXPECT_EQ(playground_state_for(card_window(), std::string("RED"))->current, 1u);
  const auto unknown = playground_state_for(card_window(), std::string("nosuch"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message,
            "no story nosuch in the playground; it has: Cards/blue, Cards/red");
  const auto variant = playground_state_for(card_window(), std::string("red"), std::string("1"));
  ASSERT_FALSE(variant);
  EXPECT_EQ(variant.error().message, "Cards/red has no variants");
}

// Cards whose red scene comes in shades; its triggers count presses.
struct Shade {
  float red = 0;  // 0 blue
  int flashes = 0;
  int replays = 0;
};

Element shade_view(Cx&, const Shade& shade, WindowAppearance) {
  return Element()
      .key("card")
      .fill()
      .background(shade.red > 0 ? Color{shade.red, 0, 0, 1} : Color{0, 0, 1, 1})
      .child(Element().key("flashes-" + std::to_string(shade.flashes)))
      .child(Element().key("replays-" + std::to_string(shade.replays)));
}

WindowSpec shade_window() {
  WindowSpec spec;
  spec.title = "Shades";
  spec.default_size = {434, 300};
  spec.make_frames = [] { return make_runtime_frames<Shade>("Inter", Shade{}, &shade_view); };
  auto shade = [](WindowFrames& frames) -> Shade& {
    frames.mark_dirty();
    return dynamic_cast<RuntimeFrames<Shade>&>(frames).state();
  };
  spec.scenes = {{"Cards/blue", [](WindowFrames&) {}},
                 {"Cards/red", [shade](WindowFrames& f) { shade(f).red = 1; }}};
  spec.scene_variants = {{"red", "Bright", [shade](WindowFrames& f) { shade(f).red = 1; }},
                         {"red", "Dim", [shade](WindowFrames& f) { shade(f).red = 0.5f; }},
                         {"nosuch", "Lost", [](WindowFrames&) {}}};
  spec.scene_triggers = {{"red", "Flash", U'x', [shade](WindowFrames& f) { ++shade(f).flashes; }},
                         {"red", "Restart", U'r', [shade](WindowFrames& f) { ++shade(f).replays; }},
                         {"red", "Second x", U'x', [](WindowFrames&) { FAIL(); }}};
  return spec;
}

TEST_F(PlaygroundRun, VariantsAreChosenByNumberOrNameAndUnknownOnesListWhatThereIs) {
  testing::internal::CaptureStderr();
  const auto by_number =
      playground_state_for(shade_window(), std::string("red"), std::string("+2"));
  // A variant for a scene the window lacks is dropped, once, with a warning.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oskel: the playground has a trigger, side column or stage for nosuch, which "
            "isn't one of AppSpec::scenes\n");
  ASSERT_TRUE(by_number);
  EXPECT_EQ(by_number->entries[1].variants, (std::vector<std::string>{"Bright", "Dim"}));
  EXPECT_EQ(by_number->entries[1].selected_variant, 1u);
  EXPECT_EQ(by_number->entries[1].triggers.size(), 3u);
  const struct {
    const char* text;
    std::optional<std::size_t> chosen;
    const char* error;
  } cases[] = {
      {"1", 0, ""},
      {"dim", 1, ""},
      {"Dim", 1, ""},
      {"0", std::nullopt, "no variant 0 of Cards/red; it has: Bright, Dim"},
      {"3", std::nullopt, "no variant 3 of Cards/red; it has: Bright, Dim"},
      {"-1", std::nullopt, "no variant -1 of Cards/red; it has: Bright, Dim"},
      {"+", std::nullopt, "no variant + of Cards/red; it has: Bright, Dim"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto state =
        playground_state_for(shade_window(), std::string("red"), std::string(c.text));
    testing::internal::GetCapturedStderr();
    if (c.chosen) {
      ASSERT_TRUE(state) << c.text;
      EXPECT_EQ(state->entries[1].selected_variant, *c.chosen) << c.text;
    } else {
      ASSERT_FALSE(state) << c.text;
      EXPECT_EQ(state.error().message, c.error);
    }
  }
}

TEST_F(PlaygroundRun, TheSideColumnListsVariantsAndTriggersAndTheirKeysWork) {
  const auto run = [&](const std::string& script, const std::optional<std::string>& variant) {
    ToolingOptions options;
    options.playground = std::optional<std::string>("red");
    options.variant = variant;
    options.script = folder.write("script.json", script).string();
    options.at = 1;
    options.snap = (folder.path() / "stage.png").string();
    options.tree = (folder.path() / "tree.json").string();
    options.scale = 1;
    testing::internal::CaptureStderr();
    run_headless(shade_window(), options);
    testing::internal::GetCapturedStderr();
    return std::pair((*png_size_and_first_pixel(*options.snap))[2],
                     kiv::testkit::read_file(*options.tree));
  };
  // Opening the scene ran its own replay trigger once; Dim came from --variant.
  const auto [dim, tree] = run("[]", "Dim");
  EXPECT_NEAR(static_cast<int>(dim >> 16), 0x80, 2);  // half red
  for (const char* key : {"playground-variants", "playground-variant-0", "playground-variant-1",
                          "playground-trigger-r", "playground-trigger-x", "playground-motion-1",
                          "replays-1", "flashes-0"})
    EXPECT_THAT(tree, ::testing::HasSubstr(keyed(key))) << key;
  EXPECT_THAT(tree, ::testing::HasSubstr("Restart"));
  EXPECT_THAT(tree, ::testing::Not(::testing::HasSubstr("\"Replay\"")));
  EXPECT_THAT(tree, ::testing::Not(::testing::HasSubstr(keyed("playground-motion-0"))));

  // The trigger's button fires the first trigger on x; the variant's button
  // opens the scene again on that variant (replaying it: a fresh state).
  const auto [bright, pressed] = run(R"([
    {"type": "click", "key": "playground-trigger-x", "t": 0.1},
    {"type": "click", "key": "playground-trigger-x", "t": 0.3}
  ])",
                                     std::nullopt);
  EXPECT_EQ(bright, 0xff0000u);
  EXPECT_THAT(pressed, ::testing::HasSubstr(keyed("flashes-2")));
  const auto [chosen, replayed] = run(R"([
    {"type": "click", "key": "playground-trigger-x", "t": 0.1},
    {"type": "click", "key": "playground-variant-1", "t": 0.3}
  ])",
                                      std::nullopt);
  EXPECT_NEAR(static_cast<int>(chosen >> 16), 0x80, 2);
  EXPECT_THAT(replayed, ::testing::HasSubstr(keyed("flashes-0")));
  EXPECT_THAT(replayed, ::testing::HasSubstr(keyed("replays-1")));

  // From the story list the trigger's key fires it too.
  const auto [keyed_pixel, by_key] =
      run(R"([{"type": "key", "name": "x", "t": 0.1}])", std::nullopt);
  EXPECT_THAT(by_key, ::testing::HasSubstr(keyed("flashes-1")));
  (void)keyed_pixel;
}

}  // namespace
}  // namespace oskel
