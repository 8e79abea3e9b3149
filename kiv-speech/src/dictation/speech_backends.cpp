/*
 * Gives read access to the optional parts of the backends, with a fallback for each part that is
 * not set.
 */
#include "kiv-speech/dictation/speech_backends.h"

#include "kiv-speech/local/env_languages.h"

namespace kiv::speech {

const std::vector<ProviderInfo>& catalog_of(const SpeechBackends& backends) {
  // The reference may point into the list held by the backends, so that list must outlive its use.
  return backends.providers ? *backends.providers : provider_catalog();
}

const ProviderInfo* find_backend_provider(const SpeechBackends& backends, std::string_view id) {
  return find_provider_in(catalog_of(backends), id);
}

GatewayModelList gateway_model_snapshot(const SpeechBackends& backends) {
  GatewayModelList list;
  if (backends.gateway_models) list = backends.gateway_models();
  // Callers dereference the list without a test, so null becomes an empty list.
  if (!list) list = std::make_shared<const std::vector<RemoteModel>>();
  return list;
}

std::vector<std::string> environment_languages(const SpeechBackends& backends) {
  // A list that is set but empty still wins over the process environment.
  if (backends.environment_languages) return *backends.environment_languages;
  return speech_languages_from_env();
}

void send_status(const StatusCallback& callback, const DictationStatus& status) {
  // Both tests are needed, since calling an empty std::function throws.
  if (callback && *callback) (*callback)(status);
}

}  // namespace kiv::speech
