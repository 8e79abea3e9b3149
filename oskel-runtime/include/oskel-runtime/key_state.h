#pragma once
// What a window remembers between keys: the window's own key handler, the
// typeahead buffer of focus groups, and the bookkeeping that hands every key
// release to the element that had focus when the key went down.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "oskel-runtime/modifier_tracking.h"
#include "oskel/handlers.h"
#include "oskel/key_input.h"
#include "oskel/rc.h"

namespace oskel {

struct ElementCallbacks;
struct KeyEditEvent;
struct WindowRequests;

// A window's own receiver of input-method events when no text field takes
// them (a window that reads composed text without one); true takes it.
using InputMethodHook =
    std::function<bool(const StateAccess&, const KeyEditEvent&, WindowRequests&)>;

// The key last pressed (its physical code, or its value where the code is
// unknown) and what had focus at that press.
struct PendingKeyPair {
  std::string key;
  std::optional<std::string> focused;
};

// A key the window takes whichever element has focus, once the focused
// element and its ancestors declined it. Which keys press it is the
// binding's own rule (a fixed key with exact modifiers, or chords a user
// can change); its callback may still decline a key it is pressed by.
struct KeyBinding {
  std::function<bool(const KeyInput&)> pressed_by;
  KeyHandler callback;  // true: taken
};

// The binding that took the last press, and what had focus then: the
// press's auto-repeats go back to it while focus stays put.
struct BindingPress {
  KeyValue key;
  std::optional<std::string> focused;
  size_t binding = 0;
};

struct KeyState {
  // A text field's text changed through keys, the input method or a paste;
  // the frame takes it for the host, which moves the input method's area.
  bool text_input_changed = false;
  // The modifier state: shift, cmd, alt, ctrl, logo.
  std::array<uint8_t, 5> modifiers{};
  // Offered keys with nothing focused first, else after the focused
  // element, its text field and the navigation keys declined them.
  KeyHandler window_key_handler;
  // Off for a window whose view shows without acting on keys: neither the
  // focused element's key handlers nor the window's hear them, while focus
  // moves and text editing still work.
  bool key_handlers_on = true;
  // Tried in order; the first whose callback takes a key ends its dispatch.
  std::vector<KeyBinding> key_bindings;
  std::optional<BindingPress> binding_press;
  // The callbacks of focusable elements with a key handler, by path, as the
  // last commit left them; a focused element whose node went (a row that
  // left its list's window) keeps hearing its keys through them.
  std::unordered_map<std::string, Rc<ElementCallbacks>> keyed_targets;
  // Modifier keys pressed or released alone reach the handlers above (and a
  // focused text box's key handler) once tracking is enabled.
  ModifierTracking modifier_keys;

  std::string typeahead;  // lower-cased
  double typeahead_at = -1e300;

  // Keyboard focus on a link of the focused text: Tab steps through its
  // links, Enter and Space activate the current one. Any focus change ends it.
  bool link_focus = false;
  uint32_t current_link = 0;

  // The input method: the window's hook and whether it shows a composition;
  // where the focused text field takes text (window points: x, y, width,
  // height); and whether the host re-sends the input method's state (set
  // when focus moves).
  InputMethodHook input_method_hook;
  bool hook_composition = false;
  std::optional<std::array<float, 4>> text_input_area;
  bool input_method_resend = false;
  // Set while the element losing focus hears its keys go up, so a focus
  // change its handler asks for does not tell it twice.
  bool releasing_keys = false;

  // Release delivery: the focused key at the last counted press, presses not
  // yet released, and releases still to swallow after a composition took
  // their presses.
  std::optional<std::string> key_down_target;
  uint32_t held_keys = 0;
  uint32_t swallow_count = 0;
  bool swallow_next = false;
  // Set by each commit: some node of the tree has a key-release handler. An
  // idle window drops releases at once without it.
  bool key_release_handlers_present = false;
  // An auto-repeat of this key is dropped once focus moved since its press;
  // a release, the window losing focus and the cleared signal forget it.
  std::optional<PendingKeyPair> pending_key_pair;
};

}  // namespace oskel
