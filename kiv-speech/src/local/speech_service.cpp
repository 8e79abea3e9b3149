/*
 * Assembles the speech service from its configuration and answers price questions with the parts
 * it holds. The provider list is either built for the service or the shared built-in one, so
 * readers go through service_providers.
 */
#include "kiv-speech/local/speech_service.h"

#include "kiv-speech/catalog_state/model_price.h"
#include "kiv-speech/catalog_state/price_table.h"
#include "kiv-speech/local/local_speech.h"

namespace kiv::speech {

SpeechService new_speech_service(const SpeechServiceConfig& config) {
  SpeechService service;
  service.credentials = config.credentials;
  service.local = new_local_speech(config.companion_folder, config.models_folder,
                                   config.temporary_folder, config.model_host);
  service.catalog = new_catalog_state(config.config_folder, config.gateway_models_address);
  service.transport = new_http_transport();
  // Held by pointer, so copies of the service share one cell.
  service.speech_helper_present = std::make_shared<OnceCell<bool>>();
  // Without configured hosts the pointer stays null, which service_providers takes as the sign to
  // use the built-in catalogue.
  if (config.provider_hosts)
    service.providers = std::make_shared<const std::vector<ProviderInfo>>(
        build_provider_catalog(*config.provider_hosts));
  return service;
}

const std::vector<ProviderInfo>& service_providers(const SpeechService& service) {
  return service.providers ? *service.providers : provider_catalog();
}

// Combines the service's providers, the price list and the gateway's models; the flag selects the
// transcription or the cleanup step.
std::optional<ModelPrice> model_price_facts(const SpeechService& service,
                                            std::string_view provider_id, bool transcription,
                                            std::string_view model_id) {
  const std::vector<ModelFacts>& prices = price_list(*service.catalog);
  SharedRemoteModels gateway = gateway_models(*service.catalog);
  return price_for_model_step(service_providers(service), provider_id,
                              transcription ? Step::transcription : Step::cleanup, model_id, prices,
                              *gateway);
}

}  // namespace kiv::speech
