#pragma once
// The state of the main note window and of every application action, and
// the application's services. It lives on the UI thread only; other threads
// reach it by posting one-shot closures through `app`.
//
// Members whose types belong to parts of the application built later are
// held through pointers to declared types (`Undo`, `PaletteState`, ...);
// the code that builds those parts defines the types and fills the members.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app-jobs/vault_jobs.h"
#include "image_header/image_header_size.h"
#include "kiv-account/analytics.h"
#include "kiv-app/grants_worker.h"
#include "kiv-app/launch_command.h"
#include "kiv-app/note_text_links.h"
#include "kiv-app/single_instance.h"
#include "kiv-app/started_listing.h"
#include "kiv-core/note_save.h"
#include "kiv-core/settings.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-os/capture_jobs.h"
#include "kiv-os/key_hub.h"
#include "kiv-shell/tray.h"
#include "kiv-speech/local/speech_service.h"
#include "kiv-ui/app_model.h"
#include "kiv-ui/edit_text_cache.h"
#include "oskel-app/repeating_timer.h"
#include "oskel-app/window_handle.h"
#include "oskel-app/window_spec.h"
#include "oskel/edit_model.h"

namespace kiv::panels {
struct AnnotateSlot;
}  // namespace kiv::panels
namespace kiv::shell {
class AgentTargetCache;
}

namespace kiv::core {
class NoteSaveJob;
struct NoteWriteDone;
enum class NoteWriteKind : std::uint8_t;
}  // namespace kiv::core

namespace kiv::app {

// How the note editor shows the note: as it reads, or as its Markdown source.
enum class EditorMode : std::uint8_t { live = 0, source = 1 };
// Where the global key sources stand; the tray reads the same numbers.
enum class KeySourceStatus : std::uint8_t { starting = 0, live = 1, denied = 2, failed = 3 };

using Instant = std::chrono::steady_clock::time_point;

// Defined by the parts that own them.
struct Undo;
struct PaletteState;
struct Playback;
struct TranscriptionJob;
struct SummaryJob;
struct ImagePool;
struct UpdateServices;
struct ThumbnailCaches;
struct VoicePanelLink;
class NoteListMemo;

// An empty memo of the note list (note_list_memo.h).
std::shared_ptr<NoteListMemo> make_note_list_memo();

// The main window's one transient message.
struct Toast {
  std::string text;
  Instant until;
};

// The image tile being dragged in the open note's image strip: its
// position in the strip and how far it has been moved, in points.
struct ImageDrag {
  std::size_t position = 0;
  float offset = 0;
};

// An application whose shortcut conflicts with the hold key.
struct ConflictApp {
  std::string app_id;
  std::string display_name;
  bool operator==(const ConflictApp&) const = default;
};

// How the application reaches one of its other windows: closures and
// show/hide requests through `app`, size and always-on-top through `window`.
struct WindowLink {
  std::shared_ptr<oskel::WindowAppHandle> app;
  std::shared_ptr<oskel::WindowHandle> window;
};

// Which window the application shows first.
enum class StartWindow : std::uint8_t { main = 1, onboarding = 3 };

// A message another window sends to the main application (handled on the
// UI thread by `on_host_message`).
struct HostMessage;

// The sender every other window holds: posts a message to the main
// application, in order, between frames.
struct HostSender {
  ui::SharedAppModel model;
  std::shared_ptr<oskel::WindowAppHandle> app;
};

// The capture-key state, once the key hub has made it, for windows set up
// before that (the settings window asks it what the portal gives).
struct CaptureStateLink {
  std::mutex mutex;
  std::weak_ptr<os::CaptureKeyState> state;
};

// The updater as the settings window's host reaches it: empty until the
// updates start, and in runs without them.
struct UpdaterLink {
  std::mutex mutex;
  std::weak_ptr<UpdateServices> updates;
};

struct AppServices {
  // Dropping it stops the launch socket and releases the lock.
  std::unique_ptr<InstanceGuard> guard;
  // The tray icon, its menu's actions and generation; refresh_tray keeps it.
  shell::AppTray tray;
  account::AnalyticsClient analytics{"", ""};
  std::optional<speech::SpeechService> speech;
  // The launch arguments that were note links at start, in order.
  std::vector<std::string> pending_links;
  HostSender shared_settings;
  WindowLink draw_window, annotate_window, region_window, onboarding_window, permission_window,
      voice_window, note_panel, preview_panel, reminder_panel, settings_window, file_window,
      update_window;
  // The voice panel's handle and the flags it keeps current.
  std::shared_ptr<VoicePanelLink> voice_panel;
  // Where the preview panel leaves the image its annotate action chose.
  std::shared_ptr<panels::AnnotateSlot> preview_annotate;
  std::shared_ptr<UpdateServices> updates;
  std::shared_ptr<UpdaterLink> updater_link = std::make_shared<UpdaterLink>();
  std::shared_ptr<os::KeyHub> key_hub;
  std::shared_ptr<CaptureStateLink> capture_state = std::make_shared<CaptureStateLink>();
  // The main window's global shortcut service; on Wayland the capture
  // chords are bound through it.
  std::shared_ptr<oskel::ShortcutService> shortcuts;
  // The installed coding-agent apps, refreshed off the UI thread.
  std::shared_ptr<shell::AgentTargetCache> agent_targets;
  // Posts the due-reminder check; stops with the services.
  std::unique_ptr<oskel::RepeatingTimer> reminder_timer;
  // Gathers the banners; started by the first refresh, stopped with the
  // services.
  std::unique_ptr<GrantsWorker> grants_worker;
  // The capture command's selection read and the annotate command's
  // screenshot; last, so that a running one is waited for first.
  std::unique_ptr<os::CaptureJob> selection_capture = std::make_unique<os::CaptureJob>();
  std::unique_ptr<os::CaptureJob> screenshot = std::make_unique<os::CaptureJob>();
  bool started = false;
  StartWindow start_window = StartWindow::main;
};

struct AppState {
  // Text fields.
  oskel::EditModel search_field;
  oskel::EditModel note_editor;
  // The editor view's styling and word count of `note_editor`, brought up
  // to date by the view as the text changes.
  mutable ui::EditTextCache note_editor_derived;
  // The links in the open note's saved text, for its pictures.
  mutable NoteTextLinks note_text_links;
  // The pixel sizes read from image files' headers, so that the image strip
  // reads each file once.
  mutable std::map<std::filesystem::path, std::optional<image_header::PixelSize>>
      image_header_sizes;
  oskel::EditModel title_editor;
  oskel::EditModel composer;
  oskel::EditModel section_field;

  // Transient view state.
  std::uint64_t pending_focus = 0;
  std::optional<ImageDrag> image_drag;
  std::optional<oskel::EditModel> rename_editor;
  std::shared_ptr<PaletteState> command_palette;
  // What the palette's query field edits between the key that closed the
  // palette and the build that drops the field: the framework may still ask
  // for the field's model then, and asking must not open the palette again.
  oskel::EditModel closed_palette_query;
  bool cheat_open = false;
  bool show_archive = false;
  EditorMode editor_mode = EditorMode::live;
  // The section picker's find field, present exactly while the picker is
  // open, and its highlighted row; the detail pane's tag field; the pointer
  // over the note's origin label or its card.
  std::optional<oskel::EditModel> section_find;
  // What the picker's find field edits between the key that closed the
  // picker and the build that drops the field (as for the palette's query).
  oskel::EditModel closed_section_find;
  std::optional<std::size_t> picker_highlight;
  oskel::EditModel tag_field;
  bool origin_hovered = false;
  bool origin_card_hovered = false;
  bool transcript_open = false;
  std::optional<std::string> renaming_section;
  std::optional<std::string> mark_anchor;
  std::optional<std::string> drop_target;
  std::optional<float> width_override;
  std::optional<Instant> width_override_until;
  // The detail pane's widening: the width to return to, when the widening
  // or the shrinking completes, the note shown while shrinking, and the
  // divider's drag.
  std::optional<float> collapsed_width;
  std::optional<Instant> expand_at;
  std::optional<Instant> collapse_at;
  std::optional<std::string> last_detail_id;
  bool divider_drag_active = false;
  float divider_drag_start = 0;
  std::optional<Instant> redraw_at;
  // The last periodic look at the permission banners; the tick looks again
  // 30 s later.
  Instant grants_checked_at = std::chrono::steady_clock::now();
  // The key of an element that asks for keyboard focus once it is built.
  std::optional<std::string> focus_request;
  std::uint8_t focus_request_misses = 0;

  // Notes and selection.
  std::vector<core::NoteRef> notes;
  // The first listing while a worker still reads it (see started_listing.h).
  std::optional<StartedListing> started_listing;
  std::optional<std::string> selected_id;
  std::vector<std::string> marked_ids;
  std::string saved_body;
  std::optional<Instant> dirty_since;
  // The open note as the listing last held it. While the note is away from
  // the listing (deleted and made again by a sync tool, front matter being
  // rewritten) this copy stays listed so the editor keeps its text; the
  // moment it went away.
  core::NoteRef open_record;
  std::optional<Instant> open_note_missing_since;
  // The open note's file as Kiv last read or wrote it: saves go only over
  // these bytes, and merge with whatever else is there.
  std::optional<core::NoteBase> editor_base;
  // When to read the open note again: another program was still writing it
  // when an outside change was to be shown.
  std::optional<Instant> editor_reload_at;
  // Failed saves in a row: each retry waits longer.
  std::uint32_t save_failures = 0;
  // The open note's saves run on this job's thread (made at the first);
  // while one is in flight, the note as listed before it (for the undo
  // step, and to swap in what was written).
  std::shared_ptr<core::NoteSaveJob> note_save_job;
  std::optional<core::NoteRecord> note_save_before;
  core::NoteRef note_save_listed;  // the listed record it began from
  // Notes handed to the save thread and not yet known written, by batch:
  // the list shows them as written until the outcome comes back.
  struct PendingNoteWrite {
    std::uint64_t ticket = 0;
    core::NoteWriteKind kind{};  // a save
    std::vector<core::NoteRef> records;
    // The listed notes they replaced, put back when the batch fails.
    std::vector<core::NoteRef> before;
    // Runs once the outcome is taken, written or not (a quick note's panel
    // waits for it; a shown reminder follows its mark).
    std::function<void(AppState&, const core::NoteWriteDone&)> then;
    // A failure is told by a toast, unless the producer tells it itself.
    bool toast_on_failure = true;
  };
  std::vector<PendingNoteWrite> pending_note_writes;
  std::vector<std::string> folded_sections;
  // The note list's listing and rows kept between commits, each keyed by
  // what it was made from: the view reads through it, so a commit costs
  // what the list shows, not what the vault holds.
  std::shared_ptr<NoteListMemo> list_memo = make_note_list_memo();
  std::vector<std::string> composer_images;
  // This run's private folder for pasted image data, once made.
  std::optional<std::filesystem::path> paste_folder;

  // Feedback.
  std::optional<Toast> toast;
  std::shared_ptr<Undo> undo;

  // Jobs and players in flight.
  std::shared_ptr<Playback> playback;
  std::shared_ptr<TranscriptionJob> transcription_job;
  std::shared_ptr<SummaryJob> summary_job;

  // Pictures.
  std::shared_ptr<ImagePool> image_pool;
  std::shared_ptr<ThumbnailCaches> thumbnails;

  // Other lists and banners.
  std::vector<ConflictApp> conflict_apps;
  std::optional<std::string> permission_banner;
  std::vector<std::string> recent_dictations;  // newest first, at most 10

  // Shared context.
  core::Vault vault;
  core::Settings settings;
  std::shared_ptr<oskel::WindowAppHandle> app;
  // The main window itself, for size requests from any thread.
  std::shared_ptr<oskel::WindowHandle> main_window;
  // A headless tooling run: nothing is written to the configuration folder.
  bool tooling = false;
  i18n::UiLanguage language = i18n::kEnglish;
  std::shared_ptr<VaultJobsHandle> vault_watcher;
  // The key sources' status as the tray and the status row show it.
  KeySourceStatus tray_state = KeySourceStatus::starting;
  bool key_flag = false;

  std::optional<AppServices> services;
};

// What start-up prepares for the main window's state.
struct AppStateEnvironment {
  std::optional<AppServices> services;
  core::Vault vault;
  core::Settings settings;
  std::shared_ptr<oskel::WindowAppHandle> app;
  bool tooling = false;
  i18n::UiLanguage language = i18n::kEnglish;
  // The vault's listing started before the state exists; without one the
  // state lists the vault itself.
  std::optional<StartedListing> listing;
};

// Builds the state: reads "folded-sections" from the configuration folder
// (not in a tooling run) and lists the vault's notes, or keeps the listing
// started for it to take at its first use.
AppState make_app_state(AppStateEnvironment environment);

// A state of its own for a playground scene of the main window: the same
// vault, settings and handles, and the services lent by `own` until
// `return_scene_services` gives them back.
AppState make_scene_state(AppState& own);
void return_scene_services(AppState& scene, AppState& own);

// The lines of a "folded-sections" text, without their line endings (LF or
// CR LF); a final line ending adds no empty entry.
std::vector<std::string> folded_section_lines(std::string_view text);

// Replaces the note list with the vault's listing; a failure leaves the
// list as it was.
void reload_notes(AppState& state);

// The listed note with this id; null when none is listed.
const core::NoteRecord* listed_note(const AppState& state, std::string_view id);
// The listed note open in the detail pane; null when none is open or listed.
const core::NoteRecord* selected_note(const AppState& state);

}  // namespace kiv::app
