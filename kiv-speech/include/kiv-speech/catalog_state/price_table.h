#pragma once
// What models cost: the price snapshot shipped with the program and the
// prices written into the provider catalogue, joined once into one list.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {

// The name of the public model catalogue the snapshot was taken from.
inline constexpr std::string_view kPriceSnapshotSource = "models.dev";

struct SnapshotModel {
  std::string model_id{};
  double input_per_million = 0;
  double output_per_million = 0;
};
struct PriceSnapshot {
  std::string fetched_at{};
  std::vector<std::pair<std::string, std::vector<SnapshotModel>>> providers{};
};

// None when the value has no "providers" object; malformed rows are dropped.
std::optional<PriceSnapshot> price_snapshot_from_json(const json::Json& value);
std::vector<ModelFacts> snapshot_price_facts(const PriceSnapshot& snapshot);

// Every priced built-in model of the catalogue: clean-up models, then
// transcription models, provider by provider.
std::vector<ModelFacts> catalog_price_facts(const std::vector<ProviderInfo>& catalog);
// The same for the program's catalogue, built once.
const std::vector<ModelFacts>& catalog_price_facts();

// The shipped snapshot's records, then the catalogue's.
std::vector<ModelFacts> shipped_price_snapshot();

// The state's price list, built on first use and then never changed.
const std::vector<ModelFacts>& price_list(CatalogState& state);

}  // namespace kiv::speech
