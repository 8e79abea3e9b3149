// Opening the playground from a handler of the window's own view, and what
// the window's playground definition decides of the list: its order, the
// scenes it leaves out and the groups it keeps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "oskel-runtime/playground_open.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/playground_prefs.h"
#include "oskel-tooling/playground_run.h"
#include "oskel/constructors.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// Runs a headless window whose press handler asks for the playground, then reads the element tree
// and stderr to learn what opened. Each scene or variant writes its name into the state, and the
// view turns that into a child's key, so the tree alone tells which one ran. The other tests need
// no window: they pass messages, playground states and stored groups straight through the
// functions that make and read them.
struct Opener {
  std::optional<std::string> story;
  std::optional<std::string> variant;
  std::string shown = "own";
};

Element opener_view(Cx&, const Opener& o, WindowAppearance) {
  return Element()
      .key("opener")
      .fill()
      .background(Color{0, 0, 1, 1})
      .child(Element().key("shown-" + o.shown).size(10, 10))
      .on_press<Opener>([](Opener& s, HandlerContext& ctx, Point) {
        open_playground_at(*ctx.requests, s.story, s.variant);
      });
}

WindowSpec opener_window(std::optional<std::string> story, std::optional<std::string> variant) {
  WindowSpec spec;
  spec.title = "Openers";
  spec.default_size = {434, 300};
  // The names are captured by copy because the spec, and this function in it, outlive the call.
  spec.make_frames = [story, variant] {
    return make_runtime_frames<Opener>("Inter", Opener{story, variant}, &opener_view);
  };
  const auto show = [](const char* name) {
    return [name](WindowFrames& frames) {
      // The scene writes the state directly, outside any handler, so it marks the frames dirty
      // itself. The reference cast throws if the frames hold another state type.
      dynamic_cast<RuntimeFrames<Opener>&>(frames).state().shown = name;
      frames.mark_dirty();
    };
  };
  spec.scenes = {{"Cards/blue", show("blue")}, {"Cards/red", show("red")}};
  // Variants name their scene by its last part, red for Cards/red. Opening red without a variant
  // takes the first, Bright.
  spec.scene_variants = {{"red", "Bright", show("red-Bright")}, {"red", "Dim", show("red-Dim")}};
  return spec;
}

class PlaygroundOpen : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
  // Declared after the folder because its initialiser reads the folder's path; swapping the two
  // would use a folder not yet constructed.
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
};

// The closing quote makes this match a whole key: shown-red is not found in a tree that holds only
// shown-red-Dim.
std::string keyed(const std::string& key) {
  return "\"key\": \"" + key + "\"";
}

TEST_F(PlaygroundOpen, AHandlerOpensThePlaygroundAtTheStoryAndVariantItNames) {
  // Names match without regard to case, so RED and dim find Cards/red and Dim. A failed lookup
  // still opens the playground: an unknown story falls back to the first scene, and an unknown
  // variant keeps the story but shows its first variant.
  const struct {
    const char* what;
    std::optional<std::string> story;
    std::optional<std::string> variant;
    const char* shown;
    const char* error;  // what follows "oskel: Tx::open_playground_at: "
  } cases[] = {
      {"found", "RED", "dim", "red-Dim", nullptr},
      {"no name", std::nullopt, std::nullopt, "blue", nullptr},
      {"not found", "nosuch", std::nullopt, "blue",
       "no story nosuch in the playground; it has: Cards/blue, Cards/red"},
      {"bad variant", "red", "9", "red-Bright", "no variant 9 of Cards/red; it has: Bright, Dim"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolingOptions options;
    // The outer optional is set and the inner one empty: start in the playground, with no story
    // named.
    options.playground = std::optional<std::string>();
    // Back to the window's own view, whose press asks for the playground.
    options.script = folder
                         .write("script.json", R"([
      {"type": "click", "key": "playground-back", "t": 0.1},
      {"type": "click", "key": "opener", "t": 0.4}
    ])")
                         .string();
    // The tree is taken at 1 s, after both clicks at 0.1 and 0.4 have played.
    options.at = 1;
    options.tree = (folder.path() / "tree.json").string();
    options.scale = 1;
    testing::internal::CaptureStderr();
    run_headless(opener_window(c.story, c.variant), options);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string tree = kiv::testkit::read_file(*options.tree);
    EXPECT_THAT(tree, ::testing::HasSubstr(keyed("playground-list")));
    EXPECT_THAT(tree, ::testing::HasSubstr(keyed(std::string("shown-") + c.shown)));
    if (c.error)
      EXPECT_THAT(errors, ::testing::HasSubstr(std::string("oskel: Tx::open_playground_at: ") +
                                               c.error + "\n"));
    else
      EXPECT_THAT(errors, ::testing::Not(::testing::HasSubstr("open_playground_at")));
  }
}

TEST(PlaygroundOpenRequest, TheMessageCarriesAnAbsentOrEmptyNameAndVariant) {
  // An empty string must come back as an empty string and an absent name as absent; the comparison
  // below tells the two apart.
  for (const PlaygroundOpenAt& open :
       {PlaygroundOpenAt{}, PlaygroundOpenAt{"Cards/red", ""}, PlaygroundOpenAt{"", "Dim"}}) {
    WindowRequests requests;
    open_playground_at(requests, open.story, open.variant);
    ASSERT_EQ(requests.playground_messages.size(), 1u);
    EXPECT_EQ(playground_open_request(requests.playground_messages[0]), open);
  }
  // A message that is not an open request reads as nullopt, which differs from a request with both
  // names absent.
  EXPECT_EQ(playground_open_request(PlaygroundMessage{std::nullopt, {2}}), std::nullopt);
}

WindowSpec grouped_window() {
  WindowSpec spec;
  spec.title = "Groups";
  for (const char* name : {"Cards/blue", "Home", "Deck/green", "Drafts/grey", "Cards/red"})
    spec.scenes.push_back({name, [](WindowFrames&) {}});
  // Nowhere matches no scene and adds nothing to the list. Scenes is the group of names without a
  // slash, here Home.
  spec.group_order = {"Deck", "Nowhere", "Scenes"};
  spec.scene_filter = [](std::string_view name) { return !name.starts_with("Drafts/"); };
  return spec;
}

TEST(PlaygroundDefinition, TheGroupOrderComesFirstAndFilteredScenesAreNotListedNorFound) {
  const auto state = playground_state_for(grouped_window(), std::nullopt);
  ASSERT_TRUE(state);
  // Deck, then Scenes (Home), then Cards as first registered.
  EXPECT_EQ(state->listed, (std::vector<std::size_t>{2, 1, 0, 4}));
  EXPECT_EQ(state->current, 2u);
  EXPECT_TRUE(state->collapsed.empty());
  const auto hidden = playground_state_for(grouped_window(), std::string("grey"));
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error().message,
            "no story grey in the playground; it has: Deck/green, Home, Cards/blue, Cards/red");
}

TEST(PlaygroundDefinition, GroupsStartCollapsedAndTheHooksComeWithTheState) {
  WindowSpec spec = grouped_window();
  spec.groups_start_collapsed = true;
  std::vector<std::string> saved;
  spec.group_loader = [] { return std::vector<std::string>{"Cards"}; };
  spec.group_saver = [&](const std::vector<std::string>& groups) { saved = groups; };
  auto state = playground_state_for(spec, std::nullopt);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->groups_start_collapsed);
  // All three groups are collapsed, in list order, although the loader would name only Cards.
  EXPECT_EQ(state->collapsed, (std::vector<std::string>{"Deck", "Scenes", "Cards"}));
  ASSERT_TRUE(state->group_loader);
  ASSERT_TRUE(state->group_saver);
  // Calling the saver through the state proves it is the spec's own hook, which writes to the
  // local vector by reference.
  state->group_saver({"Deck"});
  EXPECT_EQ(saved, std::vector<std::string>{"Deck"});
}

TEST(PlaygroundDefinition, StoredGroupsRoundTripThroughThePrefsFile) {
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
  EXPECT_TRUE(playground_groups_load("Groups").empty());
  playground_groups_save("Groups", {"Cards", "Deck/Old"});
  EXPECT_EQ(playground_groups_load("Groups"), (std::vector<std::string>{"Cards", "Deck/Old"}));
  EXPECT_THAT(kiv::testkit::read_file(folder.path() / "Groups" / "prefs.json"),
              ::testing::HasSubstr("\"playground_groups\""));
  // Nothing to keep leaves no key behind; a damaged value reads as none.
  playground_groups_save("Groups", {});
  EXPECT_THAT(kiv::testkit::read_file(folder.path() / "Groups" / "prefs.json"),
              ::testing::Not(::testing::HasSubstr("playground_groups")));
  // Damage is handled per element: the 3 and the null are dropped and Cards survives.
  kiv::testkit::write_file(folder.path() / "Groups" / "prefs.json",
                           R"({"playground_groups": ["Cards", 3, null]})");
  EXPECT_EQ(playground_groups_load("Groups"), std::vector<std::string>{"Cards"});
}

}  // namespace
}  // namespace oskel
