/*
 * Works out whether each provider can be used now and which badge text key shows it.
 * provider_readiness is the entry point: it settles unavailable providers first, sends local ones
 * to the engine check for their step, and judges the rest by their stored credentials. Only a
 * local clean-up server with an address is contacted over the network. prepare_speech_engine
 * separately warms the local model ahead of dictation.
 */
#include "kiv-speech/catalog_state/readiness.h"

#include <sys/stat.h>

#include "kiv-speech/catalog_state/provider_check.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/local_transcription.h"

namespace kiv::speech {

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a folder, a broken link
// or an empty path does not.
bool names_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Takes a plain number, so values outside 0 to 5 are possible; they get the "checking" key.
std::string_view readiness_badge_key(std::uint8_t state) {
  switch (state) {
    case 0:
      return "voiceAi.status.error";
    case 1:
      return "voiceAi.status.needsDownload";
    case 2:
      return "voiceAi.status.needsKey";
    case 3:
      return "voiceAi.status.notRunning";
    case 4:
      return "voiceAi.status.ready";
    case 5:
      return "voiceAi.status.soon";
    default:
      return "voiceAi.status.checking";
  }
}

ProviderReadiness device_speech_readiness() {
  return {ReadinessState::Error, "unavailable"};
}

std::optional<ProviderReadiness> transcription_engine_readiness(const SpeechService& service,
                                                                const ProviderInfo& provider) {
  if (!provider.transcription) return std::nullopt;
  // Switches on the underlying number because one case below is given as a number rather than an
  // enumerator.
  switch (static_cast<std::uint8_t>(provider.transcription->api)) {
    case static_cast<std::uint8_t>(TranscriptionApi::AppleSpeech):
      return device_speech_readiness();
    case static_cast<std::uint8_t>(TranscriptionApi::Auto):
      return ProviderReadiness{ReadinessState::Ready, ""};
    case 8:
      return ProviderReadiness{ReadinessState::Soon, ""};
    case static_cast<std::uint8_t>(TranscriptionApi::Local):
      // Both the engine folder and the worker program are needed. The order matters: service.local
      // is tested before anything is read through it.
      if (service.local && service.local->engine->engine_folder &&
          names_regular_file(service.local->engine->worker_program))
        return ProviderReadiness{ReadinessState::Ready, ""};
      return ProviderReadiness{ReadinessState::Error, "missing"};
    default:
      // Nullopt means this check has no verdict; provider_readiness turns that into Ready for a
      // local provider.
      return std::nullopt;
  }
}

std::optional<ProviderReadiness> cleanup_engine_readiness(const SpeechService& service,
                                                          const ProviderInfo& provider) {
  if (!provider.cleanup) return std::nullopt;
  switch (provider.cleanup->api) {
    case ChatApi::DeviceHelper:
      // The device clean-up helper does not exist on this platform.
      return ProviderReadiness{ReadinessState::Error, "unavailable"};
    case ChatApi::Gateway:
      return std::nullopt;
    case ChatApi::Unsupported:
      return ProviderReadiness{ReadinessState::Soon, ""};
    default:
      break;
  }
  // Providers that are not local, or have no address to ask, are Ready without a request.
  if (!provider.is_local || provider.base_url.empty())
    return ProviderReadiness{ReadinessState::Ready, ""};
  // Blocks until the server answers or the local timeout passes. Building errors and failed
  // replies alike end as NotRunning.
  auto check = check_provider(*service.transport, provider, Credentials{}, "");
  if (check && check->outcome == CheckOutcome::Passed)
    return ProviderReadiness{ReadinessState::Ready, ""};
  return ProviderReadiness{ReadinessState::NotRunning, ""};
}

ProviderReadiness provider_readiness(const SpeechService& service, const ProviderInfo& provider) {
  if (provider.unavailable) return {ReadinessState::Soon, ""};
  if (provider.is_local) {
    // With a transcription step present, that step alone decides; clean-up is checked only when
    // there is none.
    auto readiness = provider.transcription ? transcription_engine_readiness(service, provider)
                                            : cleanup_engine_readiness(service, provider);
    return readiness.value_or(ProviderReadiness{ReadinessState::Ready, ""});
  }
  if (credential_fields(provider).empty()) return {ReadinessState::Ready, ""};
  // Looks only at the stored credentials and does not contact the provider, so Ready here does not
  // mean the key has been accepted.
  switch (load_credentials(service.credentials, provider.id).state) {
    case CredentialState::Missing:
      return {ReadinessState::NeedsKey, ""};
    case CredentialState::Unusable:
      return {ReadinessState::Error, ""};
    case CredentialState::Found:
      return {ReadinessState::Ready, ""};
  }
  return {ReadinessState::Error, ""};
}

void prepare_speech_engine(const SpeechService& service, const DictationPrefs& settings,
                           std::string_view /*language*/) {
  std::vector<std::string> order =
      step_providers(service_providers(service), Step::transcription, settings.transcribe_provider);
  // Warms the model only when "local" is first in the transcription order, so no engine is loaded
  // for a provider that is merely a later choice.
  if (order.empty() || order.front() != "local" || !service.local) return;
  if (const LocalModel* model = selected_local_model(settings.speech_models))
    warm_local_model(service.local->engine, *service.local->downloads, *model);
}

}  // namespace kiv::speech
