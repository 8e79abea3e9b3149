#pragma once
// The element tree document (`--tree`): every element of the window with its
// rectangle, animated paint values, focus state, accessibility texts and
// interaction state, plus window-wide settings, the queued pop-up menu, the
// open file dialog, the title and the help bubble on show. Keys keep the
// order they are written in.

#include <optional>

#include "json/json.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/popup_menu.h"

namespace oskel {

// Halves away from zero, as 64-bit reals; null when not finite.
kiv::json::Json json_decimals(double value, int decimals);
// The same in 32-bit arithmetic, written as the widened 32-bit result.
kiv::json::Json json_decimals_f32(float value, int decimals);

// "items" (with "id", "title", "enabled", "checked", "symbol"), then "selected".
kiv::json::Json popup_menu_json(const PopupMenu& menu);

// The document at `seconds` of virtual time.
kiv::json::Json dump_element_tree(const RuntimeFramesBase& window, double seconds);

// dump_element_tree with the member "placed" when a placement was reported.
kiv::json::Json window_tree_dump(const RuntimeFramesBase& window, double seconds,
                                 const std::optional<kiv::json::Json>& placed);

}  // namespace oskel
