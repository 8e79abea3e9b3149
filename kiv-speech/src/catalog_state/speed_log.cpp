/*
 * Keeps the latest run times per step, provider and model, and turns them into median speeds.
 * record_speed appends a run to the log in CatalogState and writes the whole log to disk;
 * measured_speed looks a key up and hands its runs to speed_from_log. The log is read from its
 * file on first use by either of them. One lock guards the log in memory and a second the file,
 * with version numbers keeping an older snapshot from replacing a newer one.
 */
#include "kiv-speech/catalog_state/speed_log.h"

#include <cmath>

namespace kiv::speech {

namespace {

// A bad value only drops this optional field; the run itself is kept. Zero is accepted.
std::optional<double> non_negative(const json::Json& entry, std::string_view key) {
  auto value = json::get_number(entry, key);
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return value;
}

// The caller must hold speed_log_lock. File content that is not an object still yields an empty
// log, so it is not read again.
void ensure_loaded(CatalogState& state) {
  if (!state.speed_log)
    state.speed_log = speed_log_from_json(read_json_file(state.folder / kSpeedLogFile));
}

}  // namespace

// Gives for example transcribe:openai:whisper-1. The keys are stored in the file, so a changed
// prefix would cut saved runs off from their model.
std::string speed_log_key(Step step, std::string_view provider_id, std::string_view model_id) {
  std::string key(step == Step::transcription ? "transcribe" : "cleanup");
  key += ':';
  key += provider_id;
  key += ':';
  key += model_id;
  return key;
}

SpeedLog speed_log_from_json(const json::Json& value) {
  SpeedLog log;
  if (!value.is_object()) return log;
  for (const auto& [key, runs] : value.items()) {
    if (!runs.is_array()) continue;
    std::vector<SpeedLogEntry> entries;
    for (const json::Json& run : runs) {
      auto at = json::get_string(run, "at");
      auto ms = json::get_number(run, "ms");
      // A positive ms is required because speed_from_log divides by it.
      if (!at || !ms || !std::isfinite(*ms) || *ms <= 0) continue;
      entries.push_back(
          {*at, *ms, non_negative(run, "audioSeconds"), non_negative(run, "completionTokens")});
    }
    if (entries.empty()) continue;
    // Runs are stored oldest first, so trimming the front keeps the newest.
    if (entries.size() > kSpeedLogRunsPerKey)
      entries.erase(entries.begin(), entries.end() - kSpeedLogRunsPerKey);
    // A key given twice in the file: the parser keeps one member, so keys stay unique.
    log.emplace_back(key, std::move(entries));
  }
  return log;
}

json::Json speed_log_to_json(const SpeedLog& log) {
  json::Json out = json::Json::object();
  for (const auto& [key, entries] : log) {
    json::Json runs = json::Json::array();
    for (const SpeedLogEntry& entry : entries) {
      json::Json run = json::Json::object();
      run["at"] = entry.at;
      run["ms"] = cache_number(entry.ms);
      // Absent values are left out, and speed_log_from_json reads a missing field back as none.
      if (entry.audio_seconds) run["audioSeconds"] = cache_number(*entry.audio_seconds);
      if (entry.completion_tokens) run["completionTokens"] = cache_number(*entry.completion_tokens);
      runs.push_back(std::move(run));
    }
    out[key] = std::move(runs);
  }
  return out;
}

void record_speed(CatalogState& state, Step step, std::string_view provider_id,
                  std::string_view model_id, double ms, std::optional<double> audio_seconds,
                  std::optional<double> completion_tokens) {
  // Written as a negation so that NaN is refused too.
  if (model_id.empty() || !(ms > 0)) return;
  SpeedLogEntry entry{iso_timestamp(wall_clock_ms()), ms, audio_seconds, completion_tokens};
  std::string key = speed_log_key(step, provider_id, model_id);
  json::Json snapshot;
  std::uint64_t version = 0;
  {
    std::lock_guard lock(state.speed_log_lock);
    ensure_loaded(state);
    SpeedLog& log = *state.speed_log;
    auto found =
        std::find_if(log.begin(), log.end(), [&](const auto& pair) { return pair.first == key; });
    if (found == log.end()) {
      log.emplace_back(key, std::vector<SpeedLogEntry>{});
      // emplace_back may have moved the storage, so the iterator is taken anew.
      found = log.end() - 1;
    }
    found->second.push_back(std::move(entry));
    if (found->second.size() > kSpeedLogRunsPerKey)
      found->second.erase(found->second.begin(), found->second.end() - kSpeedLogRunsPerKey);
    // Snapshot and version are taken under one lock, so a higher version contains every run of a
    // lower one. The disk write happens after the lock is released and does not hold up
    // measured_speed.
    snapshot = speed_log_to_json(log);
    version = ++state.speed_log_version;
  }
  std::lock_guard save(state.speed_log_save_lock);
  // If version 6 was saved while version 5 waited, 5 is dropped; its run is already in 6.
  if (version < state.speed_log_saved_version) return;
  save_json_file(state.folder, kSpeedLogFile, snapshot);
  state.speed_log_saved_version = version;
}

std::optional<ModelSpeed> measured_speed(CatalogState& state, Step step,
                                         std::string_view provider_id, std::string_view model_id) {
  std::string key = speed_log_key(step, provider_id, model_id);
  // Held until the speed is computed, since entries refers into the shared log.
  std::lock_guard lock(state.speed_log_lock);
  ensure_loaded(state);
  for (const auto& [logged_key, entries] : *state.speed_log)
    if (logged_key == key) return speed_from_log(entries, step);
  return std::nullopt;
}

std::optional<ModelSpeed> speed_from_log(const std::vector<SpeedLogEntry>& entries, Step step) {
  if (entries.empty()) return std::nullopt;
  ModelSpeed speed;
  // Relies on the newest run being last.
  speed.fetched_at = entries.back().at;
  speed.source = "measured";
  speed.samples = static_cast<std::uint32_t>(entries.size());
  if (step == Step::transcription) {
    std::vector<double> ratios;
    for (const SpeedLogEntry& entry : entries)
      if (entry.audio_seconds) ratios.push_back(*entry.audio_seconds / (entry.ms / 1000));
    if (ratios.empty()) return std::nullopt;
    speed.realtime = median(std::move(ratios));
    return speed;
  }
  std::vector<double> latencies;
  std::vector<double> rates;
  for (const SpeedLogEntry& entry : entries) {
    latencies.push_back(entry.ms);
    // Runs without tokens still count towards latency, so rates can be shorter than latencies, or
    // empty. 120 tokens in 2000 ms give 60 per second.
    if (entry.completion_tokens && *entry.completion_tokens != 0)
      rates.push_back(*entry.completion_tokens / (entry.ms / 1000));
  }
  speed.latency_ms = median(std::move(latencies));
  speed.tokens_per_second = median(std::move(rates));
  return speed;
}

}  // namespace kiv::speech
