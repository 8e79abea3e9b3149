#include "oskel-app/key_chords.h"

#include "base/secret_string.h"
#include "oskel-app/window_clipboard.h"
#include "oskel-app/window_frames.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/key_entry.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

std::string_view converted_key_text(std::string_view text, const kiv::window::Modifiers& held,
                                    char& scratch) {
  if (text.empty() || !held.control) return text;
  scratch = text.front();
  if (scratch >= 'A' && scratch <= 'Z') scratch = static_cast<char>(scratch - 'A' + 'a');
  return std::string_view(&scratch, 1);
}

bool is_paste_chord(const kiv::window::KeyEvent& key, const kiv::window::Modifiers& held) {
  if (!key.pressed || !held.control || held.alt || held.super) return false;
  const std::string_view text =
      key.text ? std::string_view(*key.text) : std::string_view(key.logical_key.text);
  char scratch = 0;
  return converted_key_text(text, held, scratch) == "v";
}

// Each condition keeps the chord for the window where asking here would
// lose something: without focus the root's paste handler hears the chord
// through the window's own paste step; with nowhere to land, the paste
// would vanish, while key handlers (a shortcut being recorded, a shortcut
// of the user's) can take the chord; behind waiting input the paste would
// be aimed at the focus that input is about to move, and dropped when it
// lands.
bool take_paste_chord(const WindowClipboard& clipboard, WindowRuntimeCore& runtime,
                      kiv::window::KeyEvent& event, const kiv::window::Modifiers& held) {
  if (event.synthetic || event.repeat || !is_paste_chord(event, held)) return false;
  if (!has_focus_target(runtime) || !has_paste_target(runtime) || !keys_dispatch_at_once(runtime))
    return false;
  if (event.text) kiv::wipe_string(*event.text);
  event.text.reset();
  request_paste_for_focus(clipboard, runtime, runtime.focus.focused_path);
  return true;
}

void host_key_input(WindowFrames& frames, const WindowClipboard* clipboard,
                    kiv::window::KeyEvent& event, const kiv::window::Modifiers& held) {
  WindowRuntimeCore* runtime = frames.runtime_core();
  if (clipboard && runtime && take_paste_chord(*clipboard, *runtime, event, held)) return;
  frames.key_event(event, held);
}

}  // namespace oskel
