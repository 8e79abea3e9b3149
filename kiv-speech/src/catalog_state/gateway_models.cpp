/*
 * Holds the gateway's model list and keeps it current. The list in memory starts from the saved
 * file or the shipped copy and is replaced when a download yields at least one usable model. All
 * three sources pass through remote_models_from_json, so they obey the same rules. Readers get a
 * shared pointer to an immutable list, taken under gateway_lock, and can walk it without the lock
 * while a refresh swaps in another. A separate gate lets one refresh run at a time.
 */
#include "kiv-speech/catalog_state/gateway_models.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "files/atomic_write.h"
#include "http/fetch.h"
#include "kiv-speech/js_text.h"
#include "shipped_gateway_models.h"

namespace kiv::speech {

namespace {

constexpr auto kGatewayListTimeout = std::chrono::seconds(8);
// 64 MiB, that is 64 * 1024 * 1024 bytes.
constexpr std::size_t kGatewayListBodyLimit = 67'108'864;

// Prices are kept as text whichever way the list writes them. A number is turned into its
// JavaScript spelling, so later code has one form to parse; an empty text or a number that is not
// finite counts as no price.
std::optional<std::string> price_text(const json::Json& pricing, std::string_view key) {
  const json::Json* value = json::find_member(pricing, key);
  if (!value) return std::nullopt;
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (value->is_number()) {
    double number = value->get<double>();
    if (std::isfinite(number)) return js_number_to_text(number);
  }
  return std::nullopt;
}

std::optional<ReasoningOption> reasoning_option(const json::Json& option) {
  auto type = json::get_string(option, "type");
  if (!type) return std::nullopt;
  if (*type == "budget_tokens")
    return BudgetTokens{json::get_number(option, "max"), json::get_number(option, "min")};
  if (*type == "toggle") return Toggle{};
  if (*type != "effort") return std::nullopt;
  const json::Json* values = json::find_member(option, "values");
  if (!values || !values->is_array()) return std::nullopt;
  Effort effort;
  for (const json::Json& value : *values) {
    // One value that is not a string discards the whole option, not just that value.
    if (!value.is_string()) return std::nullopt;
    effort.values.push_back(value.get<std::string>());
  }
  return effort;
}

// The file's modification time in milliseconds since 1970, when readable and not before it.
std::optional<std::int64_t> modified_ms(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return std::nullopt;
  // 12 s and 345,678,900 ns give 12,000 + 345 = 12,345 ms; the rest of the nanoseconds is cut off.
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

// Saved as a whole-file replacement, so a crash mid-write never leaves half
// a list behind; failures keep the list in memory and are not reported.
void save_gateway_file(const std::filesystem::path& folder, const json::Json& reply) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  (void)files::write_file_atomic(folder / kGatewayModelsFile, json::dump_json(reply));
}

}  // namespace

// Only id, name and type are required, and only the id must be non-empty. Anything else that is
// missing or has the wrong type leaves its field unset, so one odd field does not cost the whole
// model.
std::optional<RemoteModel> remote_model_from_json(const json::Json& entry) {
  auto id = json::get_string(entry, "id");
  auto name = json::get_string(entry, "name");
  auto type = json::get_string(entry, "type");
  if (!id || id->empty() || !name || !type) return std::nullopt;
  RemoteModel model;
  model.id = std::move(*id);
  model.name = std::move(*name);
  model.model_type = std::move(*type);
  const json::Json* pricing = json::find_member(entry, "pricing");
  if (pricing && pricing->is_object()) {
    model.pricing.audio_input_token_cost = price_text(*pricing, "audio_input_token_cost");
    model.pricing.input = price_text(*pricing, "input");
    model.pricing.output = price_text(*pricing, "output");
    model.pricing.transcription_duration_cost_per_second =
        price_text(*pricing, "transcription_duration_cost_per_second");
  }
  const json::Json* options = json::find_member(entry, "reasoning_options");
  if (options && options->is_array())
    for (const json::Json& option : *options)
      if (auto read = reasoning_option(option)) model.reasoning_options.push_back(std::move(*read));
  const json::Json* tags = json::find_member(entry, "tags");
  if (tags && tags->is_array())
    for (const json::Json& tag : *tags)
      if (tag.is_string()) model.tags.push_back(tag.get<std::string>());
  const json::Json* temperature = json::find_member(entry, "temperature");
  // Anything but a literal true, a missing member included, reads as false.
  model.temperature = temperature && temperature->is_boolean() && temperature->get<bool>();
  return model;
}

RemoteModelList remote_models_from_json(const json::Json& value) {
  RemoteModelList models;
  const json::Json* data = json::find_member(value, "data");
  if (!data || !data->is_array()) return models;
  for (const json::Json& entry : *data)
    if (auto model = remote_model_from_json(entry)) models.push_back(std::move(*model));
  return models;
}

// Parsed once, on first use, and deliberately never freed, so the reference stays valid even while
// the process exits. If the text does not parse, the list is empty.
const RemoteModelList& shipped_gateway_models() {
  static const RemoteModelList* models = [] {
    auto value = json::parse_json(kShippedGatewayModelsJson);
    return new RemoteModelList(value ? remote_models_from_json(*value) : RemoteModelList{});
  }();
  return *models;
}

const SharedRemoteModels& shared_shipped_gateway_models() {
  // Kept past exit: detached refresh threads may still hold it.
  static const SharedRemoteModels* shared =
      new SharedRemoteModels(std::make_shared<const RemoteModelList>(shipped_gateway_models()));
  return *shared;
}

// The pointer is never null, because the shipped list stands in when nothing better is loaded. A
// caller should hold on to the returned pointer for as long as it uses the models, since a refresh
// may replace the one in the state.
SharedRemoteModels gateway_models(CatalogState& state) {
  std::lock_guard lock(state.gateway_lock);
  if (state.gateway_list && !state.gateway_list->empty()) return state.gateway_list;
  return shared_shipped_gateway_models();
}

std::string gateway_models_fetched_at(CatalogState& state) {
  std::lock_guard lock(state.gateway_lock);
  return state.gateway_fetched_at;
}

void set_gateway_models(CatalogState& state, RemoteModelList models) {
  // An empty list is ignored, so a poor reply cannot push out a good list.
  if (models.empty()) return;
  auto shared = std::make_shared<const RemoteModelList>(std::move(models));
  // The list is built before the lock is taken, so readers wait only for the pointer swap.
  std::lock_guard lock(state.gateway_lock);
  state.gateway_list = std::move(shared);
}

// Blocks until a refresh has ended. A caller that finds one running waits for it and returns
// without starting its own. Otherwise the saved file is applied first, so readers have a list
// during the download, which may take as long as the timeout.
void refresh_gateway_models(CatalogState& state) {
  {
    std::unique_lock gate(state.refresh_gate);
    if (state.refresh_running) {
      state.refresh_done.wait(gate, [&] { return !state.refresh_running; });
      return;
    }
    state.refresh_running = true;
  }

  std::filesystem::path file = state.folder / kGatewayModelsFile;
  RemoteModelList from_file = remote_models_from_json(read_json_file(file));
  if (!from_file.empty()) {
    auto ms = modified_ms(file);
    std::lock_guard lock(state.gateway_lock);
    // The file's time is used only while no time is known; on a later refresh it must not replace
    // the time of a real download.
    if (state.gateway_fetched_at.empty() && ms) state.gateway_fetched_at = iso_timestamp(*ms);
  }
  if (!from_file.empty()) {
    set_gateway_models(state, std::move(from_file));
  } else {
    std::lock_guard lock(state.gateway_lock);
    // A list that is already in memory stays, even though the file gave nothing.
    if (!state.gateway_list || state.gateway_list->empty())
      state.gateway_list = shared_shipped_gateway_models();
  }

  http::PreparedRequest request;
  request.url = state.gateway_models_address;
  auto reply = http::fetch_reply(request, kGatewayListTimeout, nullptr, kGatewayListBodyLimit);
  // A failed request, another status or a body without usable models changes nothing: the list and
  // its time stay as they were.
  if (reply && reply->status >= 200 && reply->status <= 299) {
    auto value = json::parse_json(reply->body);
    RemoteModelList fetched = value ? remote_models_from_json(*value) : RemoteModelList{};
    if (!fetched.empty()) {
      set_gateway_models(state, std::move(fetched));
      {
        std::lock_guard lock(state.gateway_lock);
        state.gateway_fetched_at = iso_timestamp(wall_clock_ms());
      }
      // Saves the reply as received, not the parsed models, so the next start reads it by the same
      // rules. A non-empty fetched list implies that value is set.
      save_gateway_file(state.folder, *value);
    }
  }

  {
    // The flag is cleared under the gate, so a waiter cannot check it, miss the change and then
    // sleep through the notification.
    std::lock_guard gate(state.refresh_gate);
    state.refresh_running = false;
  }
  state.refresh_done.notify_all();
}

void start_gateway_refresh(std::shared_ptr<CatalogState> state) {
  // The thread is detached, so it owns a share of the state; a plain reference could dangle once
  // the service is gone.
  std::thread([state = std::move(state)] { refresh_gateway_models(*state); }).detach();
}

}  // namespace kiv::speech
