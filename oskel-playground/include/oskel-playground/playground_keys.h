#pragma once
// The playground's keys in a window: each key the window's dispatch offers
// is read against the open playground (its rows, its current entry's
// triggers) and what it asks is done: a command waits for the playground's
// next commit, the keyboard moves between the list, the stage and the side
// column.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-playground/key_commands.h"
#include "oskel-playground/live_stage.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Keeps `key` as the focused key the playground last saw; false when it is
// the one already kept (both absent count as the same).
bool playground_note_focus_key(PlaygroundState& state, const std::optional<std::string>& key);

// Where the keyboard is, from the focused element: inside the element keyed
// "playground-side" the side column, inside the stage the stage, else the
// list. Recomputed only when the focused element changed; the window
// commits again when the region changed.
void playground_track_focus(PlaygroundState& state, WindowRuntimeCore& runtime);

// Whether a key is focused that is not the side column's: one whose node
// lies outside it, or is gone.
bool playground_focus_outside_side(const WindowRuntimeCore& runtime);

// Tells the playground where focus went after a focus move or clear: it
// keeps the window's focused key and the region the caller names, and the
// window commits again when the region changed.
void playground_set_focus_region(PlaygroundState& state, WindowRuntimeCore& runtime,
                                 PlaygroundFocusRegion region);

// The widths of the list's column and of the side column as the open
// playground draws them in a window `window_width` wide; none while it is
// hidden.
std::optional<std::array<float, 2>> playground_columns(const PlaygroundState& state,
                                                       float window_width);

// A press landed in `zone` (0 the list's column, 1 the stage, 2 the side
// column): the keyboard goes there with the window's focused element.
void playground_press_zone(PlaygroundState& state, WindowRuntimeCore& runtime, std::uint8_t zone);

// Clears the keyboard focus and puts the keyboard in neither the stage nor
// the side column.
void playground_drop_focus(PlaygroundState& state, WindowRuntimeCore& runtime);

// The path of the filter field, if the tree holds one.
std::optional<std::string> playground_filter_path(const NodeList& nodes);

// After focus moved or was cleared by anything (a press, a key, a handler):
// focus that went into the stage, the side column or the list takes the
// keyboard's region with it; cleared focus leaves the region as it was.
void playground_focus_moved(PlaygroundState& state, WindowRuntimeCore& runtime);

// The paths of the side column's elements that can take focus, in order.
std::vector<std::string> playground_side_focus_keys(const WindowRuntimeCore& runtime);

// What the keys read of an open playground.
PlaygroundKeyState playground_key_state(const PlaygroundState& state);

// Offers the key to the playground; true when it took the key. A replay or
// trigger from an auto-repeated key is dropped. A step through the side
// column asks `requests` to bring the newly focused element into view.
bool offer_playground_key(PlaygroundState& state, WindowRuntimeCore& runtime, const KeyInput& key,
                          bool repeat, WindowRequests& requests);

}  // namespace oskel
