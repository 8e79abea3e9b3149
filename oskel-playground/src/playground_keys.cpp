#include "oskel-playground/playground_keys.h"

#include <algorithm>
#include <utility>

#include "oskel-playground/panel_widths.h"
#include "oskel-playground/tree_rows.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_history.h"

namespace oskel {

namespace {

constexpr std::string_view kSideKey = "playground-side";
constexpr std::string_view kFilterKey = "playground-filter";

// Whether the node or one of its ancestors has a key `matches` accepts.
template <class Match>
bool within(const NodeList& nodes, std::uint32_t index, Match matches) {
  // A link outside the store is a broken tree: at() ends the program.
  for (std::optional<std::uint32_t> i = index; i; i = nodes.at(*i).parent)
    if (nodes.at(*i).key && matches(*nodes.at(*i).key)) return true;
  return false;
}

bool is_side_key(std::string_view key) {
  return key == kSideKey;
}

}  // namespace

std::optional<std::string> playground_filter_path(const NodeList& nodes) {
  for (const RetainedNode& node : nodes)
    if (node.key == kFilterKey) return node.path;
  return std::nullopt;
}

bool playground_note_focus_key(PlaygroundState& state, const std::optional<std::string>& key) {
  if (key == state.last_focused) return false;
  state.last_focused = key;
  return true;
}

void playground_track_focus(PlaygroundState& state, WindowRuntimeCore& runtime) {
  // Focus a stage key set aside and gave back is the focus the playground
  // saw before the key: the region it had then stands.
  if (auto given_back = std::exchange(runtime.tooling.outside_focus_key, std::nullopt))
    state.last_focused = std::move(given_back);
  const std::optional<std::string>& focused = runtime.focus.focused_path;
  if (!playground_note_focus_key(state, focused)) return;
  // A stage key's dispatch moves focus for the story, not for the user.
  if (runtime.route.pinned) return;
  state.controls_slot_focused = runtime.tooling.focused_slot.value_or(false);
  const auto index = focused ? node_by_key(runtime, *focused) : std::nullopt;
  if (!index) return;
  const PlaygroundFocusRegion region =
      within(runtime.tree.nodes, *index, is_side_key)    ? PlaygroundFocusRegion::side
      : within(runtime.tree.nodes, *index, is_stage_key) ? PlaygroundFocusRegion::stage
                                                         : PlaygroundFocusRegion::browser;
  if (std::exchange(state.focus, region) != region) runtime.tree.dirty = 1;
}

bool playground_focus_outside_side(const WindowRuntimeCore& runtime) {
  const std::optional<std::string>& focused = runtime.focus.focused_path;
  if (!focused) return false;
  const auto index = node_by_key(runtime, *focused);
  return !index || !within(runtime.tree.nodes, *index, is_side_key);
}

void playground_set_focus_region(PlaygroundState& state, WindowRuntimeCore& runtime,
                                 PlaygroundFocusRegion region) {
  state.last_focused = runtime.focus.focused_path;
  if (std::exchange(state.focus, region) != region) runtime.tree.dirty = 1;
}

std::optional<std::array<float, 2>> playground_columns(const PlaygroundState& state,
                                                       float window_width) {
  if (!state.open) return std::nullopt;
  const auto [sidebar, side] =
      fit_panel_widths(state.widths.sidebar_width, state.widths.side_width, window_width);
  return std::array<float, 2>{sidebar, side};
}

void playground_press_zone(PlaygroundState& state, WindowRuntimeCore& runtime, std::uint8_t zone) {
  const PlaygroundFocusRegion region = zone == 1   ? PlaygroundFocusRegion::stage
                                       : zone == 2 ? PlaygroundFocusRegion::side
                                                   : PlaygroundFocusRegion::browser;
  playground_set_focus_region(state, runtime, region);
}

void playground_drop_focus(PlaygroundState& state, WindowRuntimeCore& runtime) {
  focus_element(runtime, std::nullopt, true);
  playground_set_focus_region(state, runtime, PlaygroundFocusRegion::browser);
}

void playground_focus_moved(PlaygroundState& state, WindowRuntimeCore& runtime) {
  const PlaygroundFocusRegion before = state.focus;
  playground_track_focus(state, runtime);
  const PlaygroundFocusRegion after = std::exchange(state.focus, before);
  playground_set_focus_region(state, runtime, after);
}

std::vector<std::string> playground_side_focus_keys(const WindowRuntimeCore& runtime) {
  std::vector<std::uint32_t> candidates = focus_candidates(runtime);
  std::sort(candidates.begin(), candidates.end());  // tree order
  std::vector<std::string> paths;
  for (const std::uint32_t index : candidates)
    if (within(runtime.tree.nodes, index, is_side_key))
      paths.push_back(runtime.tree.nodes[index].path);
  return paths;
}

PlaygroundKeyState playground_key_state(const PlaygroundState& state) {
  PlaygroundKeyState keys;
  keys.open = true;
  keys.zone = state.focus;
  keys.current = state.current;
  keys.selected_folder = state.selected_folder;
  keys.collapsed = state.collapsed;
  for (const PlaygroundEntry& entry : state.entries) {
    keys.names.push_back(entry.name);
    if (entry.kind == EntryKind::scene) ++keys.scene_count;
  }
  keys.filter = state.filter.text;
  keys.rows = playground_tree_rows(state);
  keys.triggers = entry_triggers(state);
  keys.variant_count = entry_variants(state, state.current).size();
  return keys;
}

namespace {

// The story Down or Enter in the filter shows: Down the first story row,
// Enter the chosen story while the filter still lists it, else the first.
std::optional<std::size_t> filter_story(const PlaygroundState& state, bool chosen_first) {
  if (chosen_first && !state.selected_folder)
    for (const PlaygroundTreeRow& row : playground_tree_rows(state))
      if (row.kind == PlaygroundTreeRow::Kind::story && row.story == state.current)
        return row.story;
  return playground_first_tree_entry(state);
}

// A focused text field keeps its keys, except that the filter answers a
// plain Escape, Down and Enter: Escape empties it, or leaves it once empty;
// Down and Enter show a story and leave it. Nullopt: the field's key.
std::optional<bool> filter_key(PlaygroundState& state, WindowRuntimeCore& runtime,
                               std::uint32_t field, const KeyInput& key) {
  const KeyModifiers& m = key.modifiers;
  if (runtime.tree.nodes[field].key != kFilterKey || m.shift || m.cmd || m.ctrl || m.alt)
    return std::nullopt;
  switch (key.value.kind) {
    case KeyKind::escape:
      if (!state.filter.text.empty()) {
        set_edit_text(state.filter, "");
        runtime.tree.dirty = 1;
        return true;
      }
      break;
    case KeyKind::down:
    case KeyKind::enter:
      if (const auto story = filter_story(state, key.value.kind == KeyKind::enter)) {
        state.pending_commands.push_back(SelectStory{*story});
        runtime.tree.dirty = 1;
      }
      break;
    default:
      return std::nullopt;
  }
  focus_element(runtime, std::nullopt, true);
  return true;
}

// A key in the focused slot of the story's own controls, when the keyboard
// came there by keys: Escape and Tab leave the slot for neither region; the
// controls had their say before, so what they left of Left stays here (it
// would leave the side column), and any other key goes on to the side
// column's commands. Nullopt: not in a slot.
std::optional<bool> slot_key(PlaygroundState& state, WindowRuntimeCore& runtime,
                             const KeyInput& key) {
  if (!runtime.focus.focused_path || runtime.focus.pointer_focus) return std::nullopt;
  const auto index = node_by_key(runtime, *runtime.focus.focused_path);
  if (!index) return std::nullopt;
  const auto& own = runtime.tree.nodes[*index].key;
  if (!own || !own->starts_with(kPlaygroundSlotPrefix)) return std::nullopt;
  switch (key.value.kind) {
    case KeyKind::escape:
    case KeyKind::tab:
      playground_drop_focus(state, runtime);
      return true;
    case KeyKind::left:
      return true;
    default:
      return std::nullopt;
  }
}

// The playground carries out one key command per commit: the latest.
void queue_key_command(PlaygroundState& state, const PlaygroundCommand& command) {
  std::vector<PlaygroundCommand>& pending = state.pending_commands;
  if (state.key_command && *state.key_command < pending.size()) {
    pending[*state.key_command] = command;
    return;
  }
  state.key_command = pending.size();
  pending.push_back(command);
}

// The key as the chord test reads it.
ChordKeyEvent chord_event(const KeyInput& key) {
  ChordKeyEvent event;
  if (key.value.kind == KeyKind::text) {
    event.kind = KeyValueKind::text;
    event.text = key.value.text.reveal();
  } else if (key.value.kind == KeyKind::command) {
    event.kind = KeyValueKind::character;
    event.character = key.value.character;
  }
  event.shift = key.modifiers.shift != 0;
  event.ctrl = key.modifiers.ctrl != 0;
  event.alt = key.modifiers.alt != 0;
  event.command = key.modifiers.cmd != 0;
  event.super = key.modifiers.logo != 0;
  return event;
}

}  // namespace

bool offer_playground_key(PlaygroundState& state, WindowRuntimeCore& runtime, const KeyInput& key,
                          bool repeat, WindowRequests& requests) {
  using Kind = PlaygroundKeyResult::Kind;
  playground_track_focus(state, runtime);
  // The chord works shown or hidden; held down it toggles once.
  if (state.playground_open_shortcut &&
      shortcut_matches(*state.playground_open_shortcut, chord_event(key))) {
    if (!repeat) {
      state.pending_commands.emplace_back(TogglePlayground{});
      runtime.tree.dirty = 1;
    }
    return true;
  }
  if (!state.open) return false;
  if (const auto field = focused_text_field(runtime)) {
    const std::optional<bool> taken = filter_key(state, runtime, *field, key);
    return taken.value_or(false);
  }
  if (const auto taken = slot_key(state, runtime, key)) return *taken;
  PlaygroundKeyState keys = playground_key_state(state);
  // A key the stage's story typed reads the keyboard as being in the stage.
  if (runtime.tooling.stage_key_in_flight) keys.zone = PlaygroundFocusRegion::stage;
  const PlaygroundKeyResult result = playground_key_commands(keys, key);
  const auto zone = [&](PlaygroundFocusRegion region, bool clear_focus) {
    if (clear_focus) focus_element(runtime, std::nullopt);
    playground_set_focus_region(state, runtime, region);
    return true;
  };
  // Focus the keys move shows its ring.
  const auto focus = [&](const std::string& path) {
    focus_element(runtime, path, true);
    runtime.tree.dirty = 1;
  };
  switch (result.kind) {
    case Kind::pass:
      return false;
    case Kind::consumed:
      return true;
    case Kind::command: {
      const bool fires = std::holds_alternative<Replay>(*result.command) ||
                         std::holds_alternative<FireTrigger>(*result.command);
      if (repeat && fires) return true;
      queue_key_command(state, *result.command);
      runtime.tree.dirty = 1;
      return true;
    }
    case Kind::enter_stage:
      return zone(PlaygroundFocusRegion::stage, true);
    case Kind::leave_side:
      playground_drop_focus(state, runtime);
      return true;
    case Kind::enter_side: {
      const std::vector<std::string> side = playground_side_focus_keys(runtime);
      if (!side.empty()) focus(side.front());
      return zone(PlaygroundFocusRegion::side, false);
    }
    case Kind::step_side: {
      const std::vector<std::string> side = playground_side_focus_keys(runtime);
      if (side.empty()) return true;
      const auto n = static_cast<std::ptrdiff_t>(side.size());
      const auto at = runtime.focus.focused_path
                          ? std::find(side.begin(), side.end(), *runtime.focus.focused_path)
                          : side.end();
      // From outside the paths a step back (or none) lands on the last.
      const std::ptrdiff_t next = at == side.end()
                                      ? (result.step <= 0 ? n - 1 : 0)
                                      : ((at - side.begin() + result.step) % n + n) % n;
      const std::string& target = side[static_cast<std::size_t>(next)];
      focus(target);
      requests.reveals.push_back(RevealRequest{target, std::nullopt, false, false});
      state.last_focused = runtime.focus.focused_path;
      return true;
    }
    case Kind::focus_filter:
      if (const auto path = playground_filter_path(runtime.tree.nodes)) {
        focus(*path);
        return zone(PlaygroundFocusRegion::browser, false);
      }
      return false;  // no filter field: the key goes on
  }
  return false;
}

}  // namespace oskel
