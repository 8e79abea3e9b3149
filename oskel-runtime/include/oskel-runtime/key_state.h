#pragma once
// What a window remembers between keys: the window's own key handler, the
// typeahead buffer of focus groups, and the bookkeeping that hands every key
// release to the element that had focus when the key went down.

#include <cstdint>
#include <optional>
#include <string>

#include "oskel-runtime/modifier_tracking.h"
#include "oskel/handlers.h"

namespace oskel {

struct KeyState {
  // Offered keys with nothing focused first, else after the focused
  // element, its text field and the navigation keys declined them.
  KeyHandler window_key_handler;
  // Modifier keys pressed or released alone reach the handlers above (and a
  // focused text box's key handler) once tracking is enabled.
  ModifierTracking modifier_keys;

  std::string typeahead;  // lower-cased
  double typeahead_at = -1e300;

  // Release delivery: the focused key at the last counted press, presses not
  // yet released, and releases still to swallow after a composition took
  // their presses.
  std::optional<std::string> key_down_target;
  uint32_t held_keys = 0;
  uint32_t swallow_count = 0;
  bool swallow_next = false;
};

}  // namespace oskel
