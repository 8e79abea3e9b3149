/*
 * Delivers text to the focused window by placing it on the clipboard and then triggering a paste,
 * or stops at the copy when the caller rules pasting out. A Wayland session tries the portal
 * keyboard first and falls back to wtype; any other session goes through XTEST. The clipboard must
 * hold the text before the paste starts, since wtype is fed from it and the XTEST chord only asks
 * the window to paste.
 */
#include "kiv-os/text_insertion.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "kiv-os/clipboard_paste.h"
#include "kiv-os/display_session.h"
#include "kiv-os/remote_desktop.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::os {
namespace {

bool is_blank(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space).empty();
}

// The first "<entry>/wtype" of PATH that is a regular file, links
// followed; an empty entry means the working folder.
bool wtype_on_path() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  // With "/a::/b" the entries are "/a", "" and "/b". On the last one find returns npos, substr
  // takes the whole remainder, and the loop ends after testing it.
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    const std::string candidate = entry.empty() ? "wtype" : std::string(entry) + "/wtype";
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

bool text_insertion_backend() {
  if (is_wayland_session()) return remote_desktop_keyboard_available() || wtype_on_path();
  return open_x11_display().has_value();
}

bool paste_into_focused_window() {
  if (!is_wayland_session()) return xtest_paste();
  if (remote_desktop_keyboard_available()) return portal_paste();
  return wtype_paste();
}

Result<InsertOutcome> spawn_text_insertion(std::string_view text, bool can_paste) {
  if (is_blank(text)) return InsertOutcome::Empty;
  if (!can_paste) {
    auto set = clipboard_set_text(text);
    if (!set) return std::unexpected(set.error());
    return InsertOutcome::Copied;
  }
  ClipboardSnapshot snapshot = clipboard_save();
  auto set = clipboard_set_text(text);
  if (!set) return std::unexpected(set.error());
  // Taken once our text is set, so it describes that content, and handed on with the snapshot to
  // the restore.
  const std::uint64_t fingerprint = clipboard_text_fingerprint();
  // A failed paste skips the restore, so the text stays on the clipboard for the user to paste by
  // hand.
  if (!paste_into_focused_window()) return InsertOutcome::Copied;
  try {
    schedule_clipboard_restore(std::move(snapshot), fingerprint);
  } catch (const std::system_error&) {
    // Without a thread the old contents stay lost behind the pasted text,
    // which is still a delivered paste.
    return InsertOutcome::Pasted;
  }
  return InsertOutcome::Pasted;
}

}  // namespace kiv::os
