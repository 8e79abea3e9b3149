#pragma once
// The quick-note, reminder and preview panels and the file window as
// windows of the program: their specifications (key, size, scenes, view,
// keys, hooks) over the states of kiv-win-panels, and the entry points
// through which the application opens and feeds them from its UI thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-os/active_window.h"
#include "kiv-win-panels/preview_panel.h"
#include "kiv-win-panels/reminder_panel.h"
#include "oskel-app/repeating_timer.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

oskel::WindowSlot note_panel_slot(HostSender host);
oskel::WindowSlot reminder_panel_slot(HostSender host);
// `annotate` is where the preview leaves the image to annotate.
oskel::WindowSlot preview_panel_slot(HostSender host,
                                     std::shared_ptr<panels::AnnotateSlot> annotate);
oskel::WindowSlot file_window_slot(HostSender host);

// Puts the four windows in their places among the other windows' slots;
// gives the slot through which the preview hands an image to annotate.
std::shared_ptr<panels::AnnotateSlot> install_panel_windows(std::vector<oskel::WindowSlot>& others,
                                                            const HostSender& host);

// The quick note: opened over `context` (none when one of our windows was
// active), placed at the top of the display under the pointer; the
// application's answer to the panel's note.
void open_note_panel(const WindowLink& link, std::optional<os::WindowIdentity> context);
void report_note_saved(const WindowLink& link, bool saved);
// The active window, unless it is one of this program's.
std::optional<os::WindowIdentity> foreign_active_window();

void push_reminder(const WindowLink& link, std::string note_id, std::string title);
// UI thread: the notes whose reminder has come are marked shown in their
// files and put on the reminder panel; nothing while a voice take runs.
// True when a reminder was shown (the note list changed).
bool reminder_check(AppState& state);
// Posts `reminder_check` to the main window at once and every 30 s until the
// timer is dropped.
std::unique_ptr<oskel::RepeatingTimer> start_reminder_timer(
    const std::shared_ptr<oskel::WindowAppHandle>& app);
void show_reminder_notice(const WindowLink& link, std::string text, panels::NoticeKind kind);

// Shows the images (an empty list closes the panel).
void preview_open(const WindowLink& link, std::vector<std::filesystem::path> paths,
                  std::size_t index);
// The image the preview's annotate action chose, if any.
std::optional<std::filesystem::path> preview_annotate_path(panels::AnnotateSlot& slot);

// Opens `path` in the file window (bit 0 of `flags` opens the note list),
// saving what was open before.
void open_file_window(const WindowLink& link, std::string path, std::uint8_t flags);
// A shown file window writes its pending edit on the UI thread, then runs
// `then`; false, and nothing asked, when the window is not on screen (it
// saved as it was left).
bool save_file_window(const WindowLink& link, std::function<void()> then);

}  // namespace kiv::app
