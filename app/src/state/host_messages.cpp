/*
 * Receives messages posted to the main window and applies them to its state. A sent message is
 * moved into a callback that the window runs with its state; the handler switches on the kind,
 * reads the payload if it has the expected type and acts, then publishes the settings and nudges
 * the onboarding window, except after quit. A settings change takes the longest path: the new
 * vault is opened and the record saved before vault, keys, tray, zoom and font follow. If that
 * save fails, the old settings come back and nothing further is applied.
 */
#include "kiv-app/host_messages.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "base/log.h"
#include "kiv-app/app_actions.h"
#include "kiv-app/app_started.h"
#include "kiv-app/app_tray.h"
#include "kiv-app/app_updates.h"
#include "kiv-app/capture_commands.h"
#include "kiv-app/draw_window.h"
#include "kiv-app/image_strip.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/quit.h"
#include "kiv-app/settings_window_link.h"
#include "kiv-app/setup_windows_link.h"
#include "kiv-app/started_listing.h"
#include "kiv-app/toasts.h"
#include "kiv-core/attachments.h"
#include "kiv-core/paths.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/vocabulary.h"
#include "kiv-ui/window_list.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"

namespace kiv::app {

namespace {

// equivalent compares what the paths lead to, so a link matches its target. It cannot confirm a
// path that does not exist; then the normalized spelling decides, and "/a/./v" still equals
// "/a/v". It works for files as well, which the annotate action relies on.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

// Settings changes arrive from other windows; the main window's size
// follows a new zoom relative to the old one.
void apply_zoom(double old_zoom, double new_zoom, oskel::WindowRequests& requests) {
  // Written as a negation so that a NaN old zoom returns as well as zero or a negative one, which
  // keeps the division below sound. Differences under 1e-9 count as no change.
  if (!(old_zoom > 0) || std::abs(new_zoom - old_zoom) < 1e-9) return;
  const auto size = last_main_window_size();
  if (!size) return;
  // Going from zoom 1.0 to 1.25 gives a ratio of 1.25, so a window of 800 by 600 asks for 1000 by
  // 750.
  const double ratio = new_zoom / old_zoom;
  oskel::WindowSizeRequest resize;
  resize.kind = oskel::SizeRequestKind::size;
  resize.width = static_cast<float>(std::round(size->first * ratio));
  resize.height = static_cast<float>(std::round(size->second * ratio));
  requests.size = resize;
}

// The preview's annotate action: its picture in the annotate window, saved
// into the note that holds it; a screenshot to annotate when it shows none.
void annotate_from_preview(AppState& state) {
  std::optional<std::filesystem::path> path;
  if (state.services && state.services->preview_annotate)
    path = preview_annotate_path(*state.services->preview_annotate);
  if (!path) return run_launch_command(state, LaunchCommand{LaunchKind::annotate, 0});
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(*path, error);
  // canonical fails for a file that no longer exists, and the action then ends without opening
  // anything.
  if (error) return;
  for (const core::NoteRef& note : state.notes) {
    if (!note) continue;
    for (const std::string& name : note->note.images) {
      // Notes store attachment names, so each name is resolved under the vault root before it is
      // compared with the picture's path. The first note that holds the picture gets the
      // annotation.
      const auto image = core::resolve_attachment_path(state.vault.root, name);
      if (image && same_folder(*image, canonical))
        return open_annotate_image(state, note->note.id, canonical);
    }
  }
  // No listed note holds the picture, so its bytes are passed on without a note.
  std::ifstream in(canonical, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // A file that could not be opened yields no bytes and opens no window. state.services is set
  // here, because path can only have been filled through it.
  if (!in.bad() && !bytes.empty())
    open_annotate_window(state.services->annotate_window, std::move(bytes));
}

}  // namespace

std::string font_family_for(std::string_view font) {
  if (font == "geist") return "Geist, System Font, Inter";
  if (font == "serif") return "ui-serif, Iowan Old Style, Palatino, serif";
  if (font == "news") return "Newsreader, ui-serif, Iowan Old Style, serif";
  if (font == "mono") return "ui-monospace, SF Mono, Menlo, Consolas, monospace";
  // Any other name falls back to the system font, so an unknown setting still gives a usable list.
  return "System Font, Inter";
}

void send_host_message(const HostSender& sender, HostMessage message) {
  // Without an app handle the message is dropped.
  if (!sender.app) return;
  oskel::post_to_window<oskel::RuntimeFrames<AppState>>(
      *sender.app,
      [message = std::move(message)](AppState& state, oskel::WindowRequests& requests) mutable {
        on_host_message(state, std::move(message), requests);
      });
}

// Keeps the list newest first, without repeats and at most ten long. With "b", "a" in the list,
// the text " a " is trimmed to "a", the old "a" is erased and the new one goes in front, giving
// "a", "b". Blank text leaves the list alone.
void remember_dictation(std::vector<std::string>& recent, std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return;
  const auto last = text.find_last_not_of(" \t\r\n");
  std::string trimmed(text.substr(first, last - first + 1));
  std::erase(recent, trimmed);
  recent.insert(recent.begin(), std::move(trimmed));
  if (recent.size() > 10) recent.resize(10);
}

void persist_settings(AppState& state) {
  const auto path = core::settings_path();
  const core::LoadedSettings stored = core::load_settings(path);
  core::Settings copy = state.settings;
  // These two fields come from the file, not from the state, so values stored there since the
  // state was loaded are not overwritten by older ones.
  copy.onboarded_build = stored.settings.onboarded_build;
  copy.screen_asked = stored.settings.screen_asked;
  (void)core::save_settings(copy, path, stored.damaged);
}

void apply_settings_change(AppState& state, core::Settings changed,
                           oskel::WindowRequests& requests) {
  // The full old record is needed to the end: for the rollback when saving fails and for finding
  // out which parts changed.
  const core::Settings old = state.settings;
  state.settings = std::move(changed);
  // Remembers the path that was asked for, because the failure branch below may put the old one
  // back.
  const std::string kept_vault_path = state.settings.vault_path;

  std::optional<core::Vault> opened;
  // KIV_VAULT holds the vault wherever the settings point.
  const auto old_folder = core::vault_dir(old);
  const auto new_folder = core::vault_dir(state.settings);
  if (!same_folder(old_folder, new_folder)) {
    // Opened before anything is saved, so a folder that cannot be used never reaches the settings
    // file. Only the vault path is then reverted; the other changes in the record still go
    // through.
    auto vault = core::open_vault(new_folder);
    if (vault) {
      opened = std::move(*vault);
    } else {
      log_line(kKivLogPrefix,
               "can't use " + new_folder.string() + " as the vault: " + vault.error().message);
      state.settings.vault_path = old.vault_path;
    }
  }
  state.language = i18n::resolve_ui_language(state.settings.locale);

  const auto path = core::settings_path();
  const bool damaged = core::load_settings(path).damaged;
  if (!core::save_settings(state.settings, path, damaged)) {
    // The save failed, so record and language both go back and the other windows are sent the old
    // values again. An already opened new vault is simply discarded.
    state.settings = old;
    state.language = i18n::resolve_ui_language(state.settings.locale);
    publish_settings(state);
    report_settings_change(state, false, old.zoom);
    return;
  }
  report_settings_change(state, true, old.zoom);

  // The record was saved above, so an analytics id filled in by this step needs a save of its own.
  const bool analytics_changed = old.analytics != state.settings.analytics;
  if (analytics_changed && state.settings.analytics &&
      account::ensure_analytics_id(state.settings.analytics_id))
    persist_settings(state);
  if (state.services) {
    auto& services = *state.services;
    if (old.dictionary != state.settings.dictionary && services.speech && services.speech->local &&
        services.speech->local->vocabulary)
      speech::set_local_vocabulary(*services.speech->local->vocabulary, state.settings.dictionary);
    if (analytics_changed)
      account::configure_analytics(services.analytics, state.settings.analytics,
                                   state.settings.analytics_id);
  }

  // The swap waits until the settings that name the new vault are saved; a failed save has
  // returned above with state.vault untouched.
  if (opened) {
    // What was typed goes into the vault it was typed for.
    save_before_leaving(state);
    empty_trash_in_background(state);  // the batch keeps the vault it was queued for
    state.vault = std::move(*opened);
    // The old vault's jobs stop before the new vault's start.
    state.vault_watcher.reset();
    start_app_vault_jobs(state);
    if (state.services && state.services->shared_settings.model)
      state.services->shared_settings.model->lock()->vault = state.vault;
    // These belong to the old vault's notes, so they are cleared before the new vault's list is
    // read.
    state.undo.reset();
    state.selected_id.reset();
    state.dirty_since.reset();
    state.marked_ids.clear();
    state.composer_images.clear();
    reload_notes(state);
  }
  // Differs when the requested vault could not be opened: asked for "/b", back on "/a". Publishing
  // corrects the path the other windows see.
  if (state.settings.vault_path != kept_vault_path) publish_settings(state);
  if (core::capture_slots(old) != core::capture_slots(state.settings) ||
      old.fn_dictate != state.settings.fn_dictate)
    refresh_capture_keys(state);
  refresh_tray(state);

  apply_zoom(old.zoom, state.settings.zoom, requests);
  if (old.always_on_top != state.settings.always_on_top)
    ui::broadcast_window_flag(state.settings.always_on_top);
  if (old.font != state.settings.font)
    requests.font_config = std::pair{font_family_for(state.settings.font), "ui-monospace"};
}

void on_host_message(AppState& state, HostMessage message, oskel::WindowRequests& requests) {
  // get_if gives null when the payload holds another type, so such a message does nothing itself
  // but still reaches the publishing step at the end.
  switch (message.kind) {
    case HostMessageKind::settings_changed:
      if (auto* settings = std::get_if<core::Settings>(&message.payload))
        apply_settings_change(state, std::move(*settings), requests);
      break;
    case HostMessageKind::app_action:
      if (message.code == kShowSettingsAction) open_settings(state);
      if (message.code == kShowMainWindowAction && state.app) state.app->activate();
      if (message.code == kShowOnboardingAction) show_onboarding_window(state);
      if (message.code == kVoiceNoteAction)
        run_launch_command(state, LaunchCommand{LaunchKind::voice_note, 3});
      if (message.code == kQuickNoteAction)
        run_launch_command(state, LaunchCommand{LaunchKind::quick_note, 3});
      if (message.code == kDrawAction && state.services)
        open_draw_window(state.services->draw_window);
      if (message.code == kAnnotateFromPreviewAction) annotate_from_preview(state);
      break;
    case HostMessageKind::open_note:
      if (auto* id = std::get_if<std::string>(&message.payload))
        open_note_link(state, "kiv://open/" + *id);
      break;
    case HostMessageKind::complete_note:
      if (auto* id = std::get_if<std::string>(&message.payload))
        set_note_flag(state, {*id}, NoteFlag::done, true, requests);
      break;
    case HostMessageKind::show_settings:
      if (auto* section = std::get_if<std::string>(&message.payload))
        show_settings_at(state, *section);
      break;
    case HostMessageKind::window_notice:
      if (state.services) {
        auto& services = *state.services;
        if (message.code == 1 && services.settings_window.app) services.settings_window.app->hide();
        if (message.code == 3 && services.onboarding_window.app)
          services.onboarding_window.app->hide();
        // The voice panel ended: a hold-to-talk key still down starts nothing.
        if (message.code == 4 && services.key_hub) services.key_hub->release_holds();
      }
      break;
    case HostMessageKind::add_note:
      if (auto* note = std::get_if<core::NewNote>(&message.payload))
        add_note(state, std::move(*note), requests);
      break;
    case HostMessageKind::toast:
      if (auto* text = std::get_if<std::string>(&message.payload))
        show_toast(state, std::move(*text), requests);
      break;
    case HostMessageKind::dictation:
      if (auto* text = std::get_if<std::string>(&message.payload)) {
        remember_dictation(state.recent_dictations, *text);
        refresh_tray(state);
      }
      break;
    case HostMessageKind::replay_onboarding:
      state.settings.onboard_step.clear();
      // The cleared step is saved before the window is shown. persist_settings keeps the stored
      // onboarded_build, so a replay does not change that record.
      persist_settings(state);
      show_onboarding_window(state);
      break;
    case HostMessageKind::onboarding_ended:
      // Code 0 counts as completed and 1 as skipped; a higher code is not tracked.
      if (state.services && message.code <= 1)
        account::track_event(state.services->analytics,
                             {message.code == 0 ? account::UsageEventKind::onboarding_completed
                                                : account::UsageEventKind::onboarding_skipped,
                              ""});
      break;
    case HostMessageKind::quit:
      quit_app(state, requests);
      // Returns instead of breaking, so nothing is published or nudged once quitting has begun.
      return;
    default:
      // Notes added, opened or completed from other windows are handled
      // by the note actions once they exist.
      break;
  }
  // Reached after every kind but quit, so cases that change settings, language or tray state need
  // not publish for themselves.
  publish_settings(state);
  nudge_onboarding_window(state);
}

}  // namespace kiv::app
