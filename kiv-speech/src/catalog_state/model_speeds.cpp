/*
 * Keeps a cache of gateway model speeds in CatalogState and on disk, and refreshes the entries
 * that have grown old. fetch_model_speeds picks the stale ids, requests their endpoint figures on
 * worker threads, merges the answers into the cache and saves it, while cached_model_speeds turns
 * the cache into ModelFacts without using the network. speeds_lock guards the cache and is not
 * held during requests. speeds_refresh_lock is held for a whole refresh, so two never overlap on
 * one state, and it is taken before speeds_lock.
 */
#include "kiv-speech/catalog_state/model_speeds.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <thread>

#include "http/fetch.h"

namespace kiv::speech {

namespace {

constexpr auto kSpeedTimeout = std::chrono::seconds(6);
// Bounds the times accepted from the cache file. It is far below the int64 limit of about 9.2e18,
// so the cast to std::int64_t in speeds_from_json stays in range.
constexpr double kLargestAtMs = 8.64e15;

bool is_id_byte(unsigned char c, bool colon) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '-' || (colon && c == ':');
}

// Zero passes; a missing value, a non-number, a negative or a non-finite number gives nullopt.
std::optional<double> usable(const json::Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  double number = value->get<double>();
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return number;
}

// The number at key, then "p50", when every step is an object.
std::optional<double> endpoint_figure(const json::Json& endpoint, std::string_view key) {
  const json::Json* window = json::find_member(endpoint, key);
  if (!window) return std::nullopt;
  return usable(json::find_member(*window, "p50"));
}

json::Json speed_number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;  // always a fraction: 350 is written 350.0
}

// The caller must hold speeds_lock, because this may fill speeds_cache. The file is read only
// while the cache is unset; after that the copy in memory is the one used.
void ensure_loaded(CatalogState& state) {
  if (!state.speeds_cache)
    state.speeds_cache = speeds_from_json(read_json_file(state.folder / kModelSpeedsFile));
}

struct SpeedResult {
  std::string id;
  std::optional<ModelSpeed> speed;
  double at = 0;
};

}  // namespace

// Accepts exactly one slash with text on both sides, and a colon only after it: "a/b:c" passes,
// while "a:b/c", "/b", "a/" and "a/b/c" fail. A second slash is caught by is_id_byte, which does
// not allow it.
bool is_gateway_model_id(std::string_view id) {
  std::size_t slash = id.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == id.size()) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == slash) continue;
    if (!is_id_byte(static_cast<unsigned char>(id[i]), i > slash)) return false;
  }
  return true;
}

std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) ||
        std::string_view("!'()*-._").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    // The high four bits come first, then the low four: ':' is 0x3A and becomes "%3A".
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Encodes the two halves of the id separately so that the slash between them stays a path
// separator: "a/b:c" ends the address with "/a/b%3Ac/endpoints".
std::string endpoints_url(std::string_view models_address, std::string_view id) {
  std::size_t slash = id.find('/');
  std::string url(models_address);
  url += '/';
  url += encode_path_segment(id.substr(0, slash));
  url += '/';
  url += encode_path_segment(slash == std::string_view::npos ? std::string_view{}
                                                             : id.substr(slash + 1));
  url += "/endpoints";
  return url;
}

std::optional<ModelSpeed> speed_from_endpoints(const json::Json& reply, std::string fetched_at) {
  const json::Json* data = json::find_member(reply, "data");
  const json::Json* endpoints =
      data && data->is_object() ? json::find_member(*data, "endpoints") : nullptr;
  if (!endpoints || !endpoints->is_array()) return std::nullopt;
  for (const json::Json& endpoint : *endpoints) {
    auto latency = endpoint_figure(endpoint, "latency_last_1h");
    auto throughput = endpoint_figure(endpoint, "throughput_last_1h");
    // The first endpoint with either figure decides the result; later ones are neither compared
    // nor averaged.
    if (!latency && !throughput) continue;
    ModelSpeed speed;
    speed.latency_ms = latency;
    // A rate of zero is left unset, so latency 350 with throughput 0 yields a speed holding only
    // the latency.
    if (throughput && *throughput > 0) speed.tokens_per_second = throughput;
    speed.source = "vercel-speed";
    speed.fetched_at = std::move(fetched_at);
    return speed;
  }
  return std::nullopt;
}

std::vector<SpeedCacheEntry> speeds_from_json(const json::Json& value) {
  std::vector<SpeedCacheEntry> cache;
  if (!value.is_object()) return cache;
  for (const auto& [id, member] : value.items()) {
    auto at = json::get_number(member, "at");
    // The comparison is negated so that a NaN time, for which every comparison is false, is
    // rejected too.
    if (!at || !is_gateway_model_id(id) || !(std::fabs(*at) <= kLargestAtMs)) continue;
    // An entry without usable figures is still kept with its time, so a model known to have no
    // speed is not requested again until that time is old enough.
    SpeedCacheEntry entry{id, std::nullopt, *at};
    const json::Json* stored = json::find_member(member, "speed");
    if (stored && stored->is_object()) {
      auto latency = usable(json::find_member(*stored, "latencyMs"));
      auto rate = usable(json::find_member(*stored, "tokensPerSecond"));
      if (latency || rate) {
        ModelSpeed speed;
        speed.latency_ms = latency;
        speed.tokens_per_second = rate;
        speed.source = "vercel-speed";
        // The timestamp is rebuilt from "at"; the stored "fetchedAt" text is not read.
        speed.fetched_at = iso_timestamp(static_cast<std::int64_t>(std::trunc(*at)));
        entry.speed = std::move(speed);
      }
    }
    cache.push_back(std::move(entry));
  }
  return cache;
}

json::Json speeds_to_json(const std::vector<SpeedCacheEntry>& cache) {
  json::Json out = json::Json::object();
  for (const SpeedCacheEntry& entry : cache) {
    json::Json member = json::Json::object();
    member["at"] = cache_number(entry.at);
    if (!entry.speed) {
      member["speed"] = nullptr;
    } else {
      const ModelSpeed& speed = *entry.speed;
      json::Json figures = json::Json::object();
      figures["fetchedAt"] = speed.fetched_at;
      figures["source"] = speed.source;
      if (speed.latency_ms) figures["latencyMs"] = speed_number(*speed.latency_ms);
      if (speed.realtime) figures["realtime"] = speed_number(*speed.realtime);
      if (speed.samples) figures["samples"] = *speed.samples;
      if (speed.tokens_per_second)
        figures["tokensPerSecond"] = speed_number(*speed.tokens_per_second);
      member["speed"] = std::move(figures);
    }
    out[entry.id] = std::move(member);
  }
  return out;
}

std::vector<std::string> stale_speed_ids(const std::vector<SpeedCacheEntry>& cache,
                                         const std::vector<std::string>& ids, double now_ms) {
  std::vector<std::string> stale;
  for (const std::string& id : ids) {
    if (!is_gateway_model_id(id)) continue;
    // A repeated id is queued once, which keeps two workers from requesting the same model.
    if (std::find(stale.begin(), stale.end(), id) != stale.end()) continue;
    // An id with no cache entry keeps time 0, which makes its age the whole of now_ms and so marks
    // it stale under an ordinary clock.
    double at = 0;
    for (const SpeedCacheEntry& entry : cache)
      if (entry.id == id) at = entry.at;
    if (now_ms - at >= kSpeedRefreshMs) stale.push_back(id);
  }
  return stale;
}

void fetch_model_speeds(CatalogState& state, const std::vector<std::string>& ids) {
  std::lock_guard refresh(state.speeds_refresh_lock);
  double now = static_cast<double>(wall_clock_ms());
  std::deque<std::string> queue;
  {
    // Held only while the queue is chosen, so cached_model_speeds need not wait for the requests
    // that follow.
    std::lock_guard lock(state.speeds_lock);
    ensure_loaded(state);
    for (std::string& id : stale_speed_ids(*state.speeds_cache, ids, now))
      queue.push_back(std::move(id));
  }
  if (queue.empty()) return;

  std::mutex queue_lock;
  std::mutex results_lock;
  std::vector<SpeedResult> results;
  auto worker = [&] {
    for (;;) {
      std::string id;
      {
        std::lock_guard lock(queue_lock);
        if (queue.empty()) return;
        id = std::move(queue.front());
        queue.pop_front();
      }
      http::PreparedRequest request;
      request.url = endpoints_url(state.gateway_models_address, id);
      auto reply = http::fetch_reply(request, kSpeedTimeout, nullptr, kSpeedBodyLimit);
      // A failed request, a status outside 200 to 299 or a body that does not parse leaves no
      // result. The old entry and its time stay as they were, and the id is still stale at the
      // next refresh.
      if (!reply || reply->status < 200 || reply->status > 299) continue;
      auto value = json::parse_json(reply->body);
      if (!value) continue;
      std::int64_t at = wall_clock_ms();
      auto speed = speed_from_endpoints(*value, iso_timestamp(at));
      // Taken after the request and the parsing, so workers wait for each other only while
      // appending.
      std::lock_guard lock(results_lock);
      results.push_back({std::move(id), std::move(speed), static_cast<double>(at)});
    }
  };
  {
    // The jthread destructors join at the end of this block. The workers hold references to the
    // queue, the locks and the results, and the join is what allows results to be read below
    // without results_lock.
    std::vector<std::jthread> workers;
    // Read before the first worker starts, so queue_lock is not needed here. Three queued ids
    // start at most three threads.
    std::size_t count = std::min(queue.size(), kSpeedWorkers);
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back(worker);
  }

  json::Json snapshot;
  {
    std::lock_guard lock(state.speeds_lock);
    ensure_loaded(state);
    std::vector<SpeedCacheEntry>& cache = *state.speeds_cache;
    for (SpeedResult& result : results) {
      auto found = std::find_if(cache.begin(), cache.end(), [&](const SpeedCacheEntry& entry) {
        return entry.id == result.id;
      });
      if (found != cache.end()) {
        // Replaces the speed even when the new one is empty, so figures the gateway no longer
        // reports disappear from the cache.
        found->speed = std::move(result.speed);
        found->at = result.at;
      } else {
        cache.push_back({std::move(result.id), std::move(result.speed), result.at});
      }
    }
    snapshot = speeds_to_json(cache);
  }
  // Written after speeds_lock is released, so readers do not wait for the disk. The refresh lock
  // is still held, which keeps an older snapshot from overwriting a newer one.
  save_json_file(state.folder, kModelSpeedsFile, snapshot);
}

std::vector<ModelFacts> cached_model_speeds(CatalogState& state) {
  std::lock_guard lock(state.speeds_lock);
  ensure_loaded(state);
  std::vector<ModelFacts> facts;
  for (const SpeedCacheEntry& entry : *state.speeds_cache) {
    if (!entry.speed) continue;
    ModelFacts record;
    record.speed = entry.speed;
    record.model_id = entry.id;
    record.provider_id = "gateway";
    facts.push_back(std::move(record));
  }
  return facts;
}

}  // namespace kiv::speech
