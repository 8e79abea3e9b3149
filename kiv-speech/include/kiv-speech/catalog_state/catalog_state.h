#pragma once
// The state the model lists share with their background threads: the speed
// log, the gateway's endpoint speeds, the gateway's model list and the price
// list, each with its own lock, and the small file routines they save with.
// Created once with the speech service and shared by reference counting.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/remote_model.h"

namespace kiv::speech {

struct SpeedLogEntry {
  std::string at{};
  double ms = 0;
  std::optional<double> audio_seconds{};
  std::optional<double> completion_tokens{};
  bool operator==(const SpeedLogEntry&) const = default;
};
using SpeedLog = std::vector<std::pair<std::string, std::vector<SpeedLogEntry>>>;

struct SpeedCacheEntry {
  std::string id{};
  std::optional<ModelSpeed> speed{};
  double at = 0;
};

using RemoteModelList = std::vector<RemoteModel>;
using SharedRemoteModels = std::shared_ptr<const RemoteModelList>;

struct CatalogState {
  CatalogState(std::filesystem::path folder, std::string gateway_models_address)
      : folder(std::move(folder)), gateway_models_address(std::move(gateway_models_address)) {}
  CatalogState(const CatalogState&) = delete;
  CatalogState& operator=(const CatalogState&) = delete;

  const std::filesystem::path folder;
  const std::string gateway_models_address;

  std::mutex gateway_lock;
  std::string gateway_fetched_at{};
  SharedRemoteModels gateway_list{};

  std::mutex refresh_gate;
  bool refresh_running = false;
  std::condition_variable refresh_done;

  std::once_flag price_list_once;
  std::vector<ModelFacts> price_list{};

  std::mutex speeds_lock;
  std::optional<std::vector<SpeedCacheEntry>> speeds_cache{};
  std::mutex speeds_refresh_lock;

  std::mutex speed_log_lock;
  std::optional<SpeedLog> speed_log{};
  // Saves of the speed log land in the order their snapshots were taken: a
  // slower writer with an older snapshot never overwrites a newer file.
  std::uint64_t speed_log_version = 0;
  std::mutex speed_log_save_lock;
  std::uint64_t speed_log_saved_version = 0;
};

std::shared_ptr<CatalogState> new_catalog_state(std::filesystem::path folder,
                                                std::string gateway_models_address);

// "2026-10-28T20:50:27.284Z": UTC, proleptic Gregorian, milliseconds.
std::string iso_timestamp(std::int64_t ms_since_epoch);
// The wall clock in milliseconds since 1970; 0 before it.
std::int64_t wall_clock_ms();

// None for an empty list; the middle value, or the mean of the two middle ones.
std::optional<double> median(std::vector<double> values);

// A number for the cache files: null when not finite, an integer when whole
// and below 2^53 in magnitude, a fraction otherwise.
json::Json cache_number(double value);

// The whole file parsed; null when it is missing, unreadable or not JSON.
json::Json read_json_file(const std::filesystem::path& path);

// Creates the folder, then replaces folder/name with the compact JSON text
// all at once. A failure prints "could not save <name> <error>" and is
// otherwise dropped: callers keep their state in memory.
void save_json_file(const std::filesystem::path& folder, std::string_view name,
                    const json::Json& value);

}  // namespace kiv::speech
