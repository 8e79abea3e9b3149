#pragma once
// The AI gateway's serving speeds per model (median latency and throughput of
// the last hour), fetched at most hourly per model, kept in memory and in
// model-speeds.json, and handed to the model lists as facts of "gateway".

#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "kiv-speech/catalog_state/catalog_state.h"

namespace kiv::speech {

inline constexpr std::string_view kModelSpeedsFile = "model-speeds.json";
inline constexpr double kSpeedRefreshMs = 3'600'000;
inline constexpr std::size_t kSpeedWorkers = 6;
inline constexpr std::size_t kSpeedBodyLimit = 4'194'304;  // 4 MiB

// "vendor/model": one slash; letters, digits, "_", "." and "-", and ":" after the slash.
bool is_gateway_model_id(std::string_view id);

// Every byte but ASCII letters, digits and ! ' ( ) * - . _ as "%XX".
std::string encode_path_segment(std::string_view text);

// The models address, "/", the vendor, "/", the model and "/endpoints".
std::string endpoints_url(std::string_view models_address, std::string_view id);

// Fetches the ids whose figures are an hour old or missing (at most six at a
// time) and saves the cache. Blocks until done; one refresh at a time.
void fetch_model_speeds(CatalogState& state, const std::vector<std::string>& ids);

// One record per cached entry that has figures, in cache order.
std::vector<ModelFacts> cached_model_speeds(CatalogState& state);

// The figures of the first endpoint that has a usable latency or throughput.
std::optional<ModelSpeed> speed_from_endpoints(const json::Json& reply, std::string fetched_at);

std::vector<std::string> stale_speed_ids(const std::vector<SpeedCacheEntry>& cache,
                                         const std::vector<std::string>& ids, double now_ms);

std::vector<SpeedCacheEntry> speeds_from_json(const json::Json& value);
json::Json speeds_to_json(const std::vector<SpeedCacheEntry>& cache);

}  // namespace kiv::speech
