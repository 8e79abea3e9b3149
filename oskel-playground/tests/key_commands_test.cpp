// The playground's keys: what each zone makes of a key, on a small tree of
// scenes and pages with folders.

#include "oskel-playground/key_commands.h"

#include <gtest/gtest.h>

#include "oskel-playground/palette.h"
#include "oskel-playground/playground_keys.h"
#include "oskel-playground/tree_rows.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/window_route.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

using R = PlaygroundKeyResult;
using K = PlaygroundKeyResult::Kind;
using Row = PlaygroundTreeRow;

// The depth is the number of folders above the row, so a top folder has depth 0.
Row folder(std::string path, std::size_t depth) {
  return {Row::Kind::folder, std::move(path), 0, depth};
}
// A story sits one deeper than its folder: entry 2 in "Forms/Buttons", itself at depth 1, has
// depth 2.
Row story(std::size_t index, std::size_t depth) {
  return {Row::Kind::story, {}, index, depth};
}

// Scenes Home and Settings/General; pages Forms/Buttons/Primary and
// Forms/Buttons/Secondary and About; a closed folder "Zed" at the end.
PlaygroundKeyState tree() {
  PlaygroundKeyState s;
  s.open = true;
  s.names = {"Home", "Settings/General", "Forms/Buttons/Primary", "Forms/Buttons/Secondary",
             "About"};
  // The first two names are the scenes, so the scenes must come before the pages in the list of
  // names.
  s.scene_count = 2;
  // The rows are written out by hand, not computed from the names, which is why "Zed" can have a
  // row without holding an entry.
  s.rows = {folder("Scenes", 0), story(0, 1),        folder("Settings", 0),
            story(1, 1),         folder("Forms", 0), folder("Forms/Buttons", 1),
            story(2, 2),         story(3, 2),        folder("Pages", 0),
            story(4, 1),         folder("Zed", 0)};
  s.collapsed = {"Zed"};
  s.triggers = {{U'r', "Replay"}, {U'x', "Explode"}};
  s.variant_count = 2;
  return s;
}

// The shift flag is separate from the text: typing "R" does not set it, so callers pass both.
KeyInput text(const char* t, bool shift = false) {
  KeyInput key{KeyValue::typed(t), {}};
  key.modifiers.shift = shift;
  return key;
}
KeyInput named(KeyKind kind, KeyModifiers m = {}) {
  return {KeyValue::of(kind), m};
}
// The modifiers are set by position: shift is the first field, alt the third, ctrl the fourth and
// super the fifth. A change in the field order would silently change what these constants mean.
constexpr KeyModifiers kShift{1, 0, 0, 0, 0}, kCtrl{0, 0, 0, 1, 0}, kAlt{0, 0, 1, 0, 0},
    kSuper{0, 0, 0, 0, 1};

// The trailing 0 is the side column's step, which only step_side results fill with -1 or 1.
R cmd(PlaygroundCommand c) {
  return {K::command, std::move(c), 0};
}
R plain(K kind) {
  return {kind, std::nullopt, 0};
}

// Checks first the conditions under which a key is left to others, then what the side column makes
// of each key.
TEST(PlaygroundKeys, GatesAndTheSideColumn) {
  PlaygroundKeyState s = tree();
  // Tab alone would move to the side column; with alt or super held it is not the playground's
  // key.
  EXPECT_EQ(playground_key_commands(s, named(KeyKind::tab, kAlt)), plain(K::pass));
  EXPECT_EQ(playground_key_commands(s, named(KeyKind::tab, kSuper)), plain(K::pass));
  // In the stage zone even Tab is passed on, so that the story can have it.
  s.zone = PlaygroundFocusRegion::stage;
  EXPECT_EQ(playground_key_commands(s, named(KeyKind::tab)), plain(K::pass));
  s.zone = PlaygroundFocusRegion::browser;
  s.open = false;
  EXPECT_EQ(playground_key_commands(s, text("r")), plain(K::pass));

  // Starts again from a new tree, since the one above was closed and a closed playground passes
  // its keys on.
  s = tree();
  s.zone = PlaygroundFocusRegion::side;
  // Digits count variants from one while the command counts from zero: "3" gives ChooseVariant{2}
  // with three variants and passes with two. Letters match triggers regardless of case, so "X"
  // fires 'x', and "r" gives Replay rather than a FireTrigger.
  const struct {
    KeyInput key;
    std::size_t variants;
    R result;
  } side[] = {
      {named(KeyKind::escape), 2, plain(K::leave_side)},
      {named(KeyKind::tab, kShift), 2, plain(K::leave_side)},
      {named(KeyKind::left, kCtrl), 2, plain(K::leave_side)},
      {named(KeyKind::up), 2, {K::step_side, std::nullopt, -1}},
      {named(KeyKind::down), 2, {K::step_side, std::nullopt, 1}},
      {named(KeyKind::down, kCtrl), 2, plain(K::pass)},
      {text("3"), 2, plain(K::pass)},  // no variant 3 and no trigger "3"
      {text("3"), 3, cmd(ChooseVariant{2})},
      {text("1"), 3, cmd(ChooseVariant{0})},
      {text(" "), 3, plain(K::pass)},
      {text("X", true), 3, cmd(FireTrigger{U'x'})},
      {text("r"), 0, cmd(Replay{})},
  };
  for (const auto& c : side) {
    s.variant_count = c.variants;
    EXPECT_EQ(playground_key_commands(s, c.key), c.result)
        << static_cast<int>(c.key.value.kind) << " " << c.key.value.text.reveal();
  }
}

// Up and Down in the side column move focus with its ring showing, and ask
// for the newly focused control to be brought into view.
TEST(PlaygroundKeys, SteppingThroughTheSideColumnShowsAndRevealsTheFocus) {
  // A bare runtime with no window around it; one commit of a small view is enough to fill the tree
  // that focus works on.
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowRequests commit_requests;
  auto view = [](Cx&) {
    Element side = Element().key("playground-side").column();
    for (const char* k : {"first", "second"})
      side = std::move(side).child(Element().key(k).size(40, 20).focusable());
    return Element().key("root").child(std::move(side));
  };
  run_commit(runtime, view, commit_requests);
  // Focus is kept by path, not by key, so the paths are looked up in the committed tree.
  std::string first, second;
  for (const RetainedNode& n : runtime.tree.nodes) {
    if (n.key == "first") first = n.path;
    if (n.key == "second") second = n.path;
  }
  // Stepping depends on this order, so a wrong list stops the test before any key is sent.
  ASSERT_EQ(playground_side_focus_keys(runtime), (std::vector<std::string>{first, second}));
  PlaygroundState state;
  focus_element(runtime, first, false);
  // The region and the last focused path are set by hand, because this test does not call
  // playground_track_focus after moving focus.
  state.focus = PlaygroundFocusRegion::side;
  state.last_focused = runtime.focus.focused_path;
  WindowRequests requests;
  EXPECT_TRUE(offer_playground_key(state, runtime, named(KeyKind::down), false, requests));
  EXPECT_EQ(runtime.focus.focused_path, second);
  EXPECT_TRUE(runtime.focus.focus_visible);
  // The reveal's key field carries the control's full path, the same string that focus holds.
  ASSERT_EQ(requests.reveals.size(), 1u);
  EXPECT_EQ(requests.reveals[0].key, second);
}

// Keys pressed before the playground's next commit leave it one command of
// theirs, the last one; what the pointer and handlers queued stays.
TEST(PlaygroundKeys, AKeysCommandTakesThePlaceOfTheKeysCommandStillWaiting) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  PlaygroundState state;
  // Three variants, so that both "2" and "3" are valid choices and each gives a command.
  state.entries = {{.name = "Cards/Red", .variants = {"Bright", "Dim", "Pale"}}};
  state.focus = PlaygroundFocusRegion::side;
  WindowRequests requests;
  ASSERT_TRUE(offer_playground_key(state, runtime, text("2"), false, requests));
  // Added straight to the queue, as a command from the pointer or a handler would be, so that the
  // key command is no longer the last one waiting.
  state.pending_commands.emplace_back(SetStageTheme{StageTheme::dark});
  ASSERT_TRUE(offer_playground_key(state, runtime, text("3"), false, requests));
  // The "2" left ChooseVariant{1} at the front; the "3" replaces it in that same place and the
  // theme command stays behind it.
  EXPECT_EQ(state.pending_commands,
            (std::vector<PlaygroundCommand>{ChooseVariant{2}, SetStageTheme{StageTheme::dark}}));
  // A held replay key fires once: its repeats are dropped, not queued.
  ASSERT_TRUE(offer_playground_key(state, runtime, text("r"), true, requests));
  // The repeated key was still taken, as the true result shows, but it did not replace the waiting
  // choice.
  EXPECT_EQ(state.pending_commands.front(), PlaygroundCommand{ChooseVariant{2}});
  // Without the repeat flag the same key does count, and Replay takes the place of the variant
  // choice.
  ASSERT_TRUE(offer_playground_key(state, runtime, text("r"), false, requests));
  EXPECT_EQ(state.pending_commands,
            (std::vector<PlaygroundCommand>{Replay{}, SetStageTheme{StageTheme::dark}}));
}

// The region follows the focused element: the side column is looked for
// first, then a stage keyed with a number; the window commits again only
// when the region changed.
TEST(PlaygroundKeys, TrackingFocusFindsTheRegionAndMarksOnlyAChange) {
  // The view below has one button for each way a region is found, and the steps move focus from
  // one to the next.
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowRequests commit_requests;
  auto view = [](Cx&) {
    auto button = [](const char* key) { return Element().key(key).size(40, 20).focusable(); };
    // Button "e" is in a numbered stage inside the side column, and "d" is in a stage whose key
    // ends in a letter, which is no stage key and so leaves it to the browser.
    return Element()
        .key("root")
        .child(Element()
                   .key("playground-side")
                   .child(button("a"))
                   .child(button("b"))
                   .child(Element().key("playground-stage-3").child(button("e"))))
        .child(Element().key("playground-stage-2").child(button("c")))
        .child(Element().key("playground-stage-x").child(button("d")));
  };
  run_commit(runtime, view, commit_requests);
  // Returns an empty path for a key that is not in the tree.
  const auto path = [&](std::string_view key) {
    for (const RetainedNode& n : runtime.tree.nodes)
      if (n.key == key) return n.path;
    return std::string();
  };
  PlaygroundState state;
  // A stage inside the side column is the side column's.
  struct Step {
    const char* key;
    PlaygroundFocusRegion region;
    // The state carries over from step to step, so the order matters: "b" causes no new commit
    // only because "a" has already put the region on the side column.
    bool dirty;
  } steps[] = {{"a", PlaygroundFocusRegion::side, true},
               {"b", PlaygroundFocusRegion::side, false},
               {"c", PlaygroundFocusRegion::stage, true},
               {"d", PlaygroundFocusRegion::browser, true},
               {"e", PlaygroundFocusRegion::side, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    focus_element(runtime, path(step.key), false);
    // Cleared after focus has moved, so that anything set afterwards comes from the tracking call.
    runtime.tree.dirty = 0;
    playground_track_focus(state, runtime);
    EXPECT_EQ(state.focus, step.region);
    EXPECT_EQ(runtime.tree.dirty != 0, step.dirty);
    EXPECT_EQ(state.last_focused, path(step.key));
    // Tracking has already recorded this path, so noting it again must report no change.
    EXPECT_FALSE(playground_note_focus_key(state, path(step.key)));
  }
  // Dropping focus clears the focused path and also returns the region to the browser.
  playground_drop_focus(state, runtime);
  EXPECT_FALSE(runtime.focus.focused_path);
  EXPECT_EQ(state.focus, PlaygroundFocusRegion::browser);
}

// While a stage key's record holds the route, focus it moves is only noted:
// the region stays where the user put it, and the next tracking sees no
// change. The side-column test that decides a replay's route follows focus.
TEST(PlaygroundKeys, FocusMovedUnderAPinnedRouteLeavesTheRegion) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowRequests commit_requests;
  auto view = [](Cx&) {
    auto button = [](const char* key) { return Element().key(key).size(40, 20).focusable(); };
    // One button in the side column and one in a numbered stage, so that moving between them would
    // normally change the region.
    return Element()
        .key("root")
        .child(Element().key("playground-side").child(button("a")))
        .child(Element().key("playground-stage-2").child(button("c")));
  };
  run_commit(runtime, view, commit_requests);
  const auto path = [&](std::string_view key) {
    for (const RetainedNode& n : runtime.tree.nodes)
      if (n.key == key) return n.path;
    return std::string();
  };
  const std::string side = path("a");
  const std::string stage = path("c");
  PlaygroundState state;
  // With no focus at all the answer is no, although nothing in the side column is focused either.
  EXPECT_FALSE(playground_focus_outside_side(runtime));  // nothing focused
  focus_element(runtime, side, false);
  playground_track_focus(state, runtime);
  EXPECT_EQ(state.focus, PlaygroundFocusRegion::side);
  EXPECT_FALSE(playground_focus_outside_side(runtime));
  {
    // The pin lasts until the end of this block, so the first tracking call runs under it and the
    // one after the block does not.
    const RoutePin pin(runtime.route, true);
    focus_element(runtime, stage, false);
    runtime.tree.dirty = 0;
    playground_track_focus(state, runtime);
  }
  EXPECT_EQ(state.focus, PlaygroundFocusRegion::side);
  EXPECT_EQ(runtime.tree.dirty, 0);
  // The new path is recorded although the region stayed, and that is what keeps the next call from
  // seeing a change.
  EXPECT_EQ(state.last_focused, stage);
  // The route is free again, but the focused path equals the recorded one, so the region is still
  // the side column.
  playground_track_focus(state, runtime);
  EXPECT_EQ(state.focus, PlaygroundFocusRegion::side);
  // Looks at the real focus, which is in the stage, and not at the region kept in the state.
  EXPECT_TRUE(playground_focus_outside_side(runtime));
  // A path that names no node in the tree counts as outside the side column.
  runtime.focus.focused_path = "root/gone";
  EXPECT_TRUE(playground_focus_outside_side(runtime));
}

// A press on the stage's card gives the stage the keys while the filter
// keeps focus. A key the story types sets the filter aside and gives it
// back: the stage keeps the keys, and the window needs no new frame for it.
// With the playground hidden, the key is the window's own, focus and all.
TEST(PlaygroundKeys, AStageKeyGivesBackTheFocusItSetAsideAndKeepsTheRegion) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowRequests commit_requests;
  auto view = [](Cx&) {
    return Element()
        .key("root")
        .child(Element().key("playground-filter").size(40, 20).focusable())
        .child(Element().key("playground-stage-1").size(40, 20));
  };
  run_commit(runtime, view, commit_requests);
  // The root is node 0 and its first child, the filter, is node 1. Putting an element before the
  // filter in the view would break this index.
  const std::string filter = runtime.tree.nodes[1].path;
  PlaygroundState state;
  state.open = true;
  runtime.tooling.playground_stage = std::make_unique<PlaygroundStage>();
  // Connects the runtime to the playground's key handling, so that playground_stage_input offers
  // its keys to this state.
  runtime.tooling.playground_keys = [&](const KeyInput& key, bool repeat, WindowRequests& r) {
    return offer_playground_key(state, runtime, key, repeat, r);
  };
  focus_element(runtime, filter, false);
  playground_track_focus(state, runtime);
  ASSERT_EQ(state.focus, PlaygroundFocusRegion::browser);
  // From here on the region and the focus disagree on purpose: the stage has the keys and the
  // filter has the focus.
  playground_press_zone(state, runtime, 1);
  {
    // The key's record holds the route while it is handled.
    const RoutePin pin(runtime.route, true);
    WindowRequests requests = window_requests_new(runtime);
    playground_stage_input(runtime, text("q"), requests);
  }
  EXPECT_EQ(runtime.focus.focused_path, filter);
  // Cleared before tracking, to check that setting the focus aside and giving it back does not
  // cost a new commit.
  runtime.tree.dirty = 0;
  playground_track_focus(state, runtime);
  // If the returned focus were taken for a new one, the region would fall back to the browser,
  // where the filter lies.
  EXPECT_EQ(state.focus, PlaygroundFocusRegion::stage);
  EXPECT_EQ(runtime.tree.dirty, 0);
  EXPECT_EQ(state.last_focused, filter);

  // The key is handled without the filter's focus while the stage shows,
  // and as an ordinary key of the window, focus and all, while it is hidden.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    runtime.tooling.playground_stage->shown = shown;
    // The starting text tells a handler that was never called apart from one that ran and found no
    // focus, which is nullopt.
    std::optional<std::string> seen = "<not offered>";
    runtime.tooling.playground_keys = [&](const KeyInput&, bool, WindowRequests&) {
      seen = runtime.focus.focused_path;
      return true;
    };
    WindowRequests requests = window_requests_new(runtime);
    playground_stage_input(runtime, text("q"), requests);
    // With the stage shown the handler must find no focus; with it hidden, the filter's path. In
    // both cases the filter has its focus again afterwards.
    EXPECT_EQ(seen, shown ? std::nullopt : std::optional(filter));
    EXPECT_EQ(runtime.focus.focused_path, filter);
  }
}

// The side column's trigger buttons and the keys offer the same triggers:
// replay first (the entry's own "r" in place of the default), none at all
// for a story that is only a view, and replay alone past the entries.
TEST(PlaygroundKeys, TheKeysAndTheSideColumnOfferTheSameTriggers) {
  // Gives each trigger button as its key and the letter it shows, such as "playground-trigger-r
  // R". The letter is read from the first child's first child, so this relies on how the button is
  // nested.
  const auto trigger_buttons = [](const PlaygroundState& state) {
    StageContent stage;
    const Element column = playground_side_column(state, stage, playground_palette(false), false,
                                                  Color{0, 0, 1, 1}, 264, 600);
    std::vector<std::string> shown;
    for (const Element& list : column.children)
      if (list.key_text == "playground-triggers")
        for (const Element& button : list.children)
          shown.push_back(*button.key_text + " " + button.children[0].children[0].text->text);
    return shown;
  };
  PlaygroundState state;
  // The first entry lists 'x' before its own 'r', to show that replay still comes first; the
  // second is only a view and has no triggers.
  state.entries = {
      {.name = "Panels/Voice/Notch", .triggers = {{U'x', "Expand"}, {U'r', "Restart"}}},
      {.name = "About", .kind = EntryKind::story, .plain = true}};
  state.listed = {0, 1};
  const struct {
    // Index 2 is one past the two entries.
    std::size_t current;
    std::vector<std::string> buttons;
  } cases[] = {
      {0, {"playground-trigger-r R", "playground-trigger-x X"}},
      {1, {}},
      {2, {"playground-trigger-r R"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    state.current = c.current;
    EXPECT_EQ(trigger_buttons(state), c.buttons);
    // Compares the triggers the keys use with the shared list, and the line below compares that
    // list's length with the buttons shown.
    EXPECT_EQ(playground_key_state(state).triggers, entry_triggers(state));
    EXPECT_EQ(entry_triggers(state).size(), c.buttons.size());
  }
}

// The focused slot of a story's controls: Escape and Tab leave it for
// neither region, Left stays in it; in a slot the pointer focused, Left is
// the side column's and leaves it.
TEST(PlaygroundKeys, AFocusedControlsSlotKeepsLeftAndLetsEscapeAndTabLeave) {
  // The tree has a single control in the side column, a slot, so that leaving it cannot simply
  // move focus to a neighbour.
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowRequests commit_requests;
  auto view = [](Cx&) {
    Element side = Element().key("playground-side").column();
    side = std::move(side).child(Element().key("playground-slot-0").size(40, 20).focusable());
    return Element().key("root").child(std::move(side));
  };
  run_commit(runtime, view, commit_requests);
  // The slot is the innermost and last element of the view, so it is the last node of the tree.
  const std::string slot = runtime.tree.nodes.back().path;
  // Every key here is taken; the cases differ in whether focus stays. Left appears twice, because
  // only the way the slot got its focus decides between the two outcomes.
  struct Case {
    KeyInput key;
    bool pointer_focus;
    bool taken;
    bool focus_kept;
  } cases[] = {
      {named(KeyKind::escape), false, true, false},      {named(KeyKind::tab), false, true, false},
      {named(KeyKind::tab, kShift), false, true, false}, {named(KeyKind::left), false, true, true},
      {named(KeyKind::left), true, true, false},  // the side column's Left leaves it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key.value.kind));
    PlaygroundState state;
    // Focus is set anew for each case, since most of them take it away.
    focus_element(runtime, slot, false);
    // Set after focus_element, so that the case's value is the one in place when the key is
    // offered.
    runtime.focus.pointer_focus = c.pointer_focus;
    state.focus = PlaygroundFocusRegion::side;
    state.last_focused = runtime.focus.focused_path;
    WindowRequests requests;
    EXPECT_EQ(offer_playground_key(state, runtime, c.key, false, requests), c.taken);
    EXPECT_EQ(runtime.focus.focused_path.has_value(), c.focus_kept);
    // When focus leaves the slot, the region has to leave the side column with it.
    if (!c.focus_kept) {
      EXPECT_EQ(state.focus, PlaygroundFocusRegion::browser);
    }
  }
}

TEST(PlaygroundKeys, TheStoryList) {
  // Each case gets its own copy of the tree with one change, so no case depends on another.
  const auto with = [](auto change) {
    PlaygroundKeyState s = tree();
    change(s);
    return s;
  };
  // No folder is selected here, so the current story is the selected row; on_folder selects a
  // folder, which then takes precedence over the story.
  const auto on_story = [&](std::size_t i) { return with([i](auto& s) { s.current = i; }); };
  const auto on_folder = [&](std::string f) {
    return with([f](auto& s) { s.selected_folder = f; });
  };
  // Plain arrows step through all rows and j and k through stories only: from "Forms", k goes up
  // to story 1. Both wrap, so Up from "Scenes" gives "Zed". With ctrl held, Up and Down jump to
  // the first and last story, 0 and 4.
  const struct {
    const char* what;
    PlaygroundKeyState state;
    KeyInput key;
    R result;
  } cases[] = {
      {"shift+r replays", on_story(0), text("R", true), cmd(Replay{})},
      {"a page without triggers passes r", with([](auto& s) { s.triggers.clear(); }), text("r"),
       plain(K::pass)},
      {"slash", on_story(0), text("/"), plain(K::focus_filter)},
      {"tab", on_story(0), named(KeyKind::tab), plain(K::enter_side)},
      {"shift+tab", on_story(0), named(KeyKind::tab, kShift), plain(K::enter_stage)},
      {"up to the filter", with([](auto& s) { s.filter = " prim "; }), named(KeyKind::up),
       plain(K::focus_filter)},
      {"up from the first row wraps", on_folder("Scenes"), named(KeyKind::up),
       cmd(SelectFolder{"Zed"})},
      {"up", on_story(1), named(KeyKind::up), cmd(SelectFolder{"Settings"})},
      {"down", on_story(0), named(KeyKind::down), cmd(SelectFolder{"Settings"})},
      {"ctrl+up", on_story(3), named(KeyKind::up, kCtrl), cmd(SelectStory{0})},
      {"ctrl+down past folders", on_story(0), named(KeyKind::down, kCtrl), cmd(SelectStory{4})},
      {"ctrl+other passes", on_story(0), named(KeyKind::left, kCtrl), plain(K::pass)},
      {"j skips folders", on_story(0), text("j"), cmd(SelectStory{1})},
      {"j wraps to the first story", on_story(4), text("j"), cmd(SelectStory{0})},
      {"k wraps back", on_story(0), text("k"), cmd(SelectStory{4})},
      {"k from a folder", on_folder("Forms"), text("k"), cmd(SelectStory{1})},
      {"enter on a story", on_story(2), named(KeyKind::enter), plain(K::consumed)},
      {"enter on a folder", on_folder("Forms"), named(KeyKind::enter),
       cmd(SetFolderOpen{"Forms", FolderOpen::toggle})},
      {"escape passes", on_story(0), named(KeyKind::escape), plain(K::pass)},
      {"left to a scene's folder", on_story(0), named(KeyKind::left), cmd(SelectFolder{"Scenes"})},
      {"left to a page's folder", on_story(3), named(KeyKind::left),
       cmd(SelectFolder{"Forms/Buttons"})},
      {"left closes an open folder", on_folder("Scenes"), named(KeyKind::left),
       cmd(SetFolderOpen{"Scenes", FolderOpen::close})},
      {"left on a closed top folder", on_folder("Zed"), named(KeyKind::left), plain(K::consumed)},
      {"left while filtering goes up", with([](auto& s) {
         // Left would normally close an open folder, but folders cannot be closed while filtering,
         // so it goes to the parent "Forms" instead.
         s.selected_folder = "Forms/Buttons";
         s.filter = "b";
       }),
       named(KeyKind::left), cmd(SelectFolder{"Forms"})},
      {"right on a story", on_story(0), named(KeyKind::right), plain(K::enter_side)},
      {"shift+right on a story", on_story(0), named(KeyKind::right, kShift), plain(K::consumed)},
      {"right opens a closed folder", on_folder("Zed"), named(KeyKind::right),
       cmd(SetFolderOpen{"Zed", FolderOpen::open})},
      {"right while filtering: nothing is closed", with([](auto& s) {
         // "Zed" is in the closed list, yet it counts as open under a filter, so there is nothing
         // to open and no row inside to move to.
         s.selected_folder = "Zed";
         s.filter = "z";
       }),
       named(KeyKind::right), plain(K::consumed)},
      {"right into a folder's first row", on_folder("Forms"), named(KeyKind::right),
       cmd(SelectFolder{"Forms/Buttons"})},
      {"right before a top folder", with([](auto& s) {
         // Row 3 is the only story in "Settings". Once it is removed, the next row is the top
         // folder "Forms", which is not inside "Settings", so Right must not move there.
         s.selected_folder = "Settings";
         s.rows.erase(s.rows.begin() + 3);
       }),
       named(KeyKind::right), plain(K::consumed)},
      {"no story rows: arrows consumed", with([](auto& s) { s.rows = {folder("Zed", 0)}; }),
       named(KeyKind::down), plain(K::consumed)},
      {"no story rows: letters pass", with([](auto& s) { s.rows = {folder("Zed", 0)}; }), text("q"),
       plain(K::pass)},
  };
  // The case's description is printed on failure, as the results alone would not tell which case
  // it was.
  for (const auto& c : cases)
    EXPECT_EQ(playground_key_commands(c.state, c.key), c.result) << c.what;
}

// Computes the rows from entries this time, and checks which ones a closed folder hides.
TEST(PlaygroundKeys, RowsFollowTheNamesFoldersAndClosedFolders) {
  PlaygroundState state;
  state.entries = {{"Home", EntryKind::scene},
                   {"Settings/General", EntryKind::scene},
                   {"Forms/Buttons/Primary", EntryKind::story},
                   {"Forms/Buttons/Secondary", EntryKind::story},
                   {"About", EntryKind::story}};
  state.listed = {0, 1, 2, 3, 4};
  const auto rows_with_closed = [&](std::string closed) {
    // Replaces the closed list, so each call has exactly one folder closed.
    state.collapsed = {std::move(closed)};
    return playground_tree_rows(state);
  };
  // Writes a row as its depth and then the folder's path, or '#' and the entry index for a story:
  // "1 #4" is "About" under "Pages".
  const auto shown = [](const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows)
      out.push_back(std::to_string(r.depth) + " " +
                    (r.kind == Row::Kind::folder ? r.folder : "#" + std::to_string(r.story)));
    return out;
  };
  using List = std::vector<std::string>;
  // Closing the inner folder hides stories 2 and 3 but keeps its own row at depth 1. Closing
  // "Forms" below removes that row too.
  EXPECT_EQ(shown(rows_with_closed("Forms/Buttons")),
            (List{"0 Scenes", "1 #0", "0 Settings", "1 #1", "0 Forms", "1 Forms/Buttons", "0 Pages",
                  "1 #4"}));
  EXPECT_EQ(shown(rows_with_closed("Forms")),
            (List{"0 Scenes", "1 #0", "0 Settings", "1 #1", "0 Forms", "0 Pages", "1 #4"}));
  EXPECT_EQ(playground_group_paths(state.entries[2]), (List{"Forms", "Forms/Buttons"}));
}

TEST(PlaygroundKeys, StageKeysCarryA32BitNumber) {
  // 4294967295 is the largest 32-bit value and is accepted, as is a leading plus sign before
  // digits.
  for (const char* key :
       {"playground-stage-2", "playground-stage-+7", "playground-stage-4294967295"})
    EXPECT_TRUE(is_stage_key(key)) << key;
  // Refused are an empty number, a sign with no digits, a minus sign, a letter, a value one above
  // the 32-bit limit, and a key with another prefix.
  for (const char* key : {"playground-stage-", "playground-stage-+", "playground-stage--1",
                          "playground-stage-x", "playground-stage-4294967296", "playground-side"})
    EXPECT_FALSE(is_stage_key(key)) << key;
}

}  // namespace
}  // namespace oskel
