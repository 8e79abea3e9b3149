/*
 * Connects a speech service to the callbacks that dictation uses, and reports how ready its
 * providers are. The callbacks hold copies of shared handles, so they can outlive the service
 * object they were built from. Readiness is gathered for the whole catalogue in parallel, while a
 * test looks at one provider, over the network or by checking its local engine.
 */
#include "kiv-speech/dictation/service_backends.h"

#include <thread>

#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/provider_check.h"
#include "kiv-speech/catalog_state/speed_log.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/local/local_speech.h"

namespace kiv::speech {

SpeedRecorder speed_recorder(std::shared_ptr<CatalogState> catalog) {
  // The captured pointer keeps the catalogue state alive for as long as the recorder exists.
  return [catalog](Step step, std::string_view provider_id, std::string_view model_id, double ms,
                   std::optional<double> audio_seconds, std::optional<double> completion_tokens) {
    record_speed(*catalog, step, provider_id, model_id, ms, audio_seconds, completion_tokens);
  };
}

SpeechBackends speech_backends(const SpeechService& service) {
  SpeechBackends backends;
  backends.transport = service.transport;
  backends.providers = service.providers;
  backends.load_credentials = credential_loader(service.credentials);
  backends.local = service.local;
  if (service.local) {
    backends.companion_folder = service.local->config.companion_folder;
    backends.temporary_folder = service.local->config.temporary_folder;
  }
  // Without catalogue state these callbacks stay unset, so code that uses them has to test them
  // first, as the dictation job does.
  if (service.catalog) {
    std::shared_ptr<CatalogState> catalog = service.catalog;
    backends.record_speed = speed_recorder(catalog);
    backends.gateway_models = [catalog] { return gateway_models(*catalog); };
    // Captures a copy of the whole service, because the reference parameter may be gone when a
    // price is asked for.
    backends.model_price = [service](std::string_view provider_id, bool transcription,
                                     std::string_view model_id) {
      return model_price_facts(service, provider_id, transcription, model_id);
    };
    backends.refresh_gateway_models = [catalog] { refresh_gateway_models(*catalog); };
  }
  return backends;
}

std::vector<std::pair<std::string, ProviderReadiness>> provider_readiness_overview(
    const SpeechService& service) {
  const std::vector<ProviderInfo>& catalog = service_providers(service);
  // Sized in advance so that each thread writes only its own element and the vector never moves
  // while they run.
  std::vector<std::pair<std::string, ProviderReadiness>> out(catalog.size());
  {
    // The inner scope matters: each jthread joins when the vector is destroyed, so all results are
    // in place before the return.
    std::vector<std::jthread> threads;
    threads.reserve(catalog.size());
    for (std::size_t i = 0; i < catalog.size(); ++i) {
      // The index is captured by value because the loop changes it while threads are running.
      threads.emplace_back([&, i] {
        out[i] = {catalog[i].id, provider_readiness(service, catalog[i])};
      });
    }
  }
  return out;
}

ProviderTest test_provider(const SpeechService& service, std::string_view provider_id,
                           const DictationPrefs& prefs) {
  const std::vector<ProviderInfo>& catalog = service_providers(service);
  const ProviderInfo* provider = find_provider_in(catalog, provider_id);
  // An unknown id and an unavailable provider get the same answer, before any credentials are
  // loaded.
  if (!provider || provider->unavailable) return {"", 7};
  // A probe key check names the step to test. Otherwise it is cleanup, unless the provider offers
  // transcription alone.
  Step step = Step::cleanup;
  if (provider->key_check && provider->key_check->kind == KeyCheck::Kind::Probe)
    step = provider->key_check->step;
  else if (!provider->cleanup && provider->transcription)
    step = Step::transcription;
  const std::string model = selected_model(prefs.speech_models, catalog, step, provider->id);

  auto run_check = [&](const Credentials& credentials) -> ProviderTest {
    if (!service.transport) return {"No network client", 0};
    CheckResult result = check_provider(*service.transport, *provider, credentials, model);
    if (!result) return {display_text(result.error()), 0};
    return {result->message, static_cast<std::uint8_t>(result->outcome)};
  };
  // A remote provider without credentials is answered here, with no request sent.
  if (!provider->is_local) {
    std::optional<Credentials> credentials =
        load_provider_credentials(credential_loader(service.credentials), *provider);
    if (!credentials) return {"", 1};
    return run_check(*credentials);
  }
  // A local provider with an address is checked over the network with empty credentials, and its
  // unreachable outcome is reported as kind 2.
  if (!provider->base_url.empty()) {
    ProviderTest test = run_check({});
    if (test.kind == static_cast<std::uint8_t>(CheckOutcome::Unreachable)) test.kind = 2;
    return test;
  }
  // With no address to call, the engine's own readiness decides, and an absent readiness value is
  // treated like a ready one.
  std::optional<ProviderReadiness> ready = step == Step::transcription
                                               ? transcription_engine_readiness(service, *provider)
                                               : cleanup_engine_readiness(service, *provider);
  if (!ready || ready->state == ReadinessState::Ready) return {"", 3};
  return {ready->detail, 6};
}

}  // namespace kiv::speech
