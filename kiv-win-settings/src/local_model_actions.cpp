/*
 * Manages local speech models for the settings window: which languages count as spoken, and the
 * download, removal and use of models. Work on the download registry runs in settings jobs, each
 * handing back a step that changes the window state. The steps for starting, cancelling and
 * deleting end in a refresh, whose own step stores the registry's states and may switch to a model
 * the user is waiting for. While a stored record is under way, the poll tick repeats that refresh.
 */
#include "kiv-win-settings/local_model_actions.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "base/detached_thread.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/voice_models.h"

namespace kiv::settings_window {

namespace {

bool under_way(speech::ModelFileState state) {
  return state == speech::ModelFileState::downloading || state == speech::ModelFileState::verifying;
}

// The service's download registry, when it has local speech.
std::shared_ptr<speech::ModelDownloads> registry(const speech::SpeechService& service) {
  return service.local ? service.local->downloads : nullptr;
}

// The registry's catalogue is chosen apart from the page's, so an id the page knows can still be
// missing here. `registry_job` handles that case.
const std::vector<speech::LocalModel>& registry_catalogue(const speech::ModelDownloads& downloads) {
  return downloads.catalogue ? *downloads.catalogue : speech::local_models();
}

// The catalogue's language list: every code any entry lists, once.
bool catalogue_lists(const std::vector<speech::LocalModel>& catalogue, std::string_view code) {
  return std::ranges::any_of(catalogue, [&](const speech::LocalModel& model) {
    return std::ranges::find(model.languages, code) != model.languages.end();
  });
}

// Starts the download on a thread of its own and returns once the registry
// lists it (or it already ended), so the refresh that follows sees it
// running instead of "not on disk".
void begin_download(const std::shared_ptr<speech::ModelDownloads>& downloads,
                    const speech::LocalModel& model) {
  // Shared by both threads, because the download can run on after this function has returned and
  // its stack is gone.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  spawn_detached([downloads, model, ended] {
    const auto quiet = std::make_shared<const std::function<void(const speech::DownloadProgress&)>>(
        [](const speech::DownloadProgress&) {});
    const auto result = speech::ensure_model_file(downloads, model, quiet);
    // A cancelled download is not logged as a failure.
    if (!result && !result.error().is_cancelled())
      std::fprintf(stderr, "model download failed: %s\n",
                   speech::display_text(result.error()).c_str());
    // Set after success and failure alike. It releases the loop below when the call ended before
    // the loop ever saw the model listed.
    ended->store(true);
  });
  while (!ended->load()) {
    {
      // The lock ends with this block, before the yield, so the download thread can take it to
      // list the model.
      std::lock_guard registry(downloads->registry_mutex);
      if (downloads->downloads.contains(model.id)) return;
    }
    std::this_thread::yield();
  }
}

// Runs `work` with the registry and the model's catalogue entry, then
// refreshes the states; `work` runs only when both exist.
template <class Work>
void registry_job(SettingsWindowState& state, std::string model_id, Work work) {
  // `work` runs inside the job and gets no window state; changes to the state wait for the
  // returned step.
  run_settings_job(state, [host = state.host, id = std::move(model_id), work]() -> SettingsUiStep {
    // Stays false without a speech service, a registry or a catalogue entry for the id. The step
    // then has to settle a record that was marked as downloading in advance.
    bool found = false;
    if (const auto service = host_speech_service(host))
      if (const auto downloads = registry(*service))
        if (const speech::LocalModel* model =
                speech::find_local_model(registry_catalogue(*downloads), id)) {
          found = true;
          work(downloads, *model);
        }
    return [id, found](SettingsWindowState& state) {
      if (!found)
        if (const auto record = state.downloads.find(id);
            record != state.downloads.end() && under_way(record->second.state)) {
          // Nothing will ever report on this model: show the start as failed
          // rather than downloading forever.
          record->second = LocalDownload{0, speech::ModelFileState::absent, true};
          // The wish to use this model is dropped too, since it can no longer be met; a wish for
          // another model stays.
          if (state.use_when_ready == id) state.use_when_ready.reset();
        }
      refresh_download_states(state);
    };
  });
}

}  // namespace

const std::vector<speech::LocalModel>& page_catalogue(const SettingsWindowState& state) {
  return state.local_catalogue ? *state.local_catalogue : speech::local_models();
}

std::vector<std::string> spoken_languages(const SettingsWindowState& state) {
  // An override counts even when it is empty: once the last language is removed, the list stays
  // empty instead of falling back to the choices below.
  if (state.spoken_override) return *state.spoken_override;
  const auto& catalogue = page_catalogue(state);
  const std::string_view ui_code =
      state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language] : "";
  // The speech language is tried before the UI language. A code that no model lists is passed
  // over, and "en" is what remains.
  for (const std::string& code :
       {i18n::locale_language(state.speech_language), i18n::locale_language(ui_code)})
    if (!code.empty() && catalogue_lists(catalogue, code)) return {code};
  return {"en"};
}

void remove_spoken_language(SettingsWindowState& state, std::string_view code) {
  // Starts from the list in effect, so the first edit turns a derived list into an override. From
  // then on a change of speech or UI language no longer alters it.
  std::vector<std::string> list = spoken_languages(state);
  std::erase(list, code);
  state.spoken_override = std::move(list);
}

void add_spoken_language(SettingsWindowState& state, std::string_view code) {
  std::vector<std::string> list = spoken_languages(state);
  // Erasing first prevents a duplicate and moves a known code to the end: adding `en` to `en, de`
  // gives `de, en`.
  std::erase(list, code);
  list.emplace_back(code);
  state.spoken_override = std::move(list);
}

void request_model_download(SettingsWindowState& state, std::string_view model_id,
                            bool use_when_done) {
  const speech::LocalModel* model = speech::find_local_model(page_catalogue(state), model_id);
  // A model of exactly the limit starts without asking. So does an id the page's catalogue lacks;
  // the job then marks it as failed if the registry does not know it either.
  if (model && model->size > kLargeDownloadBytes) {
    state.pending_large_download = PendingDownload{std::string(model_id), use_when_done};
    return;
  }
  start_model_download(state, std::string(model_id), use_when_done);
}

void start_model_download(SettingsWindowState& state, std::string model_id, bool use_when_done) {
  // There is one slot: a later wish replaces an earlier one, and a download without the wish
  // leaves it alone.
  if (use_when_done) state.use_when_ready = model_id;
  // Recorded as downloading before the job has run, so that the page shows it and the poll tick
  // counts it as running. `model_id` may be moved only after this.
  state.downloads.insert_or_assign(model_id,
                                   LocalDownload{0, speech::ModelFileState::downloading, false});
  registry_job(state, std::move(model_id),
               [](const std::shared_ptr<speech::ModelDownloads>& downloads,
                  const speech::LocalModel& model) { begin_download(downloads, model); });
}

void dismiss_large_download(SettingsWindowState& state) {
  state.pending_large_download.reset();
}

void confirm_large_download(SettingsWindowState& state) {
  // Taken, not read: the dialog closes whatever the download then does.
  std::optional<PendingDownload> pending = std::exchange(state.pending_large_download, {});
  if (pending) start_model_download(state, std::move(pending->model_id), pending->use_when_done);
}

void cancel_local_download(SettingsWindowState& state, std::string_view model_id) {
  // The step's refresh brings the state after the cancel into the window.
  registry_job(
      state, std::string(model_id),
      [](const std::shared_ptr<speech::ModelDownloads>& downloads,
         const speech::LocalModel& model) { speech::cancel_model_download(*downloads, model); });
}

void delete_local_model(SettingsWindowState& state, std::string_view model_id) {
  // The result of the deletion is not passed on; the refresh shows whether the file is still
  // there.
  run_settings_job(state, [host = state.host, id = std::string(model_id)]() -> SettingsUiStep {
    if (const auto service = host_speech_service(host); service && service->local)
      if (const speech::LocalModel* model =
              speech::find_local_model(registry_catalogue(*service->local->downloads), id))
        (void)speech::delete_local_model(*service->local, *model);
    return [](SettingsWindowState& state) { refresh_download_states(state); };
  });
}

void refresh_download_states(SettingsWindowState& state) {
  run_settings_job(state, [host = state.host]() -> SettingsUiStep {
    // Without a service or registry the list stays empty, and applying it changes nothing.
    std::vector<speech::LocalModelStateEntry> entries;
    if (const auto service = host_speech_service(host))
      if (const auto downloads = registry(*service))
        entries = speech::local_model_states(*downloads);
    return [entries = std::move(entries)](SettingsWindowState& state) {
      apply_download_states(state, entries);
    };
  });
}

void apply_download_states(SettingsWindowState& state,
                           const std::vector<speech::LocalModelStateEntry>& entries) {
  // The switch is held back until the records below are stored, so it acts on the new states.
  std::optional<std::string> switch_to;
  if (state.use_when_ready) {
    const auto awaited =
        std::ranges::find(entries, *state.use_when_ready, &speech::LocalModelStateEntry::model_id);
    // A model that is not listed or still under way keeps the wish alive. Once it has ended,
    // `present` leads to the switch and any other state just drops the wish.
    if (awaited != entries.end() && !under_way(awaited->state)) {
      if (awaited->state == speech::ModelFileState::present) switch_to = awaited->model_id;
      state.use_when_ready.reset();
    }
  }
  // A model without an entry keeps its old record; one with an entry also has its `failed` mark
  // cleared.
  for (const speech::LocalModelStateEntry& entry : entries)
    state.downloads.insert_or_assign(entry.model_id, LocalDownload{entry.done, entry.state, false});
  if (switch_to) use_local_model(state, *switch_to);
}

void use_local_model(SettingsWindowState& state, std::string_view model_id) {
  core::Settings edited = state.settings;
  // Both edits are needed: this one picks the model for the local provider, the next makes that
  // provider the one in use.
  edited.speech_models.insert_or_assign("transcribe:local", std::string(model_id));
  edited.transcribe_provider = "local";
  commit_settings(state, std::move(edited));
  // The voice page's chain and speech language follow the model in use.
  check_step_language(state);
}

void poll_downloads_tick(SettingsWindowState& state, Clock::time_point now,
                         oskel::WindowRequests& requests) {
  const bool running = std::ranges::any_of(
      state.downloads, [](const auto& entry) { return under_way(entry.second.state); });
  if (!running) {
    // Cleared so that the next download is polled on its first tick and not held to an old
    // deadline.
    state.next_download_poll.reset();
    return;
  }
  // The deadline moves on before the refresh starts. A tick that comes early skips the refresh and
  // only books a wake for the time left.
  if (!state.next_download_poll || *state.next_download_poll <= now) {
    state.next_download_poll = now + kDownloadPollInterval;
    refresh_download_states(state);
  }
  requests.wake_after.push_back(
      settings_wake_in(*state.next_download_poll - now, SettingsWake::download_poll));
}

}  // namespace kiv::settings_window
