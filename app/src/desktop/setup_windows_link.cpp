/*
 * Fills the onboarding, update and grant window slots and lets the app show or reload onboarding
 * later. Speech probing, model downloads and permission checks are packed as callbacks into one
 * setup host, which the onboarding and grant windows share. What the user decides in onboarding
 * goes back to the app as host messages through the sink. In tooling mode the host is quiet and
 * both the callbacks and the sink stay empty.
 */
#include "kiv-app/setup_windows_link.h"

#include "kiv-app/host_messages.h"
#include "kiv-app/update_dialog.h"
#include "kiv-speech/dictation/service_backends.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/model_downloads.h"
#include "kiv-win-settings/permission_probe.h"
#include "kiv-win-setup/onboarding_window.h"
#include "kiv-win-setup/permission_window.h"

namespace kiv::app {

namespace {

speech::DictationPrefs dictation_prefs(const core::Settings& settings) {
  speech::DictationPrefs prefs;
  prefs.cleanup_provider = settings.cleanup_provider;
  prefs.transcribe_provider = settings.transcribe_provider;
  // Built from iterators because the two sides may use different container types.
  prefs.speech_models = {settings.speech_models.begin(), settings.speech_models.end()};
  prefs.language = settings.locale;
  prefs.clean_transcripts = settings.clean_transcripts;
  return prefs;
}

// The result can be null, and both callers check it: a download then returns an empty status and a
// cancel does nothing.
const speech::LocalModel* chosen_local_model(const core::Settings& settings) {
  speech::SpeechModelChoices choices(settings.speech_models.begin(), settings.speech_models.end());
  return speech::selected_local_model(choices);
}

setup::ModelDownloadStatus status_of(const speech::DownloadProgress& progress) {
  setup::ModelDownloadStatus status;
  status.message = progress.text;
  status.done = progress.done;
  status.total = progress.total;
  // The phase is converted by number, so DownloadPhase and the progress kind must keep matching
  // values. A change to one enum needs the same change in the other.
  status.phase = static_cast<setup::DownloadPhase>(progress.kind);
  return status;
}

// The probe is set for any service, while download and cancel stay empty unless the service has
// local downloads. Whoever uses the hooks must allow for that.
setup::SpeechHooks speech_hooks(const speech::SpeechService& service) {
  setup::SpeechHooks hooks;
  hooks.probe = [service](const core::Settings& settings) -> std::optional<setup::EngineProbe> {
    // The engine is worked out from the settings passed to the probe, so a choice not yet saved
    // can be tested.
    const auto kind = speech::transcription_engine_kind(speech::speech_backends(service),
                                                        dictation_prefs(settings));
    return setup::EngineProbe{kind == speech::EngineKind::on_this_machine
                                  ? setup::EngineKind::on_device
                                  : setup::EngineKind::cloud};
  };
  if (!service.local || !service.local->downloads) return hooks;
  // The lambdas share ownership of the downloads, so they remain usable after this function's
  // argument is gone.
  const auto downloads = service.local->downloads;
  hooks.download = [downloads](const core::Settings& settings,
                               setup::DownloadProgressCallback progress) {
    const speech::LocalModel* model = chosen_local_model(settings);
    if (!model) return setup::ModelDownloadStatus{};
    // The listener keeps its own copy of the callback in shared storage. An empty callback is
    // allowed, and its events are then dropped.
    auto listener = std::make_shared<const std::function<void(const speech::DownloadProgress&)>>(
        [progress](const speech::DownloadProgress& event) {
          if (progress) progress(status_of(event));
        });
    return status_of(speech::download_speech_model(downloads, *model, listener));
  };
  hooks.cancel = [downloads](const core::Settings& settings) {
    if (const speech::LocalModel* model = chosen_local_model(settings))
      speech::cancel_current_model_download(*downloads, *model);
  };
  return hooks;
}

setup::SetupSink setup_sink(const HostSender& host, bool tooling) {
  setup::SetupSink sink;
  if (tooling) return sink;
  sink.commit = [host](core::Settings settings) {
    send_host_message(host, HostMessage{HostMessageKind::settings_changed, 0, std::move(settings)});
  };
  sink.open_settings_at = [host](std::string section) {
    send_host_message(host, HostMessage{HostMessageKind::show_settings, 0, std::move(section)});
  };
  // Three messages are sent in this order: a window notice, the action for the main window, then
  // the end of onboarding. The last carries 1 if the user skipped and 0 if not.
  sink.ended = [host](bool skipped) {
    send_host_message(host, HostMessage{HostMessageKind::window_notice, 3, {}});
    send_host_message(host, HostMessage{HostMessageKind::app_action, kShowMainWindowAction, {}});
    send_host_message(
        host,
        HostMessage{HostMessageKind::onboarding_ended, static_cast<std::uint8_t>(skipped), {}});
  };
  sink.quit = [host] { send_host_message(host, HostMessage{HostMessageKind::quit, 0, {}}); };
  return sink;
}

}  // namespace

void install_setup_windows(std::vector<oskel::WindowSlot>& slots, const HostSender& host,
                           const std::optional<speech::SpeechService>& speech, bool tooling) {
  setup::DesktopHostParts parts;
  if (!tooling) {
    if (speech) parts.speech = speech_hooks(*speech);
    parts.permissions = [](bool screen_asked) {
      // An audio input is opened for each probe and released when the probe returns.
      const std::unique_ptr<audio::AudioInput> input = audio::alsa_audio_input();
      return settings_window::probe_permission_status(
          *input, settings_window::current_display_kind(), screen_asked);
    };
  }
  parts.quiet = tooling;
  const std::shared_ptr<setup::SetupHost> setup_host = setup::make_desktop_setup_host(parts);
  for (oskel::WindowSlot& slot : slots) {
    if (slot.key == "onboarding") {
      // The new slot is built apart because it still needs the app handle of the slot it will
      // replace.
      oskel::WindowSlot made = setup::onboarding_window_slot(
          {host.model, setup_sink(host, tooling), setup_host, slot.spec.app});
      // The window handle is carried over before the move, which would otherwise lose it. The two
      // branches below do the same.
      made.handle = slot.handle;
      slot = std::move(made);
    } else if (slot.key == "update") {
      oskel::WindowSlot made = update_dialog_slot(host.model, slot.spec.app);
      made.handle = slot.handle;
      slot = std::move(made);
    } else if (slot.key == "grant") {
      oskel::WindowSlot made = setup::permission_window_slot(host.model, setup_host, slot.spec.app);
      made.handle = slot.handle;
      slot = std::move(made);
    }
  }
}

void show_onboarding_window(AppState& state) {
  if (!state.services || !state.services->onboarding_window.app) return;
  setup::show_onboarding(*state.services->onboarding_window.app);
}

void nudge_onboarding_window(AppState& state) {
  if (!state.services || !state.services->onboarding_window.app) return;
  oskel::WindowAppHandle& app = *state.services->onboarding_window.app;
  // A window that is not on screen gets no reload message.
  if (app.is_shown()) setup::post_reload_settings(app);
}

}  // namespace kiv::app
