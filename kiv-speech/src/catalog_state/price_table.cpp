/*
 * Builds the list of known model prices as ModelFacts from two sources: a JSON snapshot compiled
 * into the program and the prices in the provider catalogue. The snapshot is parsed into a
 * PriceSnapshot and flattened to one fact per model, then the catalogue facts are appended.
 * price_list does this once for each CatalogState and hands out the stored result from then on.
 */
#include "kiv-speech/catalog_state/price_table.h"

#include <cmath>

namespace kiv::speech {

namespace {

// Only the rows whose prices are known for certain; a model missing here
// falls back to the catalogue's and the gateway's prices, or shows none.
constexpr std::string_view kShippedPriceSnapshot =
    R"json({"fetchedAt":"2026-10-28T20:50:27.284Z","providers":{
"anthropic":{"claude-opus-4-5":[5,25]},
"bedrock":{"us.anthropic.claude-opus-4-1-20250805-v1:0":[15,75]},
"groq":{"allam-2-7b":[0,0]},
"openai":{"gpt-4.1-nano":[0.1,0.4]},
"sarvam":{"sarvam-105b":[0.15790269,0.63161075]}}})json";

// Zero is a valid price, so a [0,0] row is kept as free rather than treated as unknown.
std::optional<double> price_figure(const json::Json& value) {
  if (!value.is_number()) return std::nullopt;
  double number = value.get<double>();
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return number;
}

}  // namespace

// Only a missing or non-object "providers" fails the whole snapshot. Bad providers and bad rows
// are skipped one by one, and a missing "fetchedAt" becomes an empty string.
std::optional<PriceSnapshot> price_snapshot_from_json(const json::Json& value) {
  const json::Json* providers = json::find_member(value, "providers");
  if (!providers || !providers->is_object()) return std::nullopt;
  PriceSnapshot snapshot;
  snapshot.fetched_at = json::get_string(value, "fetchedAt").value_or("");
  for (const auto& [provider_id, models] : providers->items()) {
    if (!models.is_object()) continue;
    std::vector<SnapshotModel> rows;
    for (const auto& [model_id, row] : models.items()) {
      // A row is [input, output] in price per million tokens; further elements are ignored. Both
      // figures must be usable, so [5,null] drops the row instead of giving half a price.
      if (!row.is_array() || row.size() < 2) continue;
      auto input = price_figure(row[0]);
      auto output = price_figure(row[1]);
      if (!input || !output) continue;
      rows.push_back({model_id, *input, *output});
    }
    snapshot.providers.emplace_back(provider_id, std::move(rows));
  }
  return snapshot;
}

std::vector<ModelFacts> snapshot_price_facts(const PriceSnapshot& snapshot) {
  std::vector<ModelFacts> facts;
  for (const auto& [provider_id, rows] : snapshot.providers) {
    for (const SnapshotModel& row : rows) {
      ModelPrice price;
      price.input_per_million = row.input_per_million;
      price.output_per_million = row.output_per_million;
      price.fetched_at = snapshot.fetched_at;
      price.source = std::string(kPriceSnapshotSource);
      facts.push_back({std::move(price), std::nullopt, row.model_id, provider_id, std::nullopt});
    }
  }
  return facts;
}

std::vector<ModelFacts> catalog_price_facts(const std::vector<ProviderInfo>& catalog) {
  std::vector<ModelFacts> facts;
  // Models without a price add no fact. A model listed under both steps with a price in each adds
  // two, the clean-up one first.
  auto add = [&](const ProviderInfo& provider, const std::vector<ModelOption>& models) {
    for (const ModelOption& model : models)
      if (model.price)
        facts.push_back({model.price, std::nullopt, model.id, provider.id, std::nullopt});
  };
  for (const ProviderInfo& provider : catalog) {
    if (provider.cleanup) add(provider, provider.cleanup->models);
    if (provider.transcription) add(provider, provider.transcription->models);
  }
  return facts;
}

const std::vector<ModelFacts>& catalog_price_facts() {
  // Built on first use, which C++ makes thread-safe, and deliberately not freed, so the returned
  // reference stays valid even while other static objects are being destroyed at exit.
  static const auto* facts = new std::vector<ModelFacts>(catalog_price_facts(provider_catalog()));
  return *facts;
}

std::vector<ModelFacts> shipped_price_snapshot() {
  std::vector<ModelFacts> facts;
  // If the snapshot could not be read, the list would still hold the catalogue's prices.
  if (auto value = json::parse_json(kShippedPriceSnapshot))
    if (auto snapshot = price_snapshot_from_json(*value)) facts = snapshot_price_facts(*snapshot);
  const auto& catalog = catalog_price_facts();
  // Snapshot facts come first and catalogue facts after them, without removing duplicates, so a
  // model may appear twice.
  facts.insert(facts.end(), catalog.begin(), catalog.end());
  return facts;
}

const std::vector<ModelFacts>& price_list(CatalogState& state) {
  // Concurrent first callers wait here until the list is filled. The reference returned below
  // points into state and must not outlive it.
  std::call_once(state.price_list_once, [&] { state.price_list = shipped_price_snapshot(); });
  return state.price_list;
}

}  // namespace kiv::speech
