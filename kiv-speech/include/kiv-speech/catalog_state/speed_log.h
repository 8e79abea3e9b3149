#pragma once
// How long recent transcriptions and clean-ups took, per step, provider and
// model: kept in memory (at most 20 runs a key) and mirrored whole to
// speed-log.json after every run, so the model lists can show measured speeds.

#include <optional>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "kiv-speech/catalog_state/catalog_state.h"
#include "kiv-speech/providers/catalog_records.h"

namespace kiv::speech {

inline constexpr std::string_view kSpeedLogFile = "speed-log.json";
inline constexpr std::size_t kSpeedLogRunsPerKey = 20;

// "transcribe:openai:gpt-4o-transcribe", "cleanup:gateway:openai/gpt-4.1-nano".
std::string speed_log_key(Step step, std::string_view provider_id, std::string_view model_id);

// Appends one run and rewrites the file. Runs without a model or with a
// duration that is not above zero are dropped. Never fails.
void record_speed(CatalogState& state, Step step, std::string_view provider_id,
                  std::string_view model_id, double ms, std::optional<double> audio_seconds,
                  std::optional<double> completion_tokens);

// The median figures of the key's logged runs; none when it has none (or, for
// a transcription, when no run knows its audio length).
std::optional<ModelSpeed> measured_speed(CatalogState& state, Step step,
                                         std::string_view provider_id, std::string_view model_id);

std::optional<ModelSpeed> speed_from_log(const std::vector<SpeedLogEntry>& entries, Step step);

// The file's well-formed part; anything else reads as an empty log.
SpeedLog speed_log_from_json(const json::Json& value);
json::Json speed_log_to_json(const SpeedLog& log);

}  // namespace kiv::speech
