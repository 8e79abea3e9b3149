/*
 * Turns one key press into a result for the caller to carry out: a command, a change of focus,
 * consumed or pass. Nothing here changes the state. playground_key_commands sorts out modifiers
 * and focus first, then hands the key to side_zone or, after triggers, "/" and Tab, to list_rows,
 * which moves over the visible rows. That order decides which meaning wins when one key has
 * several.
 */
#include "oskel-playground/key_commands.h"

#include <algorithm>

#include "base/utf8.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-playground/tree_rows.h"

namespace oskel {

namespace {

using Result = PlaygroundKeyResult;
using Kind = PlaygroundKeyResult::Kind;
using Row = PlaygroundTreeRow;

Result simple(Kind kind) {
  return {kind, std::nullopt, 0};
}
Result command(PlaygroundCommand c) {
  return {Kind::command, std::move(c), 0};
}

bool filtering(const PlaygroundKeyState& state) {
  return !kiv::unicode::trim(state.filter, &kiv::unicode::is_white_space).empty();
}

// A folder counts as closed only while no filter is typed.
bool collapsed(const PlaygroundKeyState& state, const std::string& folder) {
  return !filtering(state) &&
         std::find(state.collapsed.begin(), state.collapsed.end(), folder) != state.collapsed.end();
}

// The one character a text key types without Control, A to Z lowered.
std::optional<char32_t> key_character(const KeyInput& key, bool control) {
  if (key.value.kind != KeyKind::text || control) return std::nullopt;
  const std::string_view text = key.value.text.reveal();
  const kiv::Utf8Step step = kiv::decode_utf8_step(text);
  // The first character must span the whole text, so a key that types several characters at once
  // counts as none.
  if (text.empty() || step.length != text.size()) return std::nullopt;
  char32_t c = step.code_point;
  if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  return c;
}

Result select_row(const Row& row) {
  if (row.kind == Row::Kind::story) return command(SelectStory{row.story});
  return command(SelectFolder{row.folder});
}

Result fallback(const KeyInput& key, bool control) {
  if (control) return simple(Kind::pass);
  // Arrows and Enter are reported as consumed even where the list found nothing to do with them.
  switch (key.value.kind) {
    case KeyKind::up:
    case KeyKind::down:
    case KeyKind::left:
    case KeyKind::right:
    case KeyKind::enter:
      return simple(Kind::consumed);
    default:
      return simple(Kind::pass);
  }
}

Result side_zone(const PlaygroundKeyState& state, const KeyInput& key, bool control,
                 std::optional<char32_t> c) {
  switch (key.value.kind) {
    case KeyKind::left:
    case KeyKind::escape:
    case KeyKind::tab:
      return simple(Kind::leave_side);
    case KeyKind::up:
      if (!control) return {Kind::step_side, std::nullopt, -1};
      break;
    case KeyKind::down:
      if (!control) return {Kind::step_side, std::nullopt, 1};
      break;
    default:
      break;
  }
  if (!c) return simple(Kind::pass);
  // With three variants, 3 chooses index 2, while 4 goes on to the trigger lookup below.
  if (*c >= U'1' && *c <= U'9' && static_cast<std::size_t>(*c - U'0') <= state.variant_count)
    return command(ChooseVariant{static_cast<std::size_t>(*c - U'1')});
  // Space is passed on before the lookup, so a trigger bound to it doesn't fire from the side
  // column.
  if (*c == U' ') return simple(Kind::pass);
  if (auto trigger = find_trigger_key(state, *c)) return command(std::move(*trigger));
  return simple(Kind::pass);
}

Result list_rows(const PlaygroundKeyState& state, const KeyInput& key, bool control,
                 std::optional<char32_t> c) {
  const std::vector<Row>& rows = state.rows;
  const auto is_story = [](const Row& row) { return row.kind == Row::Kind::story; };
  const auto first_story = std::find_if(rows.begin(), rows.end(), is_story);
  // From here on a story row exists: last_story can be read, and n is not zero in the remainders
  // below.
  if (first_story == rows.end()) return fallback(key, control);
  const std::size_t first = static_cast<std::size_t>(first_story - rows.begin());
  const auto last_story = std::find_if(rows.rbegin(), rows.rend(), is_story);
  const std::size_t last_index = last_story->story;
  const std::size_t n = rows.size();

  // Stays empty when the current story's row is hidden by a closed group or by the filter.
  std::optional<std::size_t> cur;
  for (std::size_t i = 0; i < n && !cur; ++i) {
    const Row& row = rows[i];
    if (state.selected_folder
            ? row.kind == Row::Kind::folder && row.folder == *state.selected_folder
            : is_story(row) && row.story == state.current)
      cur = i;
  }
  const bool folder_selected = state.selected_folder.has_value();

  switch (key.value.kind) {
    case KeyKind::up:
      if (control) return select_row(rows[first]);
      // While filtering, up goes to the filter field instead of wrapping when the selection is at
      // or above the first story, or has no row.
      if (filtering(state) && !(cur && *cur > first)) return simple(Kind::focus_filter);
      // Of five rows, up from row 0 gives (0 + 5 - 1) % 5 = 4. Adding n first keeps the unsigned
      // value from dropping below zero.
      return select_row(rows[cur ? (*cur + n - 1) % n : 0]);
    case KeyKind::down:
      if (control) return command(SelectStory{last_index});
      return select_row(rows[cur ? (*cur + 1) % n : 0]);
    default:
      break;
  }
  if (control) return fallback(key, control);
  if (c == U'j' || c == U'k') {
    const std::size_t start = cur.value_or(0);
    // A step of n - 1 is one row back: of five rows, k from row 3 looks at (3 + 4) % 5 = 2. The
    // walk skips folders and ends when it is back at the start.
    const std::size_t step = c == U'j' ? 1 : n - 1;
    for (std::size_t i = (start + step) % n; i != start; i = (i + step) % n)
      if (is_story(rows[i])) return select_row(rows[i]);
    if (is_story(rows[start])) return select_row(rows[start]);
    return command(SelectStory{last_index});
  }
  switch (key.value.kind) {
    case KeyKind::enter:
      if (folder_selected)
        return command(SetFolderOpen{*state.selected_folder, FolderOpen::toggle});
      break;
    case KeyKind::left:
      if (!folder_selected) {
        // story_folder reads the name with at(), which throws for an index out of range.
        if (state.current >= state.names.size()) break;
        return command(SelectFolder{story_folder(state, state.current)});
      } else {
        const std::string& folder = *state.selected_folder;
        // Left closes an open folder first and goes to its parent on the next press. Under a
        // filter it goes to the parent at once.
        if (!collapsed(state, folder) && !filtering(state))
          return command(SetFolderOpen{folder, FolderOpen::close});
        auto parent = playground_parent_group(folder);
        if (!parent) break;
        return command(SelectFolder{*std::move(parent)});
      }
      break;
    case KeyKind::right:
      if (key.modifiers.shift) break;
      if (!folder_selected) return simple(Kind::enter_side);
      if (collapsed(state, *state.selected_folder))
        return command(SetFolderOpen{*state.selected_folder, FolderOpen::open});
      if (cur && *cur + 1 < n) {
        const Row& next = rows[*cur + 1];
        // A folder row at depth 0 begins another top-level group, so it isn't inside the selected
        // one and right stays put.
        if (is_story(next) || next.depth > 0) return select_row(next);
      }
      break;
    default:
      break;
  }
  return fallback(key, control);
}

}  // namespace

// "Forms/Buttons/Primary" gives "Forms/Buttons". Without a slash the index decides, which relies
// on scenes coming before the other stories in names.
std::string story_folder(const PlaygroundKeyState& state, std::size_t story) {
  const std::string& name = state.names.at(story);
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) return name.substr(0, slash);
  return story < state.scene_count ? "Scenes" : "Pages";
}

std::optional<PlaygroundCommand> find_trigger_key(const PlaygroundKeyState& state, char32_t key) {
  for (const PlaygroundTrigger& trigger : state.triggers)
    if (trigger.key == key) {
      // Replay has a command of its own, so callers never get its key as a FireTrigger.
      if (key == kReplayKey) return Replay{};
      return FireTrigger{key};
    }
  return std::nullopt;
}

PlaygroundKeyResult playground_key_commands(const PlaygroundKeyState& state, const KeyInput& key) {
  const KeyModifiers& m = key.modifiers;
  if (m.alt || m.logo || state.zone == PlaygroundFocusRegion::stage || !state.open)
    return simple(Kind::pass);
  const bool control = m.ctrl || m.cmd;
  // Empty while Ctrl or Cmd is held, so neither triggers nor "/" react to such chords.
  const std::optional<char32_t> c = key_character(key, control);
  if (state.zone == PlaygroundFocusRegion::side) return side_zone(state, key, control, c);
  if (c) {
    // Triggers are looked up first, so one bound to j, k or "/" replaces the list's own use of
    // that key.
    if (auto trigger = find_trigger_key(state, *c)) return command(std::move(*trigger));
    if (*c == U'/') return simple(Kind::focus_filter);
  }
  if (key.value.kind == KeyKind::tab) return simple(m.shift ? Kind::enter_stage : Kind::enter_side);
  return list_rows(state, key, control, c);
}

}  // namespace oskel
