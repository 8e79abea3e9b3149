#pragma once
// Typing dictated text into whatever program has the keyboard focus. The
// characters never become key events of our own: the text goes on the
// clipboard, the focused program is made to paste it with Control_L+v, and
// the user's previous clipboard comes back half a second later
// (`clipboard_paste.h`). The chord goes through the remote-desktop portal on
// Wayland when it offers a keyboard, through XTEST on X11; on Wayland
// without it `wtype` types the text. When no paste can be made the text is
// left on the clipboard for the user.

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kiv::os {

enum class InsertOutcome : std::uint8_t {
  Empty = 0,   // blank text: nothing done, the clipboard untouched
  Copied = 1,  // on the clipboard, no paste delivered
  Pasted = 2,  // pasted; the previous clipboard comes back later
};

// Whether an automatic paste can be tried: the portal's keyboard or a
// `wtype` on PATH on Wayland, a reachable X server otherwise.
bool text_insertion_backend();

// Blocks the caller until the paste was delivered or given up; the only
// errors are the clipboard's ("clipboard: …").
Result<InsertOutcome> spawn_text_insertion(std::string_view text, bool can_paste);

// One paste into the focused program through the route of this session.
bool paste_into_focused_window();

// The routes, each on its own.
bool xtest_paste();
bool wtype_paste();
bool portal_paste();

}  // namespace kiv::os
