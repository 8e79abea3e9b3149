#pragma once
// The playground's keyboard: a key pressed in a window that shows the
// playground becomes an action here before the window's own key handling
// sees it. The story list (arrows and j/k through the rows, Enter and
// Left/Right on folders, "/" to the filter), the side column (Up/Down
// between its controls, digits for variants) and, everywhere but the stage,
// the story's trigger keys and Tab between the zones.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "oskel-playground/side_texts.h"
#include "oskel-runtime/playground_open.h"
#include "oskel/key_input.h"

namespace oskel {

// One row of the story list: a folder (its full path, "Forms/Buttons") or
// a story (its entry index), with its depth in the tree.
struct PlaygroundTreeRow {
  enum class Kind : std::uint8_t { folder, story };
  Kind kind = Kind::story;
  std::string folder;     // folder rows
  std::size_t story = 0;  // story rows
  std::size_t depth = 0;
  std::size_t first = 0;  // folder rows: the first listed entry inside it
};

// What the keys read of the playground.
struct PlaygroundKeyState {
  bool open = false;
  PlaygroundFocusRegion zone = PlaygroundFocusRegion::browser;
  std::size_t current = 0;                     // the current story
  std::optional<std::string> selected_folder;  // a folder row is selected instead
  std::string filter;
  std::vector<std::string> names;  // every entry, scenes first
  std::size_t scene_count = 0;
  std::vector<std::string> collapsed;  // folders the user closed
  std::vector<PlaygroundTreeRow> rows;
  std::vector<PlaygroundTrigger> triggers;  // of the current story, replay first
  std::size_t variant_count = 0;
};

enum class FolderOpen : std::uint8_t { open = 0, close = 1, toggle = 2 };

struct SelectStory {
  std::size_t story = 0;
  bool operator==(const SelectStory&) const = default;
};
struct Replay {
  bool operator==(const Replay&) const = default;
};
struct ChooseVariant {
  std::size_t variant = 0;  // from 0
  bool operator==(const ChooseVariant&) const = default;
};
struct FireTrigger {
  char32_t key = 0;
  bool operator==(const FireTrigger&) const = default;
};
struct SelectFolder {
  std::string folder;
  bool operator==(const SelectFolder&) const = default;
};
struct SetFolderOpen {
  std::string folder;
  FolderOpen mode = FolderOpen::toggle;
  bool operator==(const SetFolderOpen&) const = default;
};
// Hides the playground: the window shows its own view again.
struct ClosePlayground {
  bool operator==(const ClosePlayground&) const = default;
};
// Shows the playground at the story named; at its current entry when none
// is named or none matches. Shown already, it opens only a story it finds.
struct OpenPlayground {
  std::optional<std::string> story;
  bool operator==(const OpenPlayground&) const = default;
};
// The playground's own chord: shown, it hides; hidden, it shows at its
// current entry.
struct TogglePlayground {
  bool operator==(const TogglePlayground&) const = default;
};
enum class StageTheme : std::uint8_t { light = 0, dark = 1, follow = 2 };
struct SetStageTheme {
  StageTheme theme = StageTheme::follow;
  bool operator==(const SetStageTheme&) const = default;
};
// 0 the whole free stage, n the n-th of the stage sizes.
struct SetStageSize {
  std::size_t index = 0;
  bool operator==(const SetStageSize&) const = default;
};
struct SetReduceMotion {
  bool on = false;
  bool operator==(const SetReduceMotion&) const = default;
};
// Tells the scene on the stage that it is being left; nothing else changes.
struct LeaveNotice {
  bool operator==(const LeaveNotice&) const = default;
};
// A handler's `open_playground_at`: the variant chosen, then shown at the
// story named.
using OpenPlaygroundAt = PlaygroundOpenAt;
using PlaygroundCommand =
    std::variant<SelectStory, Replay, ChooseVariant, FireTrigger, SelectFolder, SetFolderOpen,
                 ClosePlayground, OpenPlayground, TogglePlayground, OpenPlaygroundAt, SetStageTheme,
                 SetStageSize, SetReduceMotion, LeaveNotice>;

// What the window does with the key: pass it on to its own handling, drop
// it, hand the playground a command, or move the keyboard between zones.
struct PlaygroundKeyResult {
  enum class Kind : std::uint8_t {
    pass,
    consumed,
    command,
    enter_side,
    enter_stage,
    focus_filter,
    leave_side,
    step_side,
  };
  Kind kind = Kind::pass;
  std::optional<PlaygroundCommand> command;
  int step = 0;  // step_side: -1 or +1
  bool operator==(const PlaygroundKeyResult&) const = default;
};

// The folder a story lies in: its name up to the last "/", else "Scenes"
// for a scene and "Pages" for a page.
std::string story_folder(const PlaygroundKeyState& state, std::size_t story);

// Replay for "r", a trigger for another key of the current story's
// triggers, none for a key it has none for.
std::optional<PlaygroundCommand> find_trigger_key(const PlaygroundKeyState& state, char32_t key);

PlaygroundKeyResult playground_key_commands(const PlaygroundKeyState& state, const KeyInput& key);

}  // namespace oskel
