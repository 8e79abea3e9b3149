/*
 * Looks up the price of one model for one step. The "gateway" provider is answered from
 * gateway_list alone; other providers start from their catalogue entry and go through
 * apply_model_facts with price_list. An empty result means no price was found.
 */
#include "kiv-speech/catalog_state/model_price.h"

#include <algorithm>

#include "kiv-speech/catalog_state/model_options.h"

namespace kiv::speech {

std::optional<ModelPrice> price_for_model_step(const std::vector<ProviderInfo>& catalog,
                                               std::string_view provider_id, Step step,
                                               std::string_view model_id,
                                               const std::vector<ModelFacts>& price_list,
                                               const RemoteModelList& gateway_list) {
  if (provider_id == "gateway") {
    auto found = std::find_if(gateway_list.begin(), gateway_list.end(),
                              [&](const RemoteModel& model) { return model.id == model_id; });
    if (found == gateway_list.end()) return std::nullopt;
    return gateway_option(*found, "", false).price;
  }
  // Starts from the bare id, so a model the catalogue does not list, or a provider it does not
  // hold, still reaches apply_model_facts with price_list instead of returning early.
  ModelOption option;
  option.id = std::string(model_id);
  if (const ProviderInfo* provider = find_provider_in(catalog, provider_id)) {
    const std::vector<ModelOption>* models = nullptr;
    if (step == Step::transcription && provider->transcription)
      models = &provider->transcription->models;
    if (step == Step::cleanup && provider->cleanup) models = &provider->cleanup->models;
    if (models) {
      auto listed = std::find_if(models->begin(), models->end(),
                                 [&](const ModelOption& model) { return model.id == model_id; });
      if (listed != models->end()) option = *listed;
    }
  }
  // One option goes in, and front() relies on one coming back.
  return apply_model_facts(provider_id, {option}, price_list).front().price;
}

}  // namespace kiv::speech
