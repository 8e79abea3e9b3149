/*
 * Runs the onboarding walk-through as a state machine kept in OnboardState, where mode selects the
 * full sequence or the single resume page and step_index the place in it. reset_onboarding loads
 * settings and permissions for a new run; after that, buttons, keys and the periodic tick change
 * those two fields and call sync_onboard_step, which saves the step's name and starts the
 * background tasks the step needs. Settings changes leave through commit_settings.
 * finish_onboarding ends a run, and the finished flag then stops further steps from being saved.
 */
#include "kiv-win-setup/onboard_machine.h"

#include <algorithm>
#include <array>

#include "kiv-i18n/translate.h"
#include "kiv-win-setup/setup_tasks.h"

namespace kiv::setup {

namespace {

using core::OnboardStep;
using core::PermissionKind;

constexpr std::array<OnboardStep, 5> kFullSteps = {OnboardStep::welcome, OnboardStep::capture,
                                                   OnboardStep::dictate, OnboardStep::preferences,
                                                   OnboardStep::done};
// Position of done in kFullSteps. The clamp in onboard_continue and the done scene rely on it, so
// adding or moving steps means changing both.
constexpr std::size_t kDoneIndex = 4;

constexpr std::array<std::string_view, 7> kSceneNames = {
    "welcome", "capture", "dictate", "dictate-resumed", "preferences", "done", "resume"};

// The pointer leads into state.permissions, so it must not be used after refresh_permissions has
// replaced that vector.
const core::PermissionRow* first_row(const OnboardState& state, PermissionKind kind) {
  for (const core::PermissionRow& row : state.permissions)
    if (row.kind == kind) return &row;
  return nullptr;
}

// A kind this desktop has no row for needs nothing from the user.
bool granted_or_absent(const OnboardState& state, PermissionKind kind) {
  const core::PermissionRow* row = first_row(state, kind);
  return !row || row->granted;
}

bool in_sequence(const OnboardState& state) {
  return (state.mode == OnboardMode::full && state.step_index < kFullSteps.size()) ||
         (state.mode == OnboardMode::resume && state.step_index == 0);
}

// Clears pending_step, since sync_onboard_step would otherwise leave the chosen place for the step
// stored in settings.
void jump_to(OnboardState& state, OnboardMode mode, std::size_t index) {
  state.mode = mode;
  state.pending_step.reset();
  state.step_index = index;
}

}  // namespace

std::span<const OnboardStep> full_steps() {
  return kFullSteps;
}

std::optional<OnboardStep> current_step(const OnboardState& state) {
  if (state.mode == OnboardMode::full && state.step_index < kFullSteps.size())
    return kFullSteps[state.step_index];
  if (state.mode == OnboardMode::resume && state.step_index == 0) return OnboardStep::resume;
  return std::nullopt;
}

i18n::UiLanguage interface_language(const OnboardState& state) {
  if (!state.shared_model) return i18n::kEnglish;
  return state.shared_model->lock()->language;
}

std::string onboard_text(const OnboardState& state, std::string_view key,
                         std::initializer_list<i18n::Arg> args) {
  return i18n::i18n_translate(interface_language(state), key,
                              std::span<const i18n::Arg>(args.begin(), args.size()));
}

float onboard_weight(const OnboardState& state) {
  return state.settings.weight == "medium" ? 500.0f : 400.0f;
}

void commit_settings(OnboardState& state) {
  if (state.host_sink.commit) state.host_sink.commit(state.settings);
}

std::set<std::string> vault_note_ids(const ui::SharedAppModel& model) {
  if (!model) return {};
  // Copied out in one statement, so the lock is not held while the notes are listed.
  core::Vault vault = model->lock()->vault;
  // A vault that could not be opened has no cache and lists nothing.
  if (!vault.cache) return {};
  auto notes = core::vault_list_notes(vault);
  std::set<std::string> ids;
  if (!notes) return ids;
  for (const core::NoteRef& note : *notes)
    if (note) ids.insert(note->note.id);
  return ids;
}

void reset_onboarding(OnboardState& state, OnboardOpening opening) {
  if (state.shared_model) state.settings = state.shared_model->lock()->settings;
  state.login_state = state.host ? state.host->login_item_state() : LoginItemState::unavailable;
  state.login_choice = LoginChoice::not_chosen;
  state.step_index = 0;
  state.mode = OnboardMode::undecided;
  state.synced_step.reset();
  state.note_saved = false;
  state.capture_skipped = false;
  state.dictation_skipped = false;
  state.finished = false;
  state.try_text = oskel::EditModel{};
  state.first_run = state.settings.onboarded_build.empty() && state.settings.onboard_step.empty();
  state.conflict_dismissed = false;
  state.previous_dictate_chords.reset();
  start_scan_recording_apps_task(state);
  // The notes that exist now are the baseline for spotting a new one. With any other opening, the
  // first check on the capture page sets the baseline and reports nothing.
  if (opening == OnboardOpening::shown)
    state.known_notes = vault_note_ids(state.shared_model);
  else
    state.known_notes.reset();
  // Only a run that never finished goes back to its saved step. sync_onboard_step consumes the
  // name and must find saved_step set below, or it would commit settings that have not changed.
  state.pending_step = state.settings.onboarded_build.empty() ? state.settings.onboard_step : "";
  state.saved_step = state.settings.onboard_step;
  refresh_permissions(state);
  sync_onboard_step(state);
}

// Reads the permissions again and derives the mode. Without a finished run, or when the host
// forces it, the mode is full. Otherwise undecided becomes resume, while a mode already chosen
// stays as long as accessibility is granted or the stored build equals the running one. With
// stored build A, running build B and no accessibility, the mode becomes resume whatever it was.
void refresh_permissions(OnboardState& state) {
  core::PermissionStatus status;
  if (state.host) status = state.host->permission_status(state.settings.screen_asked);
  state.permissions = core::permission_rows(status, interface_language(state));
  const std::string identity = state.host ? state.host->build_identity() : "";
  const bool forced = state.host && state.host->onboarding_forced();
  if (state.settings.onboarded_build.empty() || forced)
    state.mode = OnboardMode::full;
  else if (status.accessibility || state.settings.onboarded_build == identity)
    state.mode = state.mode == OnboardMode::undecided ? OnboardMode::resume : state.mode;
  else
    state.mode = OnboardMode::resume;
  state.permissions_checked_at = Clock::now();
}

// Can be called again on the same step at little cost: saved_step prevents a second commit and
// synced_step a second start of the tasks.
void sync_onboard_step(OnboardState& state) {
  // A finished walk-through keeps its end: a settings reload that arrives
  // after it (posted before the window hid) must not save a step again.
  if (state.finished) return;
  // Runs at most twice. pending_step is cleared before the continue, so the second pass skips that
  // block and saves the step that was jumped to.
  while (true) {
    if (!in_sequence(state)) return;
    if (state.mode != OnboardMode::full) break;
    if (state.pending_step) {
      const std::string name = std::move(*state.pending_step);
      state.pending_step.reset();
      const std::size_t index = core::onboard_step_index(kFullSteps, name);
      if (index != 0) {
        state.step_index = index;
        continue;
      }
    }
    const OnboardStep step = kFullSteps[state.step_index];
    const std::string_view name = core::onboard_step_name(step);
    if (name != state.saved_step) {
      state.saved_step = name;
      state.settings.onboard_step = name;
      commit_settings(state);
    }
    // These flags are set but not cleared here. They outlast the grant, which is how capture_page
    // knows that the screen permission was missing earlier and shows the restart row.
    if (step == OnboardStep::capture && !granted_or_absent(state, PermissionKind::screen))
      state.screen_missing_on_entry = true;
    if (step == OnboardStep::dictate && !granted_or_absent(state, PermissionKind::input))
      state.input_missing_on_entry = true;
    break;
  }
  const std::optional<OnboardStep> step = current_step(state);
  // Goes on only when the step has changed since the last call, so ticks do not restart the
  // probes, but coming back from preferences to dictate does.
  if (!step || step == state.synced_step) return;
  state.synced_step = step;
  if (*step == OnboardStep::dictate || *step == OnboardStep::resume)
    start_probe_fn_usage_task(state);
  if (*step == OnboardStep::dictate) start_engine_probe(state);
}

void start_engine_probe(OnboardState& state) {
  start_probe_engine_task(state);
}

void onboard_next(OnboardState& state) {
  if (state.mode == OnboardMode::full && state.step_index + 1 < kFullSteps.size()) {
    // Passing a step without skipping it takes back a skip from an earlier visit.
    if (kFullSteps[state.step_index] == OnboardStep::capture) state.capture_skipped = false;
    if (kFullSteps[state.step_index] == OnboardStep::dictate) state.dictation_skipped = false;
    ++state.step_index;
    sync_onboard_step(state);
    return;
  }
  if (state.mode == OnboardMode::full && state.login_state != LoginItemState::unavailable) {
    // No choice counts as wanting it. With the login item off and nothing chosen, wanted is true
    // and the task starts; with it already on, no task is needed.
    const bool wanted = state.login_choice != LoginChoice::off;
    if (wanted != (state.login_state == LoginItemState::on))
      start_apply_login_item_task(state, wanted);
  }
  finish_onboarding(state, false);
}

void onboard_back(OnboardState& state) {
  if (state.mode != OnboardMode::full || state.step_index == 0) return;
  --state.step_index;
  sync_onboard_step(state);
}

FooterLabels footer_labels(const OnboardState& state) {
  FooterLabels labels{onboard_text(state, "onboard.continue"), false, std::nullopt};
  const std::optional<OnboardStep> step = current_step(state);
  if (!step) return labels;
  switch (*step) {
    case OnboardStep::capture:
      if (!granted_or_absent(state, PermissionKind::access))
        labels = {onboard_text(state, "onboard.skipNow"), true, std::nullopt};
      break;
    case OnboardStep::dictate: {
      // A desktop without an input-monitoring permission has nothing to
      // allow there; only a missing microphone makes dictation skippable.
      const core::PermissionRow* microphone = first_row(state, PermissionKind::microphone);
      // A missing microphone row counts as not ready, the opposite of how granted_or_absent treats
      // input.
      const bool ready =
          granted_or_absent(state, PermissionKind::input) && microphone && microphone->granted;
      if (!ready) labels = {onboard_text(state, "onboard.skipDictate"), true, std::nullopt};
      break;
    }
    case OnboardStep::done:
      labels.primary = onboard_text(state, "onboard.openInbox");
      break;
    case OnboardStep::resume:
      labels = {onboard_text(state, "onboard.resumeDone"), false,
                onboard_text(state, "common.notNow")};
      break;
    default:
      break;
  }
  return labels;
}

void onboard_continue(OnboardState& state) {
  // Uses the labels the footer shows, so the press does what the button says.
  const FooterLabels labels = footer_labels(state);
  if (!labels.skip) {
    onboard_next(state);
    return;
  }
  const std::optional<OnboardStep> step = current_step(state);
  if (step == OnboardStep::capture) state.capture_skipped = true;
  if (step == OnboardStep::dictate) {
    if (state.host) state.host->cancel_model_download(state.settings);
    state.dictation_skipped = true;
  }
  // Moves on here instead of through onboard_next, which would clear the skip flag just set.
  // Skipping capture goes from 1 to 2.
  state.step_index =
      state.mode == OnboardMode::full ? std::min(state.step_index + 1, kDoneIndex) : 0;
  sync_onboard_step(state);
}

// Hiding happens once and the commit only if the build or step differs, but host_sink.ended is
// called every time.
void finish_onboarding(OnboardState& state, bool skipped) {
  if (!state.finished) {
    state.finished = true;
    if (state.hide) state.hide();
  }
  const std::string identity = state.host ? state.host->build_identity() : "";
  if (state.settings.onboarded_build != identity || !state.settings.onboard_step.empty()) {
    state.settings.onboard_step.clear();
    state.settings.onboarded_build = identity;
    state.saved_step.clear();
    commit_settings(state);
  }
  if (state.host_sink.ended) state.host_sink.ended(skipped);
}

void onboard_close_requested(OnboardState& state) {
  if (state.finished) return;
  // Set beforehand so that finish_onboarding leaves out the hide call for a window that is already
  // closing.
  state.finished = true;
  finish_onboarding(state, true);
}

bool onboard_tick(OnboardState& state, Clock::time_point now) {
  if (state.finished) return false;
  // Limits the work to once a second: after a check at 10.0 s, a tick at 10.6 s returns false and
  // one at 11.0 s goes on. A time before the last check is too early as well.
  if (state.permissions_checked_at &&
      (now < *state.permissions_checked_at ||
       now - *state.permissions_checked_at < std::chrono::seconds(1)))
    return false;
  const std::vector<core::PermissionRow> rows = state.permissions;
  const OnboardMode mode = state.mode;
  const bool saved = state.note_saved;
  refresh_permissions(state);
  state.permissions_checked_at = now;
  if (current_step(state) == OnboardStep::capture && !state.note_saved) {
    // An id not seen before marks a note as saved: known a and b, listed a, b and c, sets
    // note_saved. The id then joins the known set.
    std::set<std::string> ids = vault_note_ids(state.shared_model);
    if (!state.known_notes)
      state.known_notes = std::move(ids);
    else
      for (const std::string& id : ids)
        if (state.known_notes->insert(id).second) state.note_saved = true;
  }
  sync_onboard_step(state);
  return rows != state.permissions || mode != state.mode || saved != state.note_saved;
}

bool onboard_key(OnboardState& state, const oskel::KeyInput& key, bool text_field_focused) {
  if (text_field_focused) return false;
  if (key.value.kind == oskel::KeyKind::escape) {
    if (state.mode != OnboardMode::undecided) onboard_back(state);
    return true;
  }
  if (key.value.kind == oskel::KeyKind::enter) {
    onboard_continue(state);
    return true;
  }
  return false;
}

void toggle_login_choice(OnboardState& state) {
  if (state.login_state == LoginItemState::unavailable) {
    state.login_choice = LoginChoice::on;
    return;
  }
  // A choice not yet made counts as on, so the first toggle turns it off.
  switch (state.login_choice) {
    case LoginChoice::not_chosen:
    case LoginChoice::on:
      state.login_choice = LoginChoice::off;
      break;
    case LoginChoice::off:
      state.login_choice = LoginChoice::on;
      break;
  }
}

void toggle_analytics(OnboardState& state) {
  state.settings.analytics = !state.settings.analytics;
  commit_settings(state);
}

void set_accent(OnboardState& state, std::string_view accent) {
  state.settings.accent = accent;
  commit_settings(state);
}

void set_scheme(OnboardState& state, std::string_view scheme) {
  state.settings.scheme = scheme;
  commit_settings(state);
}

void switch_dictate_key(OnboardState& state) {
  state.previous_dictate_chords = state.settings.dictate_capture;
  core::assign_onboarding_dictation_chord(state.settings);
  commit_settings(state);
}

std::span<const std::string_view> onboard_scene_names() {
  return kSceneNames;
}

// Jumps straight to a named state. An unknown name returns false and changes nothing; a full-mode
// scene also saves its step through sync_onboard_step, unless the run is finished.
bool apply_onboard_scene(OnboardState& state, std::string_view name) {
  if (name == "welcome")
    jump_to(state, OnboardMode::full, 0);
  else if (name == "capture")
    jump_to(state, OnboardMode::full, 1);
  else if (name == "dictate")
    jump_to(state, OnboardMode::full, 2);
  else if (name == "dictate-resumed") {
    state.first_run = false;
    jump_to(state, OnboardMode::full, 2);
  } else if (name == "preferences")
    jump_to(state, OnboardMode::full, 3);
  else if (name == "done") {
    state.capture_skipped = true;
    state.dictation_skipped = true;
    jump_to(state, OnboardMode::full, kDoneIndex);
  } else if (name == "resume") {
    // A filled-in build keeps refresh_permissions from choosing full mode again at the next tick,
    // unless the host forces it.
    state.settings.onboarded_build = "older";
    jump_to(state, OnboardMode::resume, 0);
  } else
    return false;
  sync_onboard_step(state);
  return true;
}

}  // namespace kiv::setup
