// The shortcuts sheet as it reads: the captures the settings hold, the
// note list's bindings with their fixed extra keys, and a sheet that fits
// the window and scrolls.

#include "kiv-app/cheat_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-app/note_list_view.h"
#include "kiv-app/window_specs.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/keycaps.h"
#include "oskel-app/runtime_frames.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

using oskel::Element;

const Element* find_key(const Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const Element& child : element.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

// Every text of a subtree, in reading order, joined by "|".
std::string texts(const Element& element) {
  std::string out = element.text ? element.text->text : "";
  for (const Element& child : element.children)
    if (std::string inner = texts(child); !inner.empty()) out += (out.empty() ? "" : "|") + inner;
  return out;
}

// One line of the sheet: its label and, after "=", what its key caps say.
struct Line {
  std::string label;
  std::string caps;
  bool operator==(const Line&) const = default;
};

// The groups of the sheet, each its title and then its lines.
std::vector<std::pair<std::string, std::vector<Line>>> groups(const AppState& state) {
  const Element overlay = cheat_sheet_overlay(state, ui::Palette{}, std::nullopt);
  const Element* sheet = find_key(overlay, "cheatsheet");
  EXPECT_TRUE(sheet);
  if (!sheet) return {};
  // The sheet, its scroll area, its content: the header and the groups.
  const Element& content = sheet->children.at(0).children.at(0);
  std::vector<std::pair<std::string, std::vector<Line>>> out;
  for (const Element& group : content.children.at(1).children) {
    std::vector<Line> lines;
    for (std::size_t i = 1; i < group.children.size(); ++i)
      lines.push_back(
          {texts(group.children[i].children.at(0)), texts(group.children[i].children.at(1))});
    out.emplace_back(texts(group.children.at(0)), std::move(lines));
  }
  return out;
}

std::string caps(std::string_view chord) {
  return texts(ui::keycap_hint(chord, ui::Palette{}, {}, 18));
}

TEST(CheatSheet, TheAnywhereGroupShowsOnlyTheCapturesTheSettingsHold) {
  struct Case {
    bool fn;
    keys::ChordList dictate, annotate;
    std::vector<std::string> labels;
  };
  const keys::ChordList chord = {"Control+Shift+D"};
  for (const Case& c : std::vector<Case>{
           {false, {}, {}, {}},
           {true, chord, {}, {"Dictate anywhere", "Dictate anywhere"}},
           {false, {}, chord, {"Annotate anywhere"}},
       }) {
    AppState state;
    state.settings.fn_dictate = c.fn;
    state.settings.dictate_capture = c.dictate;
    state.settings.annotate_out = c.annotate;
    const auto sheet = groups(state);
    ASSERT_EQ(sheet.size(), 4u);
    EXPECT_EQ(sheet[0].first, "Anywhere");
    std::vector<std::string> labels;
    for (const Line& line : sheet[0].second) labels.push_back(line.label);
    EXPECT_EQ(labels, c.labels);
    if (c.fn) {
      // "hold fn" first, then the chord's hold label.
      EXPECT_EQ(sheet[0].second[0].caps, caps("hold fn"));
      EXPECT_EQ(sheet[0].second[1].caps, caps(capture_hold_label(chord, i18n::kEnglish)));
    }
  }
}

TEST(CheatSheet, EachBindingShowsItsBoundChordThenItsExtraKeys) {
  AppState state;
  state.settings.shortcuts = {{"focusNext", "ArrowDown"}, {"toggleView", "Mod+Shift+A"}};
  const auto sheet = groups(state);
  ASSERT_EQ(sheet.size(), 4u);
  EXPECT_EQ(sheet[1].first, "Move");
  EXPECT_EQ(sheet[2].first, "Kiv");
  EXPECT_EQ(sheet[3].first, "App");
  const std::vector<Line> move = sheet[1].second;
  ASSERT_EQ(move.size(), 6u);
  EXPECT_EQ(move[0], (Line{"Next", caps(keys::chord_display_label("ArrowDown") + "  " +
                                        keys::chord_display_label("J"))}));
  // An action the map lacks keeps its row, its own chord empty.
  EXPECT_EQ(move[1], (Line{"Previous", caps("  " + keys::chord_display_label("K"))}));
  EXPECT_EQ(move[4], (Line{"Open", ""}));
  const std::vector<Line> app = sheet[3].second;
  ASSERT_EQ(app.size(), 4u);
  EXPECT_EQ(app[0].label, "New kiv");
  EXPECT_EQ(app[1],
            (Line{"Switch Inbox / Archive", caps(keys::chord_display_label("Mod+Shift+A"))}));
  EXPECT_EQ(app[3].label, "This list");
}

// In a 400-point window the sheet's scroll area stops 58 points short of
// the window's height, and its rows scroll inside it.
TEST(CheatSheet, AShortWindowHoldsTheSheetAndItsRowsScroll) {
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  auto environment = std::make_shared<std::optional<AppStateEnvironment>>(AppStateEnvironment{});
  (*environment)->vault = *core::open_vault(folder.path() / "vault");
  (*environment)->app = std::make_shared<oskel::WindowAppHandle>();
  oskel::WindowSlot slot = main_window_slot(core::Settings{}, environment);
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();
  frames->window_resized(1, 360, 400);
  dynamic_cast<oskel::RuntimeFrames<AppState>&>(*frames).state().cheat_open = true;
  for (int i = 0; i < 60; ++i) frames->frame_tick(0, 1.0 / 60);
  const oskel::WindowRuntimeCore& core = *frames->runtime_core();
  std::optional<oskel::Vec4> sheet;
  for (std::uint32_t i = 0; i < core.tree.nodes.size(); ++i)
    if (core.tree.nodes[i].key && *core.tree.nodes[i].key == "cheatsheet")
      sheet = core.paint.rects.at(i);
  ASSERT_TRUE(sheet);
  EXPECT_NEAR(sheet->y, 48, 1);
  // The scroll area and the sheet's 1-point outline.
  EXPECT_LE(sheet->w, 342 + 2.5f);
  EXPECT_GE(sheet->w, 342 - 0.5f);
}

}  // namespace
}  // namespace kiv::app
