#pragma once
// "--keys": the keys, chords and text a script pressed lately, shown as
// captions in a corner over every frame, so a snapshot or recording shows
// what was typed. The captions go through the runtime's caption log (typing
// grows one caption, a repeated key counts); the overlay runtime shows its
// echo items (overlay_runtime.h).

#include <array>
#include <optional>
#include <string>

#include "oskel-app/desktop_window.h"
#include "oskel-app/tooling_options.h"
#include "oskel-runtime/input_echo.h"
#include "oskel-tooling/script_events.h"
#include "oskel/key_chord.h"
#include "oskel/key_input.h"

namespace oskel {

struct WindowRuntimeCore;

// "⌃" for cmd or ctrl (one for both), "⌥" alt, "⇧" shift, "⌘" logo.
std::string keycap_modifier_symbols(const ScriptModifiers& held);

// A logical key's symbol: "↩", "⌫", "F5", the character or text ("␣" for
// a lone space)…; empty for a modifier key.
std::string keycap_key_symbol(const KeyValue& key);

// The caption a physical chord shows: its modifier symbols and the key's
// name from the shortcut key table ("⌃⇧K", "⌃Space").
std::string keycap_chord_caption(KeyChord chord);

// What the overlay records for one replayed event, if anything: key presses
// and chords as key captions, typed characters as text (bullets in a
// secure field). Releases, modifier-only records and the rest give none.
struct KeycapEntry {
  std::string text;
  bool is_text = false;  // typed text rather than a key name
};
std::optional<KeycapEntry> keycap_entry(const ScriptEvent& event, bool secure_focus);

// Whether the window's focused element holds secure text (what is typed
// there is captioned as bullets).
bool focus_is_secure(const WindowRuntimeCore& runtime);

// The tone of the window's own background: its root's (in the playground
// the stage's) current fill, dark when its Rec. 709 luma is below 0.25;
// none for a see-through window or fill (alpha 0.5 or less).
Tone window_background_tone(const WindowRuntimeCore& window);

// Dark caps over a dark background; without a tone of its own the run's
// appearance decides.
bool keycaps_dark(Tone background, bool dark_appearance);

}  // namespace oskel
