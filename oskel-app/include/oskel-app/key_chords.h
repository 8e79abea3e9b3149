#pragma once
// The key chords the window host itself acts on before the runtime's key
// dispatch sees a key.

#include <string_view>

#include "window/keyboard.h"

namespace oskel {

class WindowClipboard;
class WindowFrames;
struct WindowRuntimeCore;

// The character a key with text stands for under the held modifiers: with
// Control, a character key becomes its first character, A to Z lower-cased.
// Empty when there is none.
std::string_view converted_key_text(std::string_view text, const kiv::window::Modifiers& held,
                                    char& scratch);

// Control+V, and only that: Alt or Super with it (or no Control) types
// or means something else, and a plain "v" must reach the focused field.
bool is_paste_chord(const kiv::window::KeyEvent& key, const kiv::window::Modifiers& held);

// A fresh press of the paste chord asks for the paste itself when the
// window can take it now: a focused element that is still there, somewhere
// for the paste to land (a focused text box or the root's paste handler),
// and no input waiting ahead of the chord. The key then goes no further
// and its text is wiped; true. Any other key is left to the window.
bool take_paste_chord(const WindowClipboard& clipboard, WindowRuntimeCore& runtime,
                      kiv::window::KeyEvent& event, const kiv::window::Modifiers& held);

// One key event of the OS window: the paste chord the host takes itself
// (`clipboard` absent: never), every other key goes to the window's key
// input.
void host_key_input(WindowFrames& frames, const WindowClipboard* clipboard,
                    kiv::window::KeyEvent& event, const kiv::window::Modifiers& held);

}  // namespace oskel
