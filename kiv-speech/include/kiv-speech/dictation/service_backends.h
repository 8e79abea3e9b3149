#pragma once
// The dictation pipeline's backends made from the speech service's parts:
// the provider view (credential store, catalogue state, transport, catalogue)
// and the local speech half. Start-up builds one record and shares it.

#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv-speech/catalog_state/provider_services.h"
#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/dictation/speech_backends.h"

namespace kiv::speech {

SpeechBackends speech_backends(const ProviderServices& services, std::shared_ptr<LocalSpeech> local);

// Each run goes to the catalogue state's speed log (speed-log.json).
SpeedRecorder speed_recorder(std::shared_ptr<CatalogState> catalog);
// The gateway's current list: the fetched one when there is one, else the shipped one.
std::function<GatewayModelList()> gateway_model_source(std::shared_ptr<CatalogState> catalog);
// A model's price for a step from the catalogue, the price list and the gateway list.
PriceLookup price_lookup(std::shared_ptr<CatalogState> catalog,
                         std::shared_ptr<const std::vector<ProviderInfo>> providers);

// The gateway entry's price for "gateway"; otherwise the catalogue model of
// the step with the price list's facts filled in. None without a price.
std::optional<ModelPrice> price_for_model_step(const std::vector<ProviderInfo>& catalog,
                                               std::string_view provider_id, bool transcription,
                                               std::string_view model_id,
                                               const std::vector<ModelFacts>& price_list,
                                               const std::vector<RemoteModel>& gateway_models);

// Every catalogue provider's readiness, each decided on a thread of its own,
// all joined before it returns; in catalogue order.
std::vector<std::pair<std::string, ProviderReadiness>> provider_readiness_overview(
    const ProviderServices& services);

// What the settings window's test button shows: 0 failed, 1 no key,
// 2 not running, 3 passed, 4 key rejected, 5 timed out, 6 unavailable,
// 7 unknown provider, 8 unreachable; and a detail text.
struct ProviderTest {
  std::string text{};
  std::uint8_t kind = 0;
  bool operator==(const ProviderTest&) const = default;
};

// One check request with the model chosen for the provider's test step.
ProviderTest test_provider(const ProviderServices& services, std::string_view provider_id,
                           const DictationPrefs& prefs);

}  // namespace kiv::speech
