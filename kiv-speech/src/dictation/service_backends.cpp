#include "kiv-speech/dictation/service_backends.h"

#include <thread>

#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/model_options.h"
#include "kiv-speech/catalog_state/price_table.h"
#include "kiv-speech/catalog_state/provider_check.h"
#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/catalog_state/speed_log.h"
#include "kiv-speech/dictation/speech_choice.h"

namespace kiv::speech {

SpeedRecorder speed_recorder(std::shared_ptr<CatalogState> catalog) {
  return [catalog](Step step, std::string_view provider_id, std::string_view model_id, double ms,
                   std::optional<double> audio_seconds, std::optional<double> completion_tokens) {
    record_speed(*catalog, step, provider_id, model_id, ms, audio_seconds, completion_tokens);
  };
}

std::function<GatewayModelList()> gateway_model_source(std::shared_ptr<CatalogState> catalog) {
  return [catalog] { return gateway_models(*catalog); };
}

std::optional<ModelPrice> price_for_model_step(const std::vector<ProviderInfo>& catalog,
                                               std::string_view provider_id, bool transcription,
                                               std::string_view model_id,
                                               const std::vector<ModelFacts>& price_list,
                                               const std::vector<RemoteModel>& gateway_models) {
  const Step step = transcription ? Step::transcription : Step::cleanup;
  if (provider_id == "gateway") {
    for (const ModelOption& option : gateway_options(gateway_models, step, {}, "")) {
      if (option.id == model_id) return option.price;
    }
    return std::nullopt;
  }
  const ProviderInfo* provider = find_provider_in(catalog, provider_id);
  if (!provider) return std::nullopt;
  const std::vector<ModelOption>* models = nullptr;
  if (transcription && provider->transcription) models = &provider->transcription->models;
  if (!transcription && provider->cleanup) models = &provider->cleanup->models;
  ModelOption bare;
  bare.id = std::string(model_id);
  if (models) {
    for (const ModelOption& option : *models) {
      if (option.id == model_id) {
        bare = option;
        break;
      }
    }
  }
  std::vector<ModelOption> priced = apply_model_facts(provider_id, {bare}, price_list);
  if (priced.empty()) return std::nullopt;
  return priced.front().price;
}

PriceLookup price_lookup(std::shared_ptr<CatalogState> catalog,
                         std::shared_ptr<const std::vector<ProviderInfo>> providers) {
  return [catalog, providers](std::string_view provider_id, bool transcription,
                              std::string_view model_id) -> std::optional<ModelPrice> {
    const std::vector<ProviderInfo>& entries = providers ? *providers : provider_catalog();
    GatewayModelList gateway = gateway_models(*catalog);
    return price_for_model_step(entries, provider_id, transcription, model_id, price_list(*catalog),
                                gateway ? *gateway : std::vector<RemoteModel>{});
  };
}

SpeechBackends speech_backends(const ProviderServices& services, std::shared_ptr<LocalSpeech> local) {
  SpeechBackends backends;
  backends.transport = services.transport;
  // Not owned: the catalogue outlives the speech service.
  if (services.providers)
    backends.providers = std::shared_ptr<const std::vector<ProviderInfo>>(std::shared_ptr<void>(), services.providers);
  backends.load_credentials = credential_loader(services.credentials);
  if (local) {
    backends.companion_folder = local->config.companion_folder;
    backends.temporary_folder = local->config.temporary_folder;
  }
  backends.local = std::move(local);
  if (services.catalog) {
    backends.record_speed = speed_recorder(services.catalog);
    backends.gateway_models = gateway_model_source(services.catalog);
    backends.model_price = price_lookup(services.catalog, backends.providers);
    backends.refresh_gateway_models = [catalog = services.catalog] { refresh_gateway_models(*catalog); };
  }
  return backends;
}

std::vector<std::pair<std::string, ProviderReadiness>> provider_readiness_overview(
    const ProviderServices& services) {
  const std::vector<ProviderInfo>& catalog = providers_of(services);
  std::vector<std::pair<std::string, ProviderReadiness>> out(catalog.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(catalog.size());
    for (std::size_t i = 0; i < catalog.size(); ++i) {
      threads.emplace_back([&, i] { out[i] = {catalog[i].id, provider_readiness(services, catalog[i])}; });
    }
  }
  return out;
}

ProviderTest test_provider(const ProviderServices& services, std::string_view provider_id,
                           const DictationPrefs& prefs) {
  const std::vector<ProviderInfo>& catalog = providers_of(services);
  const ProviderInfo* provider = find_provider_in(catalog, provider_id);
  if (!provider || provider->unavailable) return {"", 7};
  Step step = Step::cleanup;
  if (provider->key_check && provider->key_check->kind == KeyCheck::Kind::Probe)
    step = provider->key_check->step;
  else if (!provider->cleanup && provider->transcription)
    step = Step::transcription;
  const std::string model = selected_model(prefs.speech_models, catalog, step, provider->id);

  auto run_check = [&](const Credentials& credentials) -> ProviderTest {
    if (!services.transport) return {"No network client", 0};
    CheckResult result = check_provider(*services.transport, *provider, credentials, model);
    if (!result) return {display_text(result.error()), 0};
    return {result->message, static_cast<std::uint8_t>(result->outcome)};
  };
  if (!provider->is_local) {
    std::optional<Credentials> credentials =
        load_provider_credentials(credential_loader(services.credentials), *provider);
    if (!credentials) return {"", 1};
    return run_check(*credentials);
  }
  if (!provider->base_url.empty()) {
    ProviderTest test = run_check({});
    if (test.kind == static_cast<std::uint8_t>(CheckOutcome::Unreachable)) test.kind = 2;
    return test;
  }
  std::optional<ProviderReadiness> ready = step == Step::transcription
                                               ? transcription_engine_readiness(services, *provider)
                                               : cleanup_engine_readiness(services, *provider);
  if (!ready || ready->state == ReadinessState::Ready) return {"", 3};
  return {ready->detail, 6};
}

}  // namespace kiv::speech
