// Stories in the playground run: listed after the scenes and found by name,
// a story object on a live state of its own (its handlers, triggers,
// variants, controls and ticks reach it), a plain view with nothing to
// replay, and the stage's size modes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "oskel-motion/thread_clock.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/playground_run.h"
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
  // As tall as it says: a padded stage leaves the content its own height.
  return Element().key("card").fill_width().height(100).background(card.red ? Color{1, 0, 0, 1}
                                                                            : Color{0, 0, 1, 1});
}

struct Badge {
  std::size_t variant = 0;
  int presses = 0;
  int replays = 0;
  int ticks = 0;
};

// A story with two variants, a trigger, controls and a size of its own.
class BadgeStory : public Story {
 public:
  explicit BadgeStory(StageSizeMode mode = StageSizeMode::sized) : m_mode(mode) {}
  StoryLiveState make_state(StateRef own, std::size_t variant) override {
    EXPECT_TRUE(own);
    return std::make_shared<Badge>(Badge{variant});
  }
  StateRef handler_state(StoryLiveState& live) override { return state_ref(badge(live)); }
  Element view(StoryLiveState& live, Cx&) override {
    const Badge& b = badge(live);
    return Element()
        .key("badge")
        .background(Color{0, 1, 0, 1})
        .child(Element().key("presses-" + std::to_string(b.presses)))
        .child(Element().key("replays-" + std::to_string(b.replays)))
        .child(Element().key("variant-" + std::to_string(b.variant)))
        .child(Element().key("ticks-" + std::to_string(b.ticks)))
        .on_press<Badge>([](Badge& s, HandlerContext&, Point) { ++s.presses; });
  }
  std::optional<Element> controls(StoryLiveState&, bool, Cx&) override {
    return Element().key("badge-controls").size(40, 20);
  }
  bool controls_focusable() const override { return true; }
  bool tick(StoryLiveState& live, WindowRequests&, std::vector<KeyInput>&, double) override {
    Badge& b = badge(live);
    if (b.ticks >= 3) return false;
    ++b.ticks;
    return true;
  }
  void fire_trigger(StoryLiveState& live, char32_t key, double) override {
    if (key == kReplayKey) ++badge(live).replays;
    if (key == U'p') ++badge(live).presses;
  }
  std::vector<PlaygroundTrigger> triggers() const override { return {{U'p', "Poke"}}; }
  std::vector<std::string> variants() const override { return {"Small", "Large"}; }
  std::optional<StageSize> preferred_size() const override { return StageSize{120, 80}; }
  StageSizeMode stage_size_mode() const override { return m_mode; }

 private:
  static Badge& badge(StoryLiveState& live) { return *static_cast<Badge*>(live.get()); }
  StageSizeMode m_mode;
};

WindowSpec story_window() {
  WindowSpec spec;
  spec.title = "Stories";
  spec.default_size = {434, 300};
  spec.make_frames = [] { return make_runtime_frames<Card>("Inter", Card{}, &card_view); };
  spec.scenes = {{"Cards/blue", [](WindowFrames&) {}},
                 {"Cards/red", [](WindowFrames& frames) {
                    dynamic_cast<RuntimeFrames<Card>&>(frames).state().red = true;
                    frames.mark_dirty();
                  }}};
  spec.scene_stages = {{"red", StageSizeMode::fill}, {"red", StageSizeMode::padded}};
  spec.scene_controls = {
      // Window-state controls see the window's own state beside the scene's.
      {"red", SceneControlsKind::window_state,
       [](WindowFrames& frames, Cx&, bool, StateRef own) {
         EXPECT_TRUE(dynamic_cast<RuntimeFrames<Card>&>(frames).state().red);
         const bool card = own && own.identity(own.object) == type_ident<Card>();
         EXPECT_TRUE(card);
         EXPECT_FALSE(card && static_cast<const Card*>(own.object)->red);
         return Element().key("red-controls").size(40, 20);
       }},
      {"red", SceneControlsKind::focusable, [](WindowFrames&, Cx&, bool, StateRef) {
         ADD_FAILURE() << "only the first record's controls are built";
         return Element();
       }}};
  spec.stage_sizes = {{"Phone", 200, 150}};
  spec.stories = {
      object_story("Badges/Badge", std::make_shared<BadgeStory>()),
      object_story("Badges/Wide badge", std::make_shared<BadgeStory>(StageSizeMode::fill)),
      plain_view_story("Swatch", [](StateRef own, Cx&) {
        EXPECT_TRUE(own);
        return Element().key("swatch").background(Color{1, 1, 0, 1});
      })};
  return spec;
}

// A badge whose story types its own trigger and replay keys on the stage.
class TypingBadgeStory final : public BadgeStory {
 public:
  bool tick(StoryLiveState& live, WindowRequests& requests, std::vector<KeyInput>& keys,
            double time) override {
    if (!typed) {
      keys.push_back({KeyValue::typed("p"), {}});
      keys.push_back({KeyValue::typed("r"), {}});
      typed = true;
    }
    return BadgeStory::tick(live, requests, keys, time);
  }

 private:
  bool typed = false;
};

struct Png {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
    return (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
  }
};

// Empty when the file is missing or unreadable.
Png read_png(const std::string& path) {
  auto png = kiv::testkit::read_png(path);
  if (!png) return {};
  return {png->width, png->height, std::move(png->rgba)};
}

std::string keyed(const std::string& key) {
  return "\"key\": \"" + key + "\"";
}

class PlaygroundStoriesRun : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  // The stage's snap and the tree, `at` seconds in.
  std::pair<Png, std::string> run(const std::string& story, const std::string& script = "[]",
                                  double at = 0.5) {
    ToolingOptions options;
    options.playground = story;
    options.script = folder.write("script.json", script).string();
    options.at = at;
    options.snap = (folder.path() / "stage.png").string();
    options.tree = (folder.path() / "tree.json").string();
    options.scale = 1;
    run_headless(story_window(), options);
    return {read_png(*options.snap), kiv::testkit::read_file(*options.tree)};
  }
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
};

TEST_F(PlaygroundStoriesRun, StoriesFollowTheScenesAndAreFoundByNameWithTheirVariants) {
  auto state = playground_state_for(story_window(), std::string("badge"), std::string("large"));
  ASSERT_TRUE(state);
  ASSERT_EQ(state->entries.size(), 5u);
  EXPECT_EQ(state->current, 2u);
  EXPECT_EQ(state->entries[2].kind, EntryKind::story);
  EXPECT_EQ(state->entries[2].variants, (std::vector<std::string>{"Small", "Large"}));
  EXPECT_EQ(state->entries[2].selected_variant, 1u);
  EXPECT_FALSE(state->entries[2].plain);
  EXPECT_TRUE(state->entries[4].plain);
  // The scene table keeps every pair; the last one of a scene counts.
  EXPECT_EQ(scene_stage_mode(*state, 1), StageSizeMode::padded);
  EXPECT_EQ(scene_stage_mode(*state, 0), StageSizeMode::sized);
  ASSERT_EQ(state->stage_sizes.size(), 1u);
  EXPECT_EQ(state->stage_sizes[0].name, "Phone");

  const auto plain = playground_state_for(story_window(), std::string("swatch"), std::string("1"));
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message, "Swatch has no variants");
  const auto missing = playground_state_for(story_window(), std::string("nosuch"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "no story nosuch in the playground; it has: Cards/blue, Cards/red, Badges/Badge, "
            "Badges/Wide badge, Swatch");
}

TEST_F(PlaygroundStoriesRun, AStoryRunsOnItsOwnStateAtItsOwnSize) {
  const auto [stage, tree] = run("badges-badge");
  // Its preferred size, outlined; its view on the state it made.
  EXPECT_EQ(stage.width, 120u);
  EXPECT_EQ(stage.height, 80u);
  EXPECT_EQ(stage.at(60, 40), 0x00ff00u);
  for (const char* key :
       {"badge", "replays-1", "presses-0", "variant-0", "ticks-3", "playground-slot-2",
        "badge-controls", "playground-trigger-r", "playground-trigger-p", "playground-variant-1"})
    EXPECT_THAT(tree, ::testing::HasSubstr(keyed(key))) << key;
  EXPECT_THAT(tree, ::testing::HasSubstr("Poke"));
}

TEST_F(PlaygroundStoriesRun, PressesAndTriggersReachTheStorysStateAndReplayMakesItAnew) {
  const auto [pressed, after_press] = run("Badge", R"([
    {"type": "click", "key": "badge", "t": 0.1},
    {"type": "click", "key": "playground-trigger-p", "t": 0.2}
  ])");
  EXPECT_THAT(after_press, ::testing::HasSubstr(keyed("presses-2")));
  // A new variant makes the state again on it, and replays it once.
  const auto [chosen, after_variant] = run("Badge", R"([
    {"type": "click", "key": "badge", "t": 0.1},
    {"type": "click", "key": "playground-variant-1", "t": 0.2}
  ])");
  for (const char* key : {"presses-0", "replays-1", "variant-1"})
    EXPECT_THAT(after_variant, ::testing::HasSubstr(keyed(key))) << key;
  // Away and back: the state was kept.
  const auto [back, after_return] = run("Badge", R"([
    {"type": "click", "key": "badge", "t": 0.1},
    {"type": "key", "name": "j", "t": 0.2},
    {"type": "key", "name": "k", "t": 0.3}
  ])");
  EXPECT_THAT(after_return, ::testing::HasSubstr(keyed("presses-1")));
  EXPECT_THAT(after_return, ::testing::HasSubstr(keyed("replays-1")));
}

// Keys the story types go to the story: the playground's own keys (a
// trigger's letter, "r" to replay) read them as keys in the stage.
TEST_F(PlaygroundStoriesRun, KeysTheStoryTypesAreNotThePlaygroundsCommands) {
  WindowSpec spec = story_window();
  spec.stories = {object_story("Typing", std::make_shared<TypingBadgeStory>())};
  ToolingOptions options;
  options.playground = "Typing";
  options.at = 0.5;
  options.tree = (folder.path() / "tree.json").string();
  run_headless(std::move(spec), options);
  const std::string tree = kiv::testkit::read_file(*options.tree);
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("presses-0")));
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("replays-1")));  // the opening replay only
}

// A badge that notes the thread's motion clock whenever its state is made
// and its replay fires.
class ClockedBadgeStory final : public BadgeStory {
 public:
  explicit ClockedBadgeStory(std::vector<ThreadMotionClock>& builds, std::vector<double>& replays)
      : m_builds(builds), m_replays(replays) {}
  StoryLiveState make_state(StateRef own, std::size_t variant) override {
    m_builds.push_back(thread_motion_clock());
    return BadgeStory::make_state(own, variant);
  }
  void fire_trigger(StoryLiveState& live, char32_t key, double clock) override {
    if (key == kReplayKey) m_replays.push_back(clock);
    BadgeStory::fire_trigger(live, key, clock);
  }

 private:
  std::vector<ThreadMotionClock>& m_builds;
  std::vector<double>& m_replays;
};

// Scenes and stories are built on the playground's clock, at its own frame
// step, and the thread's clock is put back after each build.
TEST_F(PlaygroundStoriesRun, StatesAreBuiltOnThePlaygroundsClock) {
  std::vector<ThreadMotionClock> builds;
  std::vector<double> replays;
  std::vector<ThreadMotionClock> scene_builds;
  WindowSpec spec = story_window();
  spec.scenes[0].apply = [&](WindowFrames&) { scene_builds.push_back(thread_motion_clock()); };
  spec.stories = {object_story("Clocked", std::make_shared<ClockedBadgeStory>(builds, replays))};
  ToolingOptions options;
  options.playground = "Clocked";
  options.script = folder
                       .write("script.json", R"([
    {"type": "click", "key": "playground-trigger-r", "t": 0.2},
    {"type": "click", "key": "playground-item-0", "t": 0.4}
  ])")
                       .string();
  options.at = 0.5;
  run_headless(std::move(spec), options);
  ASSERT_EQ(builds.size(), 2u);  // the launch and the replay
  EXPECT_EQ(builds[0].time, 0.0);
  EXPECT_GE(builds[1].time, 0.2);
  EXPECT_LT(builds[1].time, 0.3);
  for (const ThreadMotionClock& clock : builds) EXPECT_EQ(clock.step, 0.016666666666666666);
  // The replay that a new state fires runs at the time it was built at.
  ASSERT_EQ(replays.size(), 2u);
  EXPECT_EQ(replays[1], builds[1].time);
  // The first scene, opened from its row, is built on the clock too.
  ASSERT_FALSE(scene_builds.empty());
  EXPECT_GE(scene_builds.back().time, 0.4);
  EXPECT_EQ(scene_builds.back().step, 0.016666666666666666);
  EXPECT_EQ(thread_motion_clock(), ThreadMotionClock{});
}

// The theme hook is asked with the window's own state, whatever the stage
// runs on.
TEST_F(PlaygroundStoriesRun, TheThemeHookIsAskedWithTheWindowsOwnState) {
  WindowSpec spec = story_window();
  int asked = 0;
  spec.playground_theme_hook = [&asked](StateRef state) {
    EXPECT_EQ(state.identity(state.object), type_ident<Card>());
    ++asked;
    return true;
  };
  ToolingOptions options;
  options.playground = "Badge";
  options.at = 0.2;
  run_headless(std::move(spec), options);
  EXPECT_GT(asked, 0);
}

TEST_F(PlaygroundStoriesRun, APlainViewIsShownWithNothingToReplay) {
  const auto [stage, tree] = run("Swatch", R"([{"type": "key", "name": "r", "t": 0.1}])");
  EXPECT_EQ(stage.width, 434u);  // the whole free stage
  EXPECT_EQ(stage.at(10, 10), 0xffff00u);
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("swatch")));
  // r replays nothing: the stage keeps its first key.
  EXPECT_THAT(tree, ::testing::HasSubstr(keyed("playground-stage-1")));
  for (const char* key : {"playground-triggers", "playground-variants", "playground-slot-4"})
    EXPECT_THAT(tree, ::testing::Not(::testing::HasSubstr(keyed(key)))) << key;
  EXPECT_THAT(tree, ::testing::Not(::testing::HasSubstr("Tab")));
}

TEST_F(PlaygroundStoriesRun, StageModesFillOrPadTheStage) {
  // Fill takes the whole free stage whatever size the story asks for.
  const auto [wide, wide_tree] = run("Wide badge");
  EXPECT_EQ(wide.width, 434u);
  EXPECT_EQ(wide.height, 560u);
  EXPECT_EQ(wide.at(0, 0), 0x00ff00u);
  // Padded, the scene keeps a 24-point margin inside the chosen size; its
  // first controls record fills the slot.
  const auto [padded, padded_tree] =
      run("red", R"([{"type": "click", "key": "playground-size", "t": 0.1}])");
  EXPECT_EQ(padded.width, 200u);
  EXPECT_EQ(padded.height, 150u);
  EXPECT_NE(padded.at(10, 10), 0xff0000u);
  EXPECT_EQ(padded.at(30, 30), 0xff0000u);
  EXPECT_THAT(padded_tree, ::testing::HasSubstr(keyed("playground-margin")));
  EXPECT_THAT(padded_tree, ::testing::HasSubstr(keyed("playground-slot-1")));
  EXPECT_THAT(padded_tree, ::testing::HasSubstr(keyed("red-controls")));
}

// A list's rows say whose state built them.
struct Shelf {
  std::string label;
};

Element shelf_list() {
  VirtualRowSource rows;
  rows.count = 3;
  rows.key = [](std::size_t i) { return "row" + std::to_string(i); };
  rows.build_for_state = rows_of_state<Shelf>([](const Shelf& shelf, std::size_t i) {
    return Element().height(20).fill_width().child(
        Element().key("shelf-" + shelf.label + "-" + std::to_string(i)).size(10, 10));
  });
  rows.version = 1;
  return Element().key("shelves").fill().column().scroll().child(
      Element()
          .key("rows")
          .column()
          .fill_width()
          .growth(GrowthSpec{})
          .virtual_rows(20, std::move(rows)));
}

// A story whose handlers act on one part of its state and whose rows read
// another.
struct ShelfBadge {
  Badge badge;
  Shelf shelf{"story"};
};

class ShelfStory final : public Story {
 public:
  StoryLiveState make_state(StateRef, std::size_t) override {
    return std::make_shared<ShelfBadge>();
  }
  StateRef handler_state(StoryLiveState& live) override { return state_ref(board(live).badge); }
  StateRef row_state(StoryLiveState& live) override { return state_ref(board(live).shelf); }
  Element view(StoryLiveState&, Cx&) override { return shelf_list(); }

 private:
  static ShelfBadge& board(StoryLiveState& live) { return *static_cast<ShelfBadge*>(live.get()); }
};

WindowSpec shelf_window() {
  WindowSpec spec;
  spec.title = "Shelves";
  spec.default_size = {300, 200};
  spec.make_frames = [] {
    return make_runtime_frames<Shelf>(
        "Inter", Shelf{"own"}, [](Cx&, const Shelf&, WindowAppearance) { return shelf_list(); });
  };
  spec.scenes = {{"Shelves/scene", [](WindowFrames& frames) {
                    dynamic_cast<RuntimeFrames<Shelf>&>(frames).state().label = "scene";
                    frames.mark_dirty();
                  }}};
  spec.stories = {object_story("Shelves/story", std::make_shared<ShelfStory>()),
                  plain_view_story("Shelves/plain", [](StateRef, Cx&) { return shelf_list(); })};
  return spec;
}

// Rows built after the view are handed the state of the entry on the stage:
// a scene's live state, what a story gives its rows, else the window's own.
TEST_F(PlaygroundStoriesRun, LazilyBuiltRowsAreHandedTheEntrysState) {
  const struct {
    std::optional<std::string> entry;
    std::string label;
  } cases[] = {{"scene", "scene"}, {"story", "story"}, {"plain", "own"}, {std::nullopt, "own"}};
  for (const auto& c : cases) {
    ToolingOptions options;
    if (c.entry) options.playground.emplace(*c.entry);
    options.at = 0.2;
    options.tree = (folder.path() / "tree.json").string();
    run_headless(shelf_window(), options);
    const std::string tree = kiv::testkit::read_file(*options.tree);
    const std::string name = c.entry.value_or("no playground");
    for (const char* label : {"own", "scene", "story"}) {
      const std::string row = "shelf-" + std::string(label) + "-0";
      if (label == c.label)
        EXPECT_THAT(tree, ::testing::HasSubstr(keyed(row))) << name;
      else
        EXPECT_THAT(tree, ::testing::Not(::testing::HasSubstr(keyed(row)))) << name;
    }
  }
}

}  // namespace
}  // namespace oskel
