#include "kiv-keys/key_bindings.h"

#include <algorithm>

#include "base/utf8.h"
#include "unicode_text.h"

namespace kiv::keys {
namespace {

using Json = nlohmann::ordered_json;
using A = KeyBindingAction;

constexpr std::size_t kMaxChordUnits = 48;

constexpr std::array<KeyBindingInfo, kKeyBindingActionCount> kTable = {{
    {A::annotate, "annotate", "", {}, 0},
    {A::archive, "archive", "E", {}, 7},
    {A::cheatsheet, "cheatsheet", "Shift+Slash", {"Mod+Slash", ""}, 12},
    {A::compose, "compose", "Mod+N", {}, 10},
    {A::copy, "copy", "", {}, 0},
    {A::delete_note, "delete", "Mod+Backspace", {}, 8},
    {A::dismiss, "dismiss", "Escape", {}, 6},
    {A::done, "done", "", {}, 0},
    {A::edit, "edit", "", {}, 0},
    {A::extend_next, "extendNext", "Shift+ArrowDown", {"Shift+J", ""}, 3},
    {A::extend_prev, "extendPrev", "Shift+ArrowUp", {"Shift+K", ""}, 4},
    {A::focus_next, "focusNext", "ArrowDown", {"J", ""}, 1},
    {A::focus_prev, "focusPrev", "ArrowUp", {"K", ""}, 2},
    {A::open, "open", "Enter", {}, 5},
    {A::palette, "palette", "Mod+K", {}, 0},
    {A::pin, "pin", "", {}, 0},
    {A::search, "search", "Mod+F", {}, 0},
    {A::select_all, "selectAll", "Mod+A", {}, 0},
    {A::send, "send", "Mod+Shift+S", {}, 13},
    {A::settings, "settings", "Mod+Comma", {}, 0},
    {A::toggle_mark, "toggleMark", "", {}, 0},
    {A::toggle_view, "toggleView", "Mod+E", {}, 9},
    {A::undo, "undo", "Mod+Z", {}, 11},
}};

// Values older versions stored as defaults, rewritten so users get today's keys.
std::string rewrite_stored_value(std::string_view name, std::string value) {
  if (name == "archive" && value == "Mod+E") return "E";
  if (name == "copy" && value == "Enter") return "";
  constexpr std::pair<std::string_view, std::string_view> kRetired[] = {
      {"annotate", "A"}, {"copy", "C"}, {"done", "Space"},
      {"edit", "I"},     {"pin", "P"},  {"toggleMark", "X"},
  };
  for (const auto& [retired_name, retired_value] : kRetired)
    if (name == retired_name && value == retired_value) return "";
  return value;
}

std::vector<const KeyBindingInfo*> editable_rows() {
  std::vector<const KeyBindingInfo*> rows;
  for (const KeyBindingInfo& info : kTable)
    if (info.editable_row > 0) rows.push_back(&info);
  std::sort(rows.begin(), rows.end(),
            [](auto* a, auto* b) { return a->editable_row < b->editable_row; });
  return rows;
}

}  // namespace

const std::array<KeyBindingInfo, kKeyBindingActionCount>& key_binding_table() {
  return kTable;
}

const KeyBindingInfo& key_binding_info(KeyBindingAction action) {
  return kTable[static_cast<std::size_t>(action)];
}

std::optional<KeyBindingAction> key_binding_action_named(std::string_view name) {
  for (const KeyBindingInfo& info : kTable)
    if (info.name == name) return info.action;
  return std::nullopt;
}

KeyBindings default_key_bindings() {
  KeyBindings bindings;
  for (const KeyBindingInfo& info : kTable)
    bindings.emplace(std::string(info.name), std::string(info.default_chord));
  return bindings;
}

KeyBindings read_key_bindings(const Json* shortcuts) {
  KeyBindings bindings = default_key_bindings();
  if (!shortcuts || !shortcuts->is_object()) return bindings;
  for (const KeyBindingInfo& info : kTable) {
    auto found = shortcuts->find(std::string(info.name));
    if (found == shortcuts->end() || !found->is_string()) continue;
    std::string value = found->get<std::string>();
    if (kiv::utf16_length(value) >= kMaxChordUnits) continue;
    bindings[std::string(info.name)] = rewrite_stored_value(info.name, std::move(value));
  }
  return bindings;
}

std::vector<std::string> action_chords(KeyBindingAction action, const KeyBindings& bindings) {
  const KeyBindingInfo& info = key_binding_info(action);
  std::vector<std::string> chords;
  auto found = bindings.find(std::string(info.name));
  if (found != bindings.end() && !found->second.empty()) chords.push_back(found->second);
  for (std::string_view extra : info.extra_chords)
    if (!extra.empty()) chords.emplace_back(extra);
  return chords;
}

std::string binding_chord_symbols(std::string_view chord) {
  std::string out;
  bool first = true;
  for (std::string_view part : detail::split_plus(chord)) {
    if (!first) out += '+';
    first = false;
    out += part == "Comma" ? std::string_view(",") : part == "Slash" ? std::string_view("/") : part;
  }
  return out;
}

bool binding_action_matches(const KeyBindings& bindings, KeyBindingAction action,
                            const BindingKeyEvent& event) {
  return std::ranges::any_of(action_chords(action, bindings), [&](const std::string& chord) {
    return binding_chord_matches(binding_chord_symbols(chord), event);
  });
}

std::optional<KeyBindingAction> binding_action_for_event(const KeyBindings& bindings,
                                                         const BindingKeyEvent& event) {
  for (const KeyBindingInfo& info : kTable)
    if (binding_action_matches(bindings, info.action, event)) return info.action;
  return std::nullopt;
}

bool binding_works_in_text_fields(std::string_view chord) {
  std::vector<std::string_view> parts = detail::split_plus(chord);
  std::string_view key = parts.back();
  if (key == "Escape") return true;
  bool command_like = std::any_of(parts.begin(), parts.end() - 1, [](std::string_view part) {
    return part == "Mod" || part == "Meta" || part == "Command";
  });
  if (!command_like) return false;
  return key != "Backspace" && key != "A" && key != "C" && key != "V" && key != "X" && key != "Z";
}

RecorderKey binding_recorder_key(const BindingKeyEvent& event) {
  if (event.key == "Escape") return RecorderCancel{};
  bool any_modifier = event.shift || event.mod || event.alt || event.control;
  if ((event.key == "Backspace" || event.key == "Delete") && !any_modifier)
    return RecorderResetToDefault{};
  if (auto chord = binding_chord_from_event(event)) return *chord;
  return RecorderIgnore{};
}

std::optional<KeyBindingAction> binding_conflict(const KeyBindings& bindings,
                                                 KeyBindingAction action, std::string_view chord) {
  std::string wanted = normalize_binding_chord(chord);
  for (const KeyBindingInfo* row : editable_rows()) {
    if (row->action == action) continue;
    auto found = bindings.find(std::string(row->name));
    std::string held = found == bindings.end() ? "" : found->second;
    if (normalize_binding_chord(held) == wanted) return row->action;
  }
  return std::nullopt;
}

std::variant<KeyBindings, KeyBindingAction> set_key_binding(const KeyBindings& bindings,
                                                            KeyBindingAction action,
                                                            std::string_view chord) {
  if (auto conflict = binding_conflict(bindings, action, chord)) return *conflict;
  KeyBindings out = bindings;
  out[std::string(key_binding_info(action).name)] = normalize_binding_chord(chord);
  return out;
}

}  // namespace kiv::keys
