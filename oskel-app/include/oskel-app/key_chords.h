#pragma once
// The key chords the window host itself acts on before the runtime's key
// dispatch sees a key.

#include <string_view>

#include "window/keyboard.h"

namespace oskel {

// The character a key with text stands for under the held modifiers: with
// Control, a character key becomes its first character, A to Z lower-cased.
// Empty when there is none.
std::string_view converted_key_text(std::string_view text, const kiv::window::Modifiers& held,
                                    char& scratch);

// Control+V, and only that: Alt or Super with it (or no Control) types
// or means something else, and a plain "v" must reach the focused field.
bool is_paste_chord(const kiv::window::KeyEvent& key, const kiv::window::Modifiers& held);

}  // namespace oskel
