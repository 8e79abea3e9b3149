#pragma once
// The file window's state and what it does with the disk: one Markdown file
// at a time, a vault note by id or any file by path, saved 0.6 s after the
// last edit and taken over from disk (checked once a second) while nothing
// waits to be saved. Other programs edit these files too: before a save
// the file's modification time and size are compared with what was last
// read, and when someone else changed it meanwhile their version stays,
// ours is written beside it as a conflict copy, and the editor reloads.
// A failed save keeps the text and tries again. Saves run on the window's
// save thread (file_save_job.h).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_stamp.h"
#include "kiv-core/note.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-win-panels/file_target.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/edit_model.h"

namespace kiv::panels {

using FileClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kFileSaveDelay{600};
inline constexpr std::chrono::seconds kFilePollInterval{1};
inline constexpr std::chrono::milliseconds kFileSaveCheck{50};
inline constexpr std::chrono::seconds kCantSaveToastLife{3};
inline constexpr std::chrono::seconds kFileToastLife{2};
inline constexpr float kSidebarDefaultWidth = 300;
inline constexpr float kDividerWidth = 7;
// How long the sidebar's reveal runs, and how long of it the list slides.
inline constexpr std::chrono::milliseconds kSidebarAnimation{420};
inline constexpr float kSidebarSlideSeconds = 0.28f;

struct FileToast {
  std::string text;
  FileClock::time_point until;
};

// What the window needs of the rest of the program.
class FileWindowHost {
 public:
  virtual ~FileWindowHost() = default;
  virtual core::Vault vault() = 0;
  virtual i18n::UiLanguage language() = 0;
  virtual void add_note(core::NewNote note) = 0;
  virtual void reveal(const std::filesystem::path& path) = 0;
  virtual void open_link(const std::string& target) = 0;
  // The "motion" setting is "snappy": the window changes size at once.
  virtual bool snappy_motion() = 0;
  // A save on the window's save thread is done (called on that thread): the
  // window takes its outcome (file_window_take_save) on its own.
  virtual void save_done() {}
};

class FileSaveJob;

struct FileWindowState {
  FileTarget target;
  oskel::EditModel editor;
  std::string saved_text;
  std::vector<core::NoteRecord> notes;
  std::optional<FileToast> toast;
  std::optional<FileClock::time_point> pending_since;
  // The window's save thread (made at the first save) and the text of the
  // save in flight there.
  std::shared_ptr<FileSaveJob> save_job;
  std::optional<std::string> saving;
  // The open file as last read or written: its modification time shows in
  // the window, and with its size it tells another program's change.
  std::optional<files::FileStamp> known_mtime;
  std::optional<FileClock::time_point> sidebar_anim_end;
  float pinned_editor_width = 0;
  float toggle_width = 0;
  // The application behind the window: vault, language, messages.
  std::shared_ptr<FileWindowHost> model;
  bool dragging = false;
  float drag_start_width = 0;
  float sidebar_width = kSidebarDefaultWidth;
  bool source_mode = false;
  bool sidebar_open = false;
  // A press beside the text asks for the keyboard focus in the editor.
  bool focus_requested = false;
  // Read back from the last layout (the view records them): the window's
  // content and the list card.
  mutable std::optional<std::pair<float, float>> root_size;
  mutable std::optional<float> list_width;
};

FileWindowState file_window_initial_state(std::shared_ptr<FileWindowHost> host);

std::optional<std::filesystem::path> file_window_path(const FileWindowState& state);
std::optional<std::string> file_window_read_text(const FileWindowState& state);
// Takes over the disk's text unless an edit waits to be saved.
void file_window_reload(FileWindowState& state);
void file_window_reload_list(FileWindowState& state);

enum class SaveOutcome : std::uint8_t { nothing, saved, conflict, failed };
// Writes the editor's text when an edit waits, and waits for it (and for a
// save still in flight). On `conflict` the other program's version was
// kept, ours went to the copy the toast names and the editor shows the
// disk's text. A failure keeps the edit waiting, to be tried again.
SaveOutcome file_window_save(FileWindowState& state, FileClock::time_point now = FileClock::now());
// Hands a waiting edit to the save thread and returns at once; false when
// none waits or one is still in flight (the edit then waits for it).
bool file_window_save_in_background(FileWindowState& state,
                                    FileClock::time_point now = FileClock::now());
// The outcome of the save in flight when it is back, without waiting.
SaveOutcome file_window_take_save(FileWindowState& state,
                                  FileClock::time_point now = FileClock::now());
// Waits for the save in flight and takes its outcome.
SaveOutcome file_window_finish_save(FileWindowState& state,
                                    FileClock::time_point now = FileClock::now());

// Drops a pending save unwritten (a save in flight is finished first) and
// opens `target` from disk.
void file_window_open_target(FileWindowState& state, FileTarget target);
// The application's request to show a file; bit 0 of `flags` opens the
// note list. Saves the file open so far first.
void file_window_open_file_message(FileWindowState& state, const std::string& path,
                                   std::uint8_t flags);
// A row of the note list.
void file_window_open_note(FileWindowState& state, const std::string& id);

// Leaving the window hands a waiting edit to the save thread; coming back
// refreshes an open note list and takes over outside changes.
void file_window_focus_changed(FileWindowState& state, bool focused);
// Closing only hides the window, so a waiting edit is written now rather
// than whenever the window is shown again.
void file_window_closed(FileWindowState& state);

// An edit: the save moves to 0.6 s from now.
void file_window_text_changed(FileWindowState& state, FileClock::time_point now = FileClock::now());

struct FileTick {
  bool changed = false;
  std::vector<FileClock::duration> wake_after;
};
FileTick file_window_tick(FileWindowState& state, FileClock::time_point now = FileClock::now());

// The toolbar: add the text as a note (after saving), copy, reveal.
void file_window_add_to_kiv(FileWindowState& state, FileClock::time_point now = FileClock::now());
// The text to put on the clipboard; shows "Copied".
std::string file_window_copy(FileWindowState& state, FileClock::time_point now = FileClock::now());
void file_window_reveal(FileWindowState& state);

// The sidebar toggle: the window widens or narrows by the sidebar and its
// divider, asked for in `requests` (animated, with a frame when the reveal
// ends, unless motion is snappy); nothing happens before the window's size
// is known.
void file_window_toggle_sidebar(FileWindowState& state, oskel::WindowRequests& requests,
                                FileClock::time_point now = FileClock::now());
enum class DragPhase : std::uint8_t { start, move, end };
void file_window_divider_drag(FileWindowState& state, DragPhase phase, float translation);

// The live/source switch: true shows the Markdown source.
void file_window_set_source_mode(FileWindowState& state, bool source);

// The editor's title: the note's title, the file's name, or empty.
std::string file_window_title(const FileWindowState& state);

// What the bubble over a link in the editor shows: a local file's name (or
// its whole path when it has no name), a web link's host, or the target
// itself.
struct LinkLabel {
  std::string text;
  bool file = false;
  bool operator==(const LinkLabel&) const = default;
};
LinkLabel link_bubble_label(std::string_view target);
// The bubble's left edge: 12 points left of the caret, kept 8 points inside
// a root `root_width` wide for a bubble of at most 220.
float link_bubble_left(float caret_x, float root_width);

// The conflict copy for `target`: "<stem> (conflict N)<extension>" in the
// same folder, N the first number not taken.
std::filesystem::path conflict_copy_path(const std::filesystem::path& target);

}  // namespace kiv::panels
