#pragma once
// The main window's in-app key bindings: 23 actions with default chords, the
// overrides of the "shortcuts" setting, matching a key event, and editing one
// binding from the settings window.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "kiv-keys/chord_text.h"

namespace kiv::keys {

enum class KeyBindingAction : std::uint8_t {
  annotate,
  archive,
  cheatsheet,
  compose,
  copy,
  delete_note,
  dismiss,
  done,
  edit,
  extend_next,
  extend_prev,
  focus_next,
  focus_prev,
  open,
  palette,
  pin,
  search,
  select_all,
  send,
  settings,
  toggle_mark,
  toggle_view,
  undo,
};
inline constexpr std::size_t kKeyBindingActionCount = 23;

struct KeyBindingInfo {
  KeyBindingAction action;
  std::string_view name;                         // key in "shortcuts"
  std::string_view default_chord;                // empty: no chord
  std::array<std::string_view, 2> extra_chords;  // fixed, not editable
  int editable_row;  // position in the settings list, 0 when not editable
};

// In table order, which is also the order of matching.
const std::array<KeyBindingInfo, kKeyBindingActionCount>& key_binding_table();
const KeyBindingInfo& key_binding_info(KeyBindingAction action);
std::optional<KeyBindingAction> key_binding_action_named(std::string_view name);

// Action name → chord text, sorted by name, always holding all 23 names.
using KeyBindings = std::map<std::string, std::string>;

KeyBindings default_key_bindings();
KeyBindings read_key_bindings(const nlohmann::ordered_json* shortcuts);
std::vector<std::string> action_chords(KeyBindingAction action, const KeyBindings& bindings);
std::string binding_chord_symbols(std::string_view chord);
// Whether one of the action's chords matches the event.
bool binding_action_matches(const KeyBindings& bindings, KeyBindingAction action,
                            const BindingKeyEvent& event);
// The first action in table order whose chords match the event.
std::optional<KeyBindingAction> binding_action_for_event(const KeyBindings& bindings,
                                                         const BindingKeyEvent& event);
bool binding_works_in_text_fields(std::string_view chord);

struct RecorderCancel {};
struct RecorderResetToDefault {};
struct RecorderIgnore {};
using RecorderKey =
    std::variant<RecorderCancel, RecorderResetToDefault, RecorderIgnore, std::string>;
RecorderKey binding_recorder_key(const BindingKeyEvent& event);

std::optional<KeyBindingAction> binding_conflict(const KeyBindings& bindings,
                                                 KeyBindingAction action, std::string_view chord);
// The new map, or the editable action that already holds the chord.
std::variant<KeyBindings, KeyBindingAction> set_key_binding(const KeyBindings& bindings,
                                                            KeyBindingAction action,
                                                            std::string_view chord);

}  // namespace kiv::keys
