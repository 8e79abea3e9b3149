#pragma once
// The words of the playground's side column and closed bar: entry titles,
// key caps, the trigger list with replay first, and the key hint that says
// what the keyboard does where the focus is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-playground/panel_widths.h"
#include "oskel/controls.h"  // key_label, shortcut_label
#include "oskel/key_chord.h"

namespace oskel {

struct PlaygroundTrigger {
  char32_t key = 0;
  std::string label;
  bool operator==(const PlaygroundTrigger&) const = default;
};

inline constexpr char32_t kReplayKey = U'r';

// The replay trigger goes first: the entry's own 'r' trigger keeps its
// label, else "Replay" is added.
std::vector<PlaygroundTrigger> replay_first(std::vector<PlaygroundTrigger> triggers);

enum class EntryKind { scene, story };

struct EntryTitle {
  std::string group;  // "Panels › Voice", or "Scenes"/"Pages" without a group
  std::string name;   // after the last '/'
};
EntryTitle entry_title(std::string_view name, EntryKind kind);

// Where the keyboard is: browser also stands for the title bar and for no
// focus at all.
enum class PlaygroundFocusRegion : std::uint8_t { browser = 0, stage = 1, side = 2 };

// The one-line key hint; `variants` counts the entry's variants, and
// `side_has_focusables` says whether Tab would find anything there.
std::string key_hint(PlaygroundFocusRegion region, std::size_t variants, bool side_has_focusables);

// The closed bar's hint: the entry count and the chord that opens the
// playground, joined with " · ".
std::string closed_bar_hint(std::size_t entries, std::optional<std::string_view> chord_label);

// The matching form of an entry name: letters and digits lower-cased, every
// run of anything else one "-", never leading or trailing.
std::string story_slug(std::string_view name);

// The first entry whose full name or last "/" segment is `name` exactly,
// else ignoring ASCII case, else whose full name's slug is `name`.
std::optional<std::size_t> find_story(const std::vector<std::string>& names, std::string_view name);

// Widths loaded from preferences: only positive finite values count; each
// is clamped to its column's limits and rounded to a whole point.
void apply_loaded_widths(PanelWidths& widths, float sidebar, float side);

}  // namespace oskel
