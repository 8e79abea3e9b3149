/*
 * Asks a provider for its own model list and turns the reply into options. fetch_model_list builds
 * the request, sends it and hands the JSON to read_model_list, which accepts several reply shapes
 * and drops entries it cannot use. Results have two layers: an error means that the request could
 * not be built or failed, while an empty optional means that the provider has no list to ask for
 * here.
 */
#include "kiv-speech/catalog_state/model_list.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "kiv-speech/js_text.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/web_url.h"

namespace kiv::speech {

namespace {

// A JSON number, or a text that reads as one, finite and not below zero.
std::optional<double> listed_price(const json::Json* value) {
  if (!value) return std::nullopt;
  std::optional<double> number;
  if (value->is_number()) number = value->get<double>();
  if (value->is_string()) number = js_number(value->get_ref<const std::string&>());
  // Zero is kept as a real price, while a negative figure is treated as not given.
  if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> listed_size(const json::Json* value) {
  if (!value) return std::nullopt;
  std::optional<double> number;
  if (value->is_number()) number = value->get<double>();
  if (value->is_string()) number = js_number(value->get_ref<const std::string&>());
  // Unlike a price, a size of zero counts as unknown.
  if (!number || !std::isfinite(*number) || !(*number > 0)) return std::nullopt;
  // The limit is 2 to the power 64, one above the largest value the type holds. Converting a
  // double that large is undefined behaviour, so it is capped first; smaller values lose their
  // fraction.
  if (*number >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(*number);
}

std::optional<std::string> non_empty_string(const json::Json& entry, std::string_view key) {
  auto text = json::get_string(entry, key);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Accepts a bare array or an object with the array under "data" or "models", tried in that order.
// The pointer leads into the given value and is valid only as long as that value is.
const json::Json* list_entries(const json::Json& value) {
  if (value.is_array()) return &value;
  for (std::string_view key : {"data", "models"}) {
    const json::Json* member = json::find_member(value, key);
    if (member && member->is_array()) return member;
  }
  return nullptr;
}

}  // namespace

SpeechResult<std::optional<http::PreparedRequest>> model_list_request(
    const ProviderInfo& provider, const Credentials& credentials) {
  const ModelListSpec& list = provider.model_list;
  if (list.kind == ModelListKind::OllamaTags) {
    auto url = parse_web_url(provider.base_url);
    // Only the origin is used, so a path in base_url does not end up in front of /api/tags.
    std::optional<std::string> origin = url ? url->origin() : std::nullopt;
    if (!origin) return std::unexpected(SpeechError::message("Invalid URL: " + provider.base_url));
    http::PreparedRequest request;
    request.url = *origin + "/api/tags";
    return request;
  }
  // Success without a request: the caller is to keep the models it already has.
  if (list.kind != ModelListKind::OpenAiList) return std::optional<http::PreparedRequest>{};
  // A named empty set lets the choice below bind to a reference, so the credentials are not
  // copied.
  static const Credentials kNone;
  auto request =
      prepare_request(provider, list.send_key ? credentials : kNone, list.path, RequestSpec{});
  if (!request) return std::unexpected(request.error());
  return std::optional<http::PreparedRequest>(std::move(*request));
}

SpeechResult<std::optional<std::vector<ModelOption>>> fetch_model_list(
    const HttpTransport& transport, const ProviderInfo& provider, const Credentials& credentials,
    Step step, const std::string& fetched_at) {
  auto request = model_list_request(provider, credentials);
  if (!request) return std::unexpected(request.error());
  if (!*request) return std::optional<std::vector<ModelOption>>{};
  // Both limits are converted to nanoseconds, so the two branches have one type whatever units the
  // constants use.
  std::chrono::nanoseconds timeout = provider.is_local
                                         ? std::chrono::nanoseconds(kLocalListTimeout)
                                         : std::chrono::nanoseconds(kCloudListTimeout);
  auto value =
      send_json_request(transport, provider, credentials, **request, timeout, std::nullopt);
  if (!value) return std::unexpected(to_speech_error(value.error()));
  return std::optional<std::vector<ModelOption>>(
      read_model_list(provider, step, *value, fetched_at));
}

std::vector<ModelOption> read_model_list(const ProviderInfo& provider, Step step,
                                         const json::Json& value, const std::string& fetched_at) {
  std::vector<ModelOption> options;
  const json::Json* entries = list_entries(value);
  if (!entries) return options;
  // Stays null for other list kinds, which then accept each valid id.
  ModelFilter filter = nullptr;
  if (provider.model_list.kind == ModelListKind::OpenAiList)
    filter = step == Step::transcription ? provider.model_list.transcription_filter
                                         : provider.model_list.chat_filter;
  std::unordered_set<std::string> seen;
  for (const json::Json& entry : *entries) {
    if (!entry.is_object()) continue;
    auto id = json::get_string(entry, "id");
    // The name stands in only when there is no "id" string; an empty id is not replaced, and the
    // entry is skipped.
    if (!id) id = json::get_string(entry, "name");
    if (!id || id->empty()) continue;
    ModelOption option;
    // Label by preference: display_name, then name, then the id, with empty texts passed over.
    option.name = non_empty_string(entry, "display_name")
                      .value_or(non_empty_string(entry, "name").value_or(*id));
    if (const json::Json* pricing = json::find_member(entry, "pricing");
        pricing && pricing->is_object()) {
      auto prompt = listed_price(json::find_member(*pricing, "prompt"));
      auto completion = listed_price(json::find_member(*pricing, "completion"));
      // One listed side is enough, and the other then counts as zero. With neither, the price
      // stays unset, so apply_model_facts can still fill it in.
      if (prompt || completion) {
        ModelPrice price;
        // Listed prices are per token: 0.00000015 becomes 0.15 per million.
        price.input_per_million = prompt.value_or(0) * 1'000'000;
        price.output_per_million = completion.value_or(0) * 1'000'000;
        price.fetched_at = fetched_at;
        price.source = provider.id;
        option.price = std::move(price);
      }
    }
    if (provider.is_local) option.size_bytes = listed_size(json::find_member(entry, "size"));
    // The first accepted entry for an id wins. Ids are recorded only after the checks below,
    // before the move empties the string.
    if (seen.contains(*id)) continue;
    if (!is_valid_model_id(*id) || (filter && !filter(*id))) continue;
    seen.insert(*id);
    option.id = std::move(*id);
    options.push_back(std::move(option));
  }
  return options;
}

}  // namespace kiv::speech
