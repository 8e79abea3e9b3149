#include <chrono>
#include <string>

#include "kiv-app/app_actions.h"
#include "kiv-app/app_tray.h"
#include "kiv-app/capture_commands.h"
#include "kiv-app/draw_window.h"
#include "kiv-app/grants.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/main_post.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/region_window.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-core/format.h"
#include "kiv-core/paths.h"
#include "kiv-core/settings.h"
#include "kiv-i18n/translate.h"
#include "kiv-os/capture_jobs.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/edit_model.h"

namespace kiv::app {

namespace {

constexpr auto kToastLife = std::chrono::milliseconds(2200);

void show_toast(AppState& state, std::string text, oskel::WindowRequests& requests) {
  state.toast = Toast{std::move(text), std::chrono::steady_clock::now() + kToastLife};
  request_frame_after(requests, kToastLife, MainWake::toast);
}

// The voice panel's flags, read once each; all clear without a panel.
struct VoiceFlags {
  bool active = false;
  bool settled = false;
  std::uint8_t mode_plus_one = 0;
};

VoiceFlags voice_flags(const AppServices& services) {
  if (!services.voice_panel || !services.voice_panel->flags) return {};
  const panels::VoiceSharedFlags& flags = *services.voice_panel->flags;
  return {flags.active.load() != 0, flags.settled.load() != 0, flags.mode_plus_one.load()};
}

// The notch's notices are on, and no take fills the voice panel they would
// cover.
bool notices_shown(const AppState& state) {
  return state.settings.notify && state.services && !voice_flags(*state.services).active;
}

// Whether the take a hold chord's press started for `mode` still waits
// for what the hold becomes.
bool provisional_take_of(const AppState& state, std::uint8_t mode) {
  return state.services && state.services->voice_panel &&
         state.services->voice_panel->provisional_take == static_cast<panels::VoiceMode>(mode);
}

// Kinds 1 to 5 count as a capture used; voice only when it starts one; a
// take recorded from a press counts once it is kept, not at the press.
void track_capture(AppState& state, LaunchCommand command) {
  const auto phase = command.launch_phase();
  const bool voice_active = voice_flags(*state.services).active;
  const char* type = nullptr;
  switch (command.kind) {
    case LaunchKind::quick_note:
      type = "note";
      break;
    case LaunchKind::draw:
      type = "draw";
      break;
    case LaunchKind::annotate:
      type = "annotate";
      break;
    case LaunchKind::voice_note:
      // A tap that keeps the take its press started is a voice note begun.
      if (phase == LaunchPhase::start ||
          (phase == LaunchPhase::toggle && (!voice_active || provisional_take_of(state, 0))))
        type = "voice";
      break;
    case LaunchKind::dictate:
      if (phase == LaunchPhase::start || phase == LaunchPhase::toggle) type = "voice";
      break;
    default:
      break;
  }
  if (type)
    account::track_event(state.services->analytics, {account::UsageEventKind::capture_used, type});
}

void start_selection_capture(AppState& state) {
  if (!state.vault.cache || !state.services) return;
  os::start_selection_capture_job(
      *state.services->selection_capture, state.vault.root,
      [app = state.app](os::CaptureOutcome outcome) {
        post_to_main(app, [outcome = std::move(outcome)](AppState& main,
                                                         oskel::WindowRequests& requests) mutable {
          on_capture_finished(main, std::move(outcome), requests);
        });
      });
}

// The picture goes to the region window (a whole monitor to crop) or
// straight to the annotate window.
void start_screenshot_job(AppState& state) {
  if (!state.services) return;
  AppServices& services = *state.services;
  if (!state.settings.screen_asked) {
    state.settings.screen_asked = true;
    persist_settings(state);
    // The save above keeps the flag as the file has it (the setup flow
    // writes it there itself), so it is written to the file here: asked
    // once per settings file, not once per run.
    const auto path = core::settings_path();
    core::LoadedSettings stored = core::load_settings(path);
    if (!stored.settings.screen_asked) {
      stored.settings.screen_asked = true;
      (void)core::save_settings(stored.settings, path, stored.damaged);
    }
    publish_settings(state);
  }
  os::start_screenshot_job(*services.screenshot,
                           [region = services.region_window,
                            annotate = services.annotate_window](os::ScreenPicture picture) {
                             if (picture.region)
                               return open_region_window(region, std::move(picture.png));
                             open_annotate_window(annotate, std::move(picture.png));
                           });
}

void cancel_voice(AppState& state) {
  AppServices& services = *state.services;
  if (services.voice_panel) {
    services.voice_panel->provisional_take.reset();
    post_voice_cancel(*services.voice_panel);
  }
  if (services.key_hub) {
    services.key_hub->set_voice_active(false);
    services.key_hub->release_holds();
  }
}

}  // namespace

VoiceAction voice_action(VoiceMode mode, std::uint8_t phase, bool active, bool processing,
                         bool dictating) {
  const bool busy = active && processing;
  switch (static_cast<LaunchPhase>(phase)) {
    case LaunchPhase::start:
      if (mode == VoiceMode::voice_note) return VoiceAction::start;
      if (busy) return VoiceAction::restart;
      if (mode == VoiceMode::voice_edit || !active || dictating) return VoiceAction::start;
      return VoiceAction::ignore;
    case LaunchPhase::finish:
      return active ? VoiceAction::finish : VoiceAction::nothing;
    case LaunchPhase::cancel:
      return active ? VoiceAction::cancel : VoiceAction::nothing;
    case LaunchPhase::toggle:
      if (mode != VoiceMode::voice_note && busy) return VoiceAction::restart;
      if (!active) return VoiceAction::start;
      if (mode == VoiceMode::dictation && !dictating) return VoiceAction::ignore;
      return VoiceAction::finish;
    case LaunchPhase::provisional_start:
    case LaunchPhase::discard_provisional:
      // They depend on the take a press started (`provisional_step`).
      return VoiceAction::ignore;
  }
  return VoiceAction::ignore;
}

ProvisionalStep provisional_step(VoiceMode mode, std::uint8_t phase, bool active, bool settled,
                                 std::optional<VoiceMode> provisional) {
  switch (static_cast<LaunchPhase>(phase)) {
    case LaunchPhase::provisional_start:
      // A recording already running is the one this press may stop (a
      // tap) and is left alone; a take that has settled is replaced, as
      // any start replaces it.
      if (provisional || (active && !settled)) return ProvisionalStep::none;
      return ProvisionalStep::record;
    case LaunchPhase::discard_provisional:
      return provisional == mode ? ProvisionalStep::discard : ProvisionalStep::none;
    case LaunchPhase::start:
    case LaunchPhase::toggle:
      return provisional == mode ? ProvisionalStep::keep : ProvisionalStep::decide;
    case LaunchPhase::finish:
    case LaunchPhase::cancel:
      break;
  }
  return ProvisionalStep::decide;
}

// The take of a hold chord's press: recorded at once, kept by the hold or
// the tap it becomes, dropped (nothing transcribed) when it is discarded.
// False when the command is left to `voice_action`.
bool run_provisional_step(AppServices& services, VoiceMode mode, std::uint8_t phase,
                          const VoiceFlags& flags) {
  if (!services.voice_panel) return false;
  VoicePanelLink& panel = *services.voice_panel;
  const auto panel_mode = static_cast<panels::VoiceMode>(mode);
  std::optional<VoiceMode> provisional;
  if (panel.provisional_take) provisional = static_cast<VoiceMode>(*panel.provisional_take);
  switch (provisional_step(mode, phase, flags.active, flags.settled, provisional)) {
    case ProvisionalStep::none:
      return true;
    case ProvisionalStep::record:
      panel.provisional_take = panel_mode;
      post_voice_start(panel, panel_mode);
      if (services.key_hub) services.key_hub->set_voice_active(true);
      return true;
    case ProvisionalStep::keep:
      panel.provisional_take.reset();
      return true;
    case ProvisionalStep::discard:
      panel.provisional_take.reset();
      post_voice_cancel(panel);
      if (services.key_hub) services.key_hub->set_voice_active(false);
      return true;
    case ProvisionalStep::decide:
      // Whatever this command does to the panel, no take of a press is
      // waiting any more.
      panel.provisional_take.reset();
      return false;
  }
  return false;
}

void toggle_voice_capture(AppState& state, VoiceMode mode, std::uint8_t phase) {
  if (!state.services) return;
  AppServices& services = *state.services;
  // A panel that shows a final state (settled) is one a new start replaces.
  const VoiceFlags flags = voice_flags(services);
  if (run_provisional_step(services, mode, phase, flags)) return;
  const VoiceAction action =
      voice_action(mode, phase, flags.active, flags.settled, flags.mode_plus_one == 2);
  if (action == VoiceAction::ignore) return;
  // The panel shows itself for a take and hides when the take ends.
  if (services.voice_panel) {
    const VoicePanelLink& panel = *services.voice_panel;
    const auto panel_mode = static_cast<panels::VoiceMode>(mode);
    switch (action) {
      case VoiceAction::restart:
        post_voice_cancel(panel);
        post_voice_start(panel, panel_mode);
        break;
      case VoiceAction::start:
        post_voice_start(panel, panel_mode);
        break;
      case VoiceAction::finish:
        post_voice_finish(panel);
        break;
      case VoiceAction::cancel:
        post_voice_cancel(panel);
        break;
      default:
        break;
    }
  }
  if (services.key_hub) {
    const bool started = action == VoiceAction::start || action == VoiceAction::restart;
    services.key_hub->set_voice_active(started);
    if (!started) services.key_hub->release_holds();
  }
}

void run_launch_command(AppState& state, LaunchCommand command) {
  if (command.kind == LaunchKind::key_status) {
    switch (command.key_source_report()) {
      case kiv::os::KeySourceReport::running:
        state.tray_state = KeySourceStatus::live;
        break;
      case kiv::os::KeySourceReport::denied:
        state.tray_state = KeySourceStatus::denied;
        break;
      case kiv::os::KeySourceReport::could_not_start:
        state.tray_state = KeySourceStatus::failed;
        break;
    }
    publish_settings(state);
    refresh_tray(state);
    return;
  }
  if (command.kind == LaunchKind::refresh_permissions) return refresh_grants(state);
  if (!state.services) return;
  track_capture(state, command);
  AppServices& services = *state.services;
  switch (command.kind) {
    case LaunchKind::capture:
      return start_selection_capture(state);
    case LaunchKind::quick_note:
      return open_note_panel(services.note_panel, foreign_active_window());
    case LaunchKind::draw:
      return open_draw_window(services.draw_window);
    case LaunchKind::annotate:
      return start_screenshot_job(state);
    case LaunchKind::voice_note:
      return toggle_voice_capture(state, VoiceMode::voice_note, command.phase);
    case LaunchKind::dictate:
      return toggle_voice_capture(state, VoiceMode::dictation, command.phase);
    case LaunchKind::voice_edit:
      return toggle_voice_capture(state, VoiceMode::voice_edit, command.phase);
    case LaunchKind::cancel_voice:
      return cancel_voice(state);
    default:
      return;
  }
}

void add_note(AppState& state, core::NewNote note, oskel::WindowRequests& requests) {
  if (note.section.empty())
    note.section = std::string(unicode::trim(state.section_field.text, unicode::is_white_space));
  // The quick-note panel waits for the write's answer: it closes only on a
  // saved note and otherwise keeps the text and says so itself.
  const bool from_panel = note.source == "note";
  auto answer = [from_panel, added = i18n::i18n_translate(state.language, "toast.added")](
                    AppState& later, const core::NoteWriteDone& done) {
    if (!from_panel) return;
    // The note was listed, and said added, before it was written.
    if (!done.result && later.toast && later.toast->text == added) later.toast.reset();
    if (later.services)
      report_note_saved(later.services->note_panel, static_cast<bool>(done.result));
  };
  // What is typed in the open note is saved first: the wait for it comes
  // before the new note's write, which it then does not wait for.
  list_change_reset(state);
  const core::NoteRef created = create_note_in_background(
      state, note, std::move(answer), from_panel ? FailureNotice::producer : FailureNotice::toast);
  if (!created) {
    if (!from_panel) {
      show_toast(state, i18n::i18n_translate(state.language, "toast.failed"), requests);
    } else if (state.services) {
      report_note_saved(state.services->note_panel, false);
    }
    return;
  }
  // Listed at once with the record it will have: the editor opens on it,
  // and reads the file only once it is there.
  state.show_archive = false;
  oskel::edit_model_clear(state.search_field);
  select_note(state, created->note.id);
  if (notices_shown(state))
    show_reminder_notice(state.services->reminder_panel, core::note_title(created->body),
                         panels::NoticeKind::added);
  show_toast(state, i18n::i18n_translate(state.language, "toast.added"), requests);
  refresh_tray(state);
}

void on_capture_finished(AppState& state, os::CaptureOutcome outcome,
                         oskel::WindowRequests& requests) {
  auto* captured = std::get_if<os::SelectionCapture>(&outcome);
  if (!captured) {
    // Nothing selected, or another capture was reading.
    if (notices_shown(state) && std::holds_alternative<os::NothingSelected>(outcome))
      show_reminder_notice(state.services->reminder_panel,
                           i18n::i18n_translate(state.language, "capture.nothingBody"),
                           panels::NoticeKind::nothing_selected);
    return;
  }
  core::NewNote note;
  note.body = std::move(captured->text);
  note.source = std::move(captured->context.app);
  note.page = std::move(captured->context.title);
  for (auto& path : captured->image_paths) note.images.emplace_back(core::AttachmentFile{path});
  note.image_offsets = std::move(captured->image_anchors);
  add_note(state, std::move(note), requests);
}

}  // namespace kiv::app
