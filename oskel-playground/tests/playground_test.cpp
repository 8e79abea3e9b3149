/*
 * Checks the rules for the playground's column widths, its palette values and the short texts
 * beside the stage, mostly by calling the functions directly with literal inputs. The width tests
 * follow one value through its life: it is loaded and clamped, fitted to the window, dragged or
 * reset, then handed to the saver. Each saver here is a lambda that records into a local, so the
 * tests can tell both what was saved and whether a save happened at all. The text tests compare
 * whole strings, including their special spaces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "oskel-app/spawner.h"
#include "oskel-playground/palette.h"
#include "oskel-playground/panel_widths.h"
#include "oskel-playground/side_texts.h"
#include "oskel-tooling/playground_run.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(PanelWidths, StoredWidthsFitTheWindow) {
  struct Case {
    float sidebar, side, window;
    float fitted_sidebar, fitted_side, stage;
  };
  // The columns are limited to 150 to 520 for the sidebar and 180 to 560 for the side, and two
  // more points are taken from the stage: 1000 - 200 - 264 - 2 = 534. At 600 the sidebar drops to
  // 150 and the side gets 600 - 2 - 200 - 150 = 248, which keeps 200 for the stage. At 300 both
  // columns stand at their minimum and the stage width stops at 0 instead of going negative.
  for (const Case& c : std::vector<Case>{{200, 264, 1000, 200, 264, 534},
                                         {300, 400, 600, 150, 248, 200},
                                         {200, 264, 300, 150, 180, 0},
                                         {10, 1000, 2000, 150, 560, 1288}}) {
    EXPECT_EQ(fit_panel_widths(c.sidebar, c.side, c.window),
              std::pair(c.fitted_sidebar, c.fitted_side))
        << c.window;
    PanelWidths widths{.sidebar_width = c.sidebar, .side_width = c.side, .saver = nullptr};
    EXPECT_EQ(free_stage_width(widths, c.window), c.stage) << c.window;
  }
}

TEST(PanelWidths, DraggingAnEdgeRoundsClampsAndSavesAtTheEnd) {
  std::vector<std::pair<float, float>> saved;
  PanelWidths widths{.sidebar_width = 200, .side_width = 264, .saver = [&](float a, float b) {
                       saved.emplace_back(a, b);
                     }};
  // Carries the start width from one call of a drag to the next, so the same variable has to be
  // passed from `down` to `up`.
  float storage = 0;
  drag_sidebar_edge(widths, 1000, DragPhase::down, 0, false, storage);
  drag_sidebar_edge(widths, 1000, DragPhase::move, 37.4f, false, storage);
  EXPECT_EQ(widths.sidebar_width, 237);
  // Offsets count from the press, not from the previous move: 200 + 37.5 rounds to 238, whereas
  // adding to the 237 already reached would give 274.5.
  drag_sidebar_edge(widths, 1000, DragPhase::move, 37.5f, false, storage);
  EXPECT_EQ(widths.sidebar_width, 238);
  EXPECT_TRUE(saved.empty());
  drag_sidebar_edge(widths, 1000, DragPhase::up, 37.5f, false, storage);
  EXPECT_EQ(saved, (std::vector<std::pair<float, float>>{{238, 264}}));

  // The side column sits on the right: dragging right shrinks it to 180.
  drag_side_edge(widths, 1000, DragPhase::down, 0, false, storage);
  // 264 - 500 is negative, so the minimum of 180 applies.
  drag_side_edge(widths, 1000, DragPhase::move, 500, false, storage);
  EXPECT_EQ(widths.side_width, 180);
  drag_side_edge(widths, 1000, DragPhase::up, 500, true, storage);
  EXPECT_EQ(widths.side_width, 264);  // a cancelled drag puts the start width back
  // Still the one entry from the sidebar drag: a cancelled drag does not call the saver.
  EXPECT_EQ(saved.size(), 1u);
}

TEST(PanelWidths, DoubleClickRestoresTheDefaultAndSaves) {
  // The saver receives both widths, sidebar first, even when only one of them was reset.
  std::pair<float, float> saved{};
  PanelWidths widths{.sidebar_width = 250, .side_width = 400, .saver = [&](float a, float b) {
                       saved = {a, b};
                     }};
  reset_side_width(widths);
  EXPECT_EQ(saved, std::pair(250.0f, 264.0f));
  // An empty saver is allowed; the reset then changes the width and saves nothing.
  PanelWidths unsaved{.sidebar_width = 250, .side_width = 400, .saver = nullptr};
  reset_sidebar_width(unsaved);
  EXPECT_EQ(unsaved.sidebar_width, 200);
}

TEST(PanelWidths, LoadedWidthsAreClampedRoundedOrIgnored) {
  struct Case {
    float loaded, expected;
  };
  // Positive finite values are rounded and clamped, so 1000 becomes 520. Zero, negative, infinite
  // and NaN values count as no stored width and leave the default of 200; -5 is thus not raised to
  // the minimum of 150.
  for (const Case& c : std::vector<Case>{{1000, 520},
                                         {149.6f, 150},
                                         {300.5f, 301},
                                         {0, 200},
                                         {-5, 200},
                                         {INFINITY, 200},
                                         {NAN, 200}}) {
    PanelWidths widths;
    apply_loaded_widths(widths, c.loaded, 300);
    EXPECT_EQ(widths.sidebar_width, c.expected) << c.loaded;
    EXPECT_EQ(widths.side_width, 300);
  }
}

TEST(PanelWidths, TheApplicationsOwnHooksTakeThePlaceOfThePrefsFile) {
  kiv::testkit::TempFolder folder;
  // Points the preferences at a temporary folder, so the checks for a "Hooked" entry look at a
  // place that starts out empty.
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
  WindowSpec spec;
  spec.title = "Hooked";
  int loads = 0;
  std::vector<std::pair<float, float>> saved;
  spec.width_loader = [&] {
    ++loads;
    return std::pair(1000.0f, 300.4f);
  };
  spec.width_saver = std::make_shared<const std::function<void(float, float)>>(
      [&](float sidebar, float side) { saved.emplace_back(sidebar, side); });
  auto state = playground_state_for(spec, std::nullopt);
  ASSERT_TRUE(state);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(state->widths.sidebar_width, 520);  // clamped and rounded as a stored width
  EXPECT_EQ(state->widths.side_width, 300);
  reset_sidebar_width(state->widths);
  // The side width is saved as 300, not the loaded 300.4: the saver sees the values after
  // rounding.
  EXPECT_EQ(saved, (std::vector<std::pair<float, float>>{{200, 300}}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Hooked"));

  // A saver alone: nothing is loaded, and still nothing goes to the file.
  spec.width_loader = nullptr;
  state = playground_state_for(spec, std::nullopt);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->widths.sidebar_width, 200);
  reset_side_width(state->widths);
  // The spec still holds the first saver, which appends to the same vector, so this reset makes
  // the second entry.
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Hooked"));
}

TEST(PlaygroundPalette, KeepsTheExactValues) {
  const PlaygroundPalette dark = playground_palette(true), light = playground_palette(false);
  // The three channels are neighbouring floats, and `EXPECT_FLOAT_EQ` would accept any of them for
  // another because it tolerates four units in the last place. Exact comparison is what keeps this
  // entry from turning into a plain grey.
  EXPECT_EQ(dark[9].r, 0.955671728f);
  EXPECT_EQ(dark[9].g, 0.955671668f);
  EXPECT_EQ(dark[9].b, 0.955671608f);
  EXPECT_NE(dark[9].r, dark[9].b);
  // The largest float below 1, which must not be rounded up to 1.
  EXPECT_EQ(light[PlaygroundColour::surface].b, std::nextafter(1.0f, 0.0f));
  // Compares addresses: `selection` returns a reference to the stored entry, not a copy of its
  // colour.
  EXPECT_EQ(&light.selection(false), &light[6]);
  EXPECT_EQ(dark.selection(true).a, 0.0850000009f);
}

TEST(SideTexts, TriggersListReplayFirst) {
  using T = PlaygroundTrigger;
  // The trigger on `r` moves to the front and keeps its own label; only when there are no triggers
  // is one labelled "Replay" supplied.
  EXPECT_EQ(replay_first({{U'x', "Expand"}, {U'r', "Restart"}}),
            (std::vector<T>{{U'r', "Restart"}, {U'x', "Expand"}}));
  EXPECT_EQ(replay_first({}), (std::vector<T>{{U'r', "Replay"}}));
  EXPECT_EQ(key_label(U'r'), "R");
  EXPECT_EQ(key_label(U' '), "Space");
  EXPECT_EQ(key_label(U'7'), "7");
  // Unlike the ASCII letter above, é is not turned into a capital.
  EXPECT_EQ(key_label(U'é'), "é");
}

TEST(SideTexts, TitlesSplitTheEntryName) {
  struct Case {
    std::string name;
    EntryKind kind;
    std::string group, line;
  };
  // The last path segment is the name and those before it are joined as the group. A name without
  // a slash takes its group from the entry's kind.
  for (const Case& c :
       std::vector<Case>{{"Panels/Voice/Notch", EntryKind::scene, "Panels \u203a Voice", "Notch"},
                         {"Notch", EntryKind::scene, "Scenes", "Notch"},
                         {"Notch", EntryKind::story, "Pages", "Notch"}}) {
    const EntryTitle title = entry_title(c.name, c.kind);
    EXPECT_EQ(title.group, c.group) << c.name;
    EXPECT_EQ(title.name, c.line) << c.name;
  }
}

TEST(SideTexts, HintsSayWhatTheKeysDoWhereTheFocusIs) {
  // The space before the dot does not break and the one after it does, so a wrapped hint breaks
  // after a separator and never between a key and its meaning.
  const std::string sep = "\u00a0\u00b7 ";
  EXPECT_EQ(key_hint(PlaygroundFocusRegion::stage, 3, true),
            "Keys go to the story" + sep + "Esc\u00a0stories");
  // Twelve variants still read 1–9, as the range ends at the last digit key.
  EXPECT_EQ(key_hint(PlaygroundFocusRegion::side, 12, true),
            "↑↓\u00a0controls" + sep + "1\u20139\u00a0variants" + sep + "Esc\u00a0stories");
  EXPECT_EQ(key_hint(PlaygroundFocusRegion::side, 1, true),
            "↑↓\u00a0controls" + sep + "1\u00a0variant" + sep + "Esc\u00a0stories");
  EXPECT_EQ(
      key_hint(PlaygroundFocusRegion::browser, 0, false),
      "↑↓\u00a0stories" + sep + "←→\u00a0groups" + sep + "/\u00a0filter" + sep + "Esc\u00a0back");
  EXPECT_EQ(closed_bar_hint(3, "Ctrl+Shift+P"), "3 stories · Ctrl+Shift+P");
  EXPECT_EQ(closed_bar_hint(1, std::nullopt), "1 story");
  // With nothing to list the hint is empty rather than "0 stories".
  EXPECT_EQ(closed_bar_hint(0, std::nullopt), "");
}

TEST(SideTexts, EntriesAreFoundByPathSegmentCaseOrSlug) {
  // A run of spaces and slashes becomes one hyphen, hyphens at the ends are dropped, and letters
  // beyond ASCII are kept and lowered.
  EXPECT_EQ(story_slug("Button Group / Primary"), "button-group-primary");
  EXPECT_EQ(story_slug("--Hello--"), "hello");
  EXPECT_EQ(story_slug(""), "");
  EXPECT_EQ(story_slug("Ärger Über"), "ärger-über");
  const std::vector<std::string> names = {"Panels/Voice", "Button Group/Primary", "buttons",
                                          "Buttons", "Voice/Notch dictating"};
  struct Case {
    std::string name;
    std::optional<std::size_t> found;
  };
  // An exact match on the name or a segment comes before a case-blind one, and slugs match too.
  // "Voice" is a segment of entries 0 and 4, and the earlier one wins. The request itself is not
  // turned into a slug, so "Voice Notch dictating" finds nothing although its slug would match
  // entry 4.
  for (const Case& c : std::vector<Case>{{"Panels/Voice", 0},
                                         {"Voice", 0},
                                         {"Buttons", 3},  // exact beats case-blind
                                         {"VOICE", 0},
                                         {"button-group-primary", 1},
                                         {"notch DICTATING", 4},
                                         {"voice-notch-dictating", 4},
                                         // The slug is the whole name's.
                                         {"notch-dictating", std::nullopt},
                                         {"Voice Notch dictating", std::nullopt},
                                         {"nosuch", std::nullopt}})
    EXPECT_EQ(find_story(names, c.name), c.found) << c.name;
}

}  // namespace
}  // namespace oskel
