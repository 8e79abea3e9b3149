#pragma once
// The open playground around a window's own view: the entry list on the
// left, the live stage in the middle and the side column on the right,
// separated by hairlines, with the two resize edges on top.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel-playground/key_commands.h"
#include "oskel-playground/palette.h"
#include "oskel-playground/panel_widths.h"
#include "oskel-playground/side_texts.h"
#include "oskel-playground/story.h"
#include "oskel/edit_model.h"
#include "oskel/key_chord.h"
#include "oskel/state_access.h"
#include "oskel/view.h"

namespace oskel {

struct PlaygroundEntry {
  std::string name;  // "Group/Sub/Name"
  EntryKind kind = EntryKind::scene;
  std::vector<std::string> variants = {};        // in order
  std::vector<PlaygroundTrigger> triggers = {};  // as registered; replay goes first when shown
  std::size_t selected_variant = 0;              // from 0; at or past the end: none
  // A story that is only a view: no live state, no triggers, not even replay.
  bool plain = false;
};

struct PlaygroundState {
  std::vector<PlaygroundEntry> entries;
  // The entries in the list's order: each group's entries together.
  std::vector<std::size_t> listed;
  // Hidden, the window shows its own view; with `closed_bar` a bar at its
  // foot offers to open the playground again.
  bool open = true;
  bool closed_bar = false;
  // The chord that shows and hides the playground, if the window binds one;
  // the closed bar names it.
  std::optional<KeyChord> playground_open_shortcut;
  // Whether the stage claims keys for the window's key handler, asked with
  // the state the stage's handlers act on; absent, it never does.
  std::function<bool(StateRef state)> stage_claims_keys;
  // Whether the window is dark, asked of the window's own state; absent,
  // the window is dark when its context is.
  std::function<bool(StateRef state)> playground_theme_hook;
  EditModel filter;
  StageTheme theme = StageTheme::follow;
  std::vector<StageSizePreset> stage_sizes;
  std::size_t stage_size = 0;  // 0 the whole free stage, n the n-th preset
  // How the stage sizes each scene that asks: (entry, mode), the last pair
  // of an entry counting; other scenes are sized.
  std::vector<std::pair<std::size_t, StageSizeMode>> scene_stages;
  // While the keyboard focus is inside the side column's controls slot.
  bool controls_slot_focused = false;
  bool reduce_motion = false;
  std::size_t current = 0;  // past the end: no entry
  std::uint64_t open_generation = 0;
  PlaygroundFocusRegion focus = PlaygroundFocusRegion::browser;
  PanelWidths widths;
  std::optional<std::string> selected_folder;  // a folder row is selected instead
  std::vector<std::string> collapsed;          // folders the user closed
  // With this set every group starts closed, and the saver keeps the open
  // ones instead of the closed ones.
  bool groups_start_collapsed = false;
  // The application's storage of the groups: the loader runs once, before
  // the first commands; the saver hears every change.
  std::function<std::vector<std::string>()> group_loader;
  std::function<void(const std::vector<std::string>&)> group_saver;
  // The focused element as the keys last saw it.
  std::optional<std::string> last_focused;
  // What the keys asked of the playground, for its next commit; its buttons
  // send their commands through the window's request record instead.
  std::vector<PlaygroundCommand> pending_commands;
  // Where in `pending_commands` the keys' own command waits: a later key's
  // command takes its place.
  std::optional<std::size_t> key_command;
};

// The window's tree while the playground is open; `stage` is the entry's
// view, built against its own state. Its handlers act on the
// `PlaygroundState`, which the window hands them beside its own state:
// a row opens its entry, a trigger fires, the edges resize their columns
// and a double press puts one back to its default width.
// `dark` is the window's appearance; `own` is the window's own view, shown
// instead while the playground is hidden.
// A press on `element` sends `command` to the playground through the
// window's request record.
Element send_on_press(Element element, PlaygroundCommand command);

// What the stage shows of the current entry, as the one running it built
// it: no content shows the hint to add scenes or stories.
struct StageContent {
  std::optional<Element> content;
  std::optional<StageSize> preferred;  // a story's own size: outlined dashed
  StageSizeMode mode = StageSizeMode::sized;
  std::optional<Element> controls;  // the side column's controls slot
  bool controls_focusable = false;
};

// The stage frame's size and outline for a free stage of `free` × `height`:
// fill takes all of it, else the preferred size, else the chosen preset.
struct StageFrame {
  enum class Outline : std::uint8_t { none, dashed, preset };
  StageSize size;
  Outline outline = Outline::none;
  bool operator==(const StageFrame&) const = default;
};
StageFrame playground_stage_frame(const PlaygroundState& state,
                                  const std::optional<StageSize>& preferred, StageSizeMode mode,
                                  float free, float height);

// The mode the scene table gives `entry`.
StageSizeMode scene_stage_mode(const PlaygroundState& state, std::size_t entry);

// How the window looks around the stage: `dark` picks the palette (the
// theme hook's answer, else the context's look); the accent and the focus
// ring stay the context's colours for its own look, `context_dark`.
struct PlaygroundLook {
  bool dark = false;
  bool context_dark = false;
};

// Whether the window is dark: the theme hook's answer for `own`, the
// window's own state, when the playground has one; else `context_dark`.
bool playground_window_dark(const PlaygroundState& state, StateRef own, bool context_dark);

// The current entry's triggers as the side column and the keys offer them:
// replay first (the entry's own "r" if it has one), none for a story that
// is only a view.
std::vector<PlaygroundTrigger> entry_triggers(const PlaygroundState& state);
// The variant names of `entry`; none past the entries.
const std::vector<std::string>& entry_variants(const PlaygroundState& state, std::size_t entry);
// The right-hand column: the entry's title, its controls (taken from
// `stage`), its variants and triggers as numbered buttons, and the key hint
// for where the keyboard is.
Element playground_side_column(const PlaygroundState& state, StageContent& stage,
                               const PlaygroundPalette& palette, bool dark, Color accent,
                               float width, float height);

// The sidebar keeps the context's top inset clear.
Element playground_live_stage(const PlaygroundState& state, StageContent stage, PlaygroundLook look,
                              float width, float height, const Cx& cx);
Element playground_closed(const PlaygroundState& state, Element own, bool dark, float width,
                          float height);

// Whether the stage is drawn dark: the theme chosen, else the window's.
bool playground_stage_dark(const PlaygroundState& state, bool window_dark);

}  // namespace oskel
