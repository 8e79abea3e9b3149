#pragma once
// The price the dictation's cost figures use for one model and step.

#include <optional>
#include <string_view>
#include <vector>

#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {

// "gateway": the price of the gateway list's entry with that id. Any other
// provider: the price of the model among the catalogue's models of the step
// (a model the catalogue does not list counts as a bare entry), completed
// from the price list. None when no price is known.
std::optional<ModelPrice> price_for_model_step(const std::vector<ProviderInfo>& catalog,
                                               std::string_view provider_id, Step step,
                                               std::string_view model_id,
                                               const std::vector<ModelFacts>& price_list,
                                               const RemoteModelList& gateway_list);

}  // namespace kiv::speech
