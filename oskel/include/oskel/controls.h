#pragma once
// Small controls that recur in the framework's tooling and the draw window.
// Colours come from the caller's palette by position (entry 3 is the fourth).

#include <span>
#include <string>
#include <string_view>

#include "oskel/element.h"
#include "oskel/key_chord.h"

namespace oskel {

using Palette = std::span<const Color>;

// A 24 × 24 button around a 16-point icon.
Element icon_button(Palette palette, std::string_view key, IconHandle icon, std::string_view label,
                    bool active, size_t accent, EventHandler on_press);
// One key shown as a cap.
Element keycap(Palette palette, std::string_view shown);
// "Space" for a space, the upper-case letter for a to z, else the character.
std::string key_label(char32_t c);
// The shortcut's parts (modifier names, then the key's name) joined by "+":
// "Ctrl+Shift+K".
std::string shortcut_label(KeyChord shortcut);

// The draw window's toolbar pieces.
Element draw_separator(Palette palette);
Element draw_icon_button(std::string key, Palette palette, bool selected, bool enabled);
Element draw_labelled_button(std::string_view key, std::string_view label,
                             std::string_view shortcut, Color label_color, Color keycap_color);

}  // namespace oskel
