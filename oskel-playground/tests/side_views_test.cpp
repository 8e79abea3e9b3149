// The two columns beside the stage as a person reads them: the side
// column's title, numbered buttons and key hint, and the list's rows,
// messages and controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oskel-playground/live_stage.h"
#include "oskel-playground/palette.h"
#include "oskel-playground/sidebar.h"
#include "oskel/edit_history.h"

namespace oskel {
namespace {

const Element* find_key(const Element& e, std::string_view key) {
  if (e.key_text && *e.key_text == key) return &e;
  for (const Element& child : e.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

// The words of every text under `e`, in tree order.
void collect_words(const Element& e, std::vector<std::string>& out) {
  if (e.text) out.push_back(e.text->text);
  for (const Element& child : e.children) collect_words(child, out);
}
std::vector<std::string> words(const Element* e) {
  std::vector<std::string> out;
  if (e) collect_words(*e, out);
  return out;
}

const Element* first_text(const Element& e) {
  if (e.text) return &e;
  for (const Element& child : e.children)
    if (const Element* found = first_text(child)) return found;
  return nullptr;
}

const std::string kSep = "\u00a0\u00b7 ";

TEST(SideColumn, TitleButtonsAndHintForTheCurrentEntry) {
  const Color accent{0.2f, 0.4f, 0.6f, 1};
  PlaygroundState state;
  state.entries = {{.name = "Panels/Voice/Notch",
                    .variants = {"Idle", "Listening", "Busy"},
                    .triggers = {{U'x', "Expand"}, {U'r', "Restart"}},
                    .selected_variant = 1},
                   {.name = "Notch", .kind = EntryKind::story, .plain = true}};
  state.focus = PlaygroundFocusRegion::side;
  const PlaygroundPalette palette = playground_palette(true);
  StageContent stage;
  const Element column = playground_side_column(state, stage, palette, true, accent, 264, 600);
  EXPECT_EQ(words(find_key(column, "playground-title")),
            (std::vector<std::string>{"Panels \u203a Voice", "Notch"}));
  // The selected variant stands out in the dark selection colour.
  for (const char* key : {"playground-variant-0", "playground-variant-1"}) {
    SCOPED_TRACE(key);
    const Element* button = find_key(column, key);
    ASSERT_TRUE(button);
    const bool selected = std::string_view(key).ends_with('1');
    EXPECT_EQ(button->background_color,
              selected ? palette[PlaygroundColour::selection_dark] : Color{});
    const std::vector<std::string> shown = words(button);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], selected ? "2" : "1");
    // The number sits in the framework's shared key cap.
    const Element& cap = button->children.at(0);
    EXPECT_EQ(cap.key_text, "cap");
    EXPECT_EQ(cap.kind, "group");
    EXPECT_EQ(cap.background_color, palette[PlaygroundColour::selection_light]);
    const Element* name = &button->children.at(1);
    EXPECT_EQ(name->text->color,
              palette[selected ? PlaygroundColour::text : PlaygroundColour::muted]);
  }
  // The entry's own "r" leads the triggers with its own label: no Replay.
  EXPECT_EQ(words(find_key(column, "playground-triggers")),
            (std::vector<std::string>{"R", "Restart", "X", "Expand"}));
  EXPECT_TRUE(find_key(column, "playground-trigger-r"));
  EXPECT_EQ(words(find_key(column, "playground-hint")),
            std::vector<std::string>{"↑↓\u00a0controls" + kSep + "1\u20133\u00a0variants" + kSep +
                                     "Esc\u00a0stories"});

  // A story that is only a view: its title, no buttons, no Tab in the hint.
  state.current = 1;
  state.focus = PlaygroundFocusRegion::browser;
  StageContent plain;
  const Element view = playground_side_column(state, plain, palette, true, accent, 264, 600);
  EXPECT_EQ(words(find_key(view, "playground-title")),
            (std::vector<std::string>{"Pages", "Notch"}));
  EXPECT_FALSE(find_key(view, "playground-variants"));
  EXPECT_FALSE(find_key(view, "playground-triggers"));
  EXPECT_EQ(words(find_key(view, "playground-hint")),
            std::vector<std::string>{"↑↓\u00a0stories" + kSep + "←→\u00a0groups" + kSep +
                                     "/\u00a0filter" + kSep + "Esc\u00a0back"});

  // Past the entries only Replay is left.
  state.current = 2;
  StageContent none;
  const Element past = playground_side_column(state, none, palette, false, accent, 264, 600);
  EXPECT_FALSE(find_key(past, "playground-title"));
  EXPECT_EQ(words(find_key(past, "playground-triggers")),
            (std::vector<std::string>{"R", "Replay"}));
}

PlaygroundState listed(std::vector<std::string> names) {
  PlaygroundState state;
  for (std::string& name : names) {
    state.listed.push_back(state.entries.size());
    state.entries.push_back({.name = std::move(name)});
  }
  return state;
}

TEST(Sidebar, MessagesForAnEmptyListAndAFilterThatMatchesNothing) {
  const PlaygroundPalette palette = playground_palette(false);
  const Color accent{0, 0, 1, 1};
  const PlaygroundState empty;
  EXPECT_EQ(words(find_key(playground_sidebar(empty, palette, false, accent, 0, 200, 600),
                           "playground-rows")),
            std::vector<std::string>{"No stories"});
  PlaygroundState filtered = listed({"Cards/Red", "Cards/Blue"});
  set_edit_text(filtered.filter, "zzz");
  EXPECT_EQ(words(find_key(playground_sidebar(filtered, palette, false, accent, 0, 200, 600),
                           "playground-rows")),
            std::vector<std::string>{"No matches"});
}

TEST(Sidebar, RowsFollowTheFocusTheFilterAndTheInset) {
  const PlaygroundPalette palette = playground_palette(true);
  const Color accent{0, 0, 1, 1};
  PlaygroundState state = listed({"Cards/Red", "Cards/Blue"});
  state.collapsed = {"Cards"};
  const auto build = [&](float inset) {
    return playground_sidebar(state, palette, true, accent, inset, 200, 600);
  };
  const Element plain = build(0);
  const Element* group = find_key(plain, "playground-group-0");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->label_text, "Show Cards");
  EXPECT_FALSE(find_key(plain, "playground-item-0"));
  // A positive inset takes its strip from the list.
  const Element* list = find_key(plain, "playground-list");
  const Element inset = build(12);
  const Element* shorter = find_key(inset, "playground-list");
  ASSERT_TRUE(list && shorter);
  EXPECT_EQ(list->style.height - shorter->style.height, 28);

  // A typed filter opens every group; the current row takes the accent
  // while the keyboard is in the list, the neutral selection elsewhere.
  set_edit_text(state.filter, "red");
  for (const auto focus : {PlaygroundFocusRegion::browser, PlaygroundFocusRegion::stage}) {
    SCOPED_TRACE(static_cast<int>(focus));
    state.focus = focus;
    const Element open = build(0);
    EXPECT_EQ(find_key(open, "playground-group-0")->label_text, "Hide Cards");
    EXPECT_EQ(words(find_key(open, "playground-count-0")), std::vector<std::string>{"1"});
    const Element* row = find_key(open, "playground-item-0");
    ASSERT_TRUE(row);
    const Color selection = focus == PlaygroundFocusRegion::browser
                                ? Color{0, 0, 1, 0.2f}
                                : palette[PlaygroundColour::selection_dark];
    EXPECT_EQ(row->background_color, selection);
    EXPECT_FALSE(find_key(open, "playground-item-1"));
  }
  // With a group selected no row is highlighted, but the current entry's
  // name keeps the text colour.
  state.selected_folder = "Cards";
  const Element selected = build(0);
  const Element* row = find_key(selected, "playground-item-0");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->background_color, Color{});
  ASSERT_TRUE(first_text(*row));
  EXPECT_EQ(first_text(*row)->text->color, palette[PlaygroundColour::text]);
}

TEST(Sidebar, TheStageSizeButtonNamesTheSizeItShows) {
  const PlaygroundPalette palette = playground_palette(false);
  PlaygroundState state = listed({"Red"});
  EXPECT_FALSE(
      find_key(playground_sidebar(state, palette, false, {}, 0, 200, 600), "playground-size"));
  state.stage_sizes = {{"Phone", 390, 844}, {"Tablet", 820, 1180}};
  std::vector<std::string> shown;
  for (std::size_t i = 0; i <= 3; ++i) {
    state.stage_size = i;
    const Element sidebar = playground_sidebar(state, palette, false, {}, 0, 200, 600);
    shown.push_back(words(find_key(sidebar, "playground-size")).at(0));
  }
  // Past the sizes the button names the window again.
  EXPECT_EQ(shown, (std::vector<std::string>{"Window", "Phone", "Tablet", "Window"}));
}

}  // namespace
}  // namespace oskel
