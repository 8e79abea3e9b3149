#pragma once
// Carrying out a tray choice on the UI thread: what each action kind does,
// with the application's own actions handed in. Start at login is handled
// here (the entry is written or removed, then the tray is refreshed so its
// check mark shows what is on disk).

#include <functional>
#include <string>
#include <string_view>

#include "kiv-shell/autostart.h"
#include "kiv-shell/tray.h"

namespace kiv::shell {

struct TrayCommandHandlers {
  std::function<void()> show_main{};
  std::function<void(const std::string& id)> open_note{};  // shows the main window first
  std::function<void(const std::string& id)> copy_note{};
  std::function<void(const std::string& id)> mark_done{};
  std::function<void(const std::string& id)> archive_note{};
  std::function<void()> new_note{};
  // Launch commands with the toggle phase: 1 quick note, 4 voice note, 5 dictate.
  std::function<void(int kind)> launch_toggle{};
  std::function<void()> toggle_draw{};
  std::function<void()> annotate{};
  std::function<void(const std::string& text)> copy_dictation{};  // clipboard and "toast.copied"
  std::function<void()> open_vault{};
  std::function<void()> open_settings{};
  std::function<void()> refresh_tray{};
  std::function<void()> quit{};
  // Start at login; set_autostart unless a test hands in its own.
  std::function<AutostartState(bool enable)> set_autostart{};
};

// Reads `text` against the current menu (read_tray_choice) and runs the
// choice; stale, malformed or out-of-range ids do nothing.
void run_tray_command(const AppTray& tray, std::string_view text,
                      const TrayCommandHandlers& handlers);

}  // namespace kiv::shell
