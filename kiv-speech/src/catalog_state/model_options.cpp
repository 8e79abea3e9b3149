/*
 * Assembles the models offered for a provider and a step. list_model_options checks the request,
 * and model_options picks the base list: the gateway's list, a fetched one or the built-in one.
 * Measured speeds are then laid over it, and apply_model_facts fills what is still empty from
 * cached speeds and the price table. That order sets the precedence, because the last stage never
 * replaces a value. Sorting by price or speed is a separate step on a finished list, and gateway
 * lists arrive with their own order.
 */
#include "kiv-speech/catalog_state/model_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/model_list.h"
#include "kiv-speech/catalog_state/model_speeds.h"
#include "kiv-speech/catalog_state/price_table.h"
#include "kiv-speech/catalog_state/speed_log.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A gateway price text that reads as a finite number.
std::optional<double> counts(const std::optional<std::string>& text) {
  // A missing text, one that is not a number and an infinite one all count as no price; zero
  // counts as a price.
  if (!text) return std::nullopt;
  auto number = js_number(*text);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

bool has_tag(const RemoteModel& model, std::string_view tag) {
  return std::find(model.tags.begin(), model.tags.end(), tag) != model.tags.end();
}

// Models tagged for websocket transcription are left out, and so never appear among the gateway's
// transcription options.
bool is_batch_transcription(const RemoteModel& model) {
  return model.model_type == "transcription" && !has_tag(model, "websocket-transcription");
}

// A per-minute price comes first, otherwise the sum of the two token prices, with a missing side
// as zero. No figure at all gives infinity, which puts the option last in ascending order.
double price_key(const ModelOption& option) {
  if (!option.price) return kInfinity;
  const ModelPrice& price = *option.price;
  if (price.per_minute) return *price.per_minute;
  if (!price.input_per_million && !price.output_per_million) return kInfinity;
  return price.input_per_million.value_or(0) + price.output_per_million.value_or(0);
}

double speed_key(const ModelOption& option) {
  if (!option.speed) return -kInfinity;
  const ModelSpeed& speed = *option.speed;
  if (speed.realtime) return *speed.realtime;
  if (speed.tokens_per_second) return *speed.tokens_per_second;
  // Latency is inverted so that higher means faster, as with the other figures: 250 ms gives 4 and
  // 500 ms gives 2. The test for zero avoids the division.
  if (speed.latency_ms && *speed.latency_ms > 0) return 1000 / *speed.latency_ms;
  return -kInfinity;
}

std::vector<ModelOption> built_in_models(const ProviderInfo& provider, Step step) {
  if (step == Step::transcription)
    return provider.transcription ? provider.transcription->models : std::vector<ModelOption>{};
  return provider.cleanup ? provider.cleanup->models : std::vector<ModelOption>{};
}

}  // namespace

// Builds an option from a gateway entry, turning per-token prices into prices per million and
// per-second prices into prices per minute.
ModelOption gateway_option(const RemoteModel& model, const std::string& fetched_at, bool featured) {
  ModelOption option;
  option.id = model.id;
  option.name = model.name;
  if (featured) option.recommended = true;
  ModelPrice price;
  price.fetched_at = fetched_at;
  price.source = "vercel-ai-gateway";
  if (is_batch_transcription(model)) {
    // 0.0001 per second becomes 0.006 per minute. Without a duration price the option carries no
    // price, even if token prices are listed, and the price table may supply one later.
    if (auto per_second = counts(model.pricing.transcription_duration_cost_per_second)) {
      price.per_minute = *per_second * 60;
      option.price = std::move(price);
    }
    return option;
  }
  auto input = counts(model.pricing.input);
  auto output = counts(model.pricing.output);
  if (input) price.input_per_million = *input * 1'000'000;
  if (output) price.output_per_million = *output * 1'000'000;
  // The price is attached only if there is a figure; an empty record with just a source would keep
  // apply_model_facts from filling it.
  if (input || output) option.price = std::move(price);
  return option;
}

// Yields a figure for ordering only. For transcription the first readable price counts, in the
// order duration, audio token, input; with none the model goes last. For other steps input and
// output are added and a missing side is zero.
double gateway_sort_key(const RemoteModel& model, Step step) {
  const RemotePricing& pricing = model.pricing;
  if (step == Step::transcription) {
    for (const auto* text : {&pricing.transcription_duration_cost_per_second,
                             &pricing.audio_input_token_cost, &pricing.input})
      if (auto figure = counts(*text)) return *figure;
    return kInfinity;
  }
  return counts(pricing.input).value_or(0) + counts(pricing.output).value_or(0);
}

// Puts the preferred models first, in the order of preferred_ids, and the rest behind them by
// ascending price. Preferred ids that are not in the list are passed over.
std::vector<ModelOption> gateway_options(const RemoteModelList& models, Step step,
                                         std::span<const std::string_view> preferred_ids,
                                         const std::string& fetched_at) {
  std::vector<const RemoteModel*> candidates;
  // The keys are views into the models' own ids, so the list must stay unchanged while the map is
  // in use. If an id occurs twice, the later model is the one found here.
  std::map<std::string_view, const RemoteModel*> by_id;
  for (const RemoteModel& model : models) {
    bool fits = step == Step::transcription ? is_batch_transcription(model)
                                            : model.model_type == "language";
    if (!fits) continue;
    candidates.push_back(&model);
    by_id[model.id] = &model;
  }
  std::vector<const RemoteModel*> featured;
  for (std::string_view id : preferred_ids) {
    auto found = by_id.find(id);
    if (found == by_id.end()) continue;
    const RemoteModel* model = found->second;
    // A preferred model with one of these tags loses its place at the top but is not dropped; it
    // is sorted among the rest.
    if (has_tag(*model, "stealth") || has_tag(*model, "free")) continue;
    featured.push_back(model);
  }
  std::vector<const RemoteModel*> rest;
  for (const RemoteModel* model : candidates) {
    bool is_featured =
        std::any_of(featured.begin(), featured.end(),
                    [&](const RemoteModel* chosen) { return chosen->id == model->id; });
    if (!is_featured) rest.push_back(model);
  }
  std::stable_sort(rest.begin(), rest.end(), [&](const RemoteModel* a, const RemoteModel* b) {
    double key_a = gateway_sort_key(*a, step);
    double key_b = gateway_sort_key(*b, step);
    // Equal prices, two infinite ones included, are settled by id, so the order does not depend on
    // how the gateway sorted its reply.
    if (key_a != key_b) return key_a < key_b;
    return a->id < b->id;
  });
  std::vector<ModelOption> options;
  for (const RemoteModel* model : featured)
    options.push_back(gateway_option(*model, fetched_at, true));
  for (const RemoteModel* model : rest)
    options.push_back(gateway_option(*model, fetched_at, false));
  return options;
}

// Fills gaps only: languages, price and speed that an option already has are kept. The input
// options stay unchanged and the result has the same length and order.
std::vector<ModelOption> apply_model_facts(std::string_view provider_id,
                                           const std::vector<ModelOption>& options,
                                           const std::vector<ModelFacts>& facts) {
  std::map<std::string_view, const ModelFacts*> index;
  // Keyed by views into the records. A later record for the same model replaces the earlier one as
  // a whole; their fields are not merged.
  for (const ModelFacts& record : facts)
    if (record.provider_id == provider_id) index[record.model_id] = &record;
  std::vector<ModelOption> out;
  out.reserve(options.size());
  for (const ModelOption& option : options) {
    ModelOption copy = option;
    auto found = index.find(option.id);
    if (found != index.end()) {
      const ModelFacts& record = *found->second;
      if (!copy.languages && record.extra_texts) copy.languages = record.extra_texts;
      if (!copy.price && record.price) copy.price = record.price;
      if (!copy.speed && record.speed) copy.speed = record.speed;
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// Returns a sorted copy. Stable sorting keeps options with equal keys, such as those without a
// price, in their earlier order; any order other than Price or Speed returns the list as given.
std::vector<ModelOption> sorted_model_options(const std::vector<ModelOption>& options,
                                              ModelOrder order) {
  std::vector<ModelOption> sorted = options;
  if (order == ModelOrder::Price)
    std::stable_sort(sorted.begin(), sorted.end(), [](const ModelOption& a, const ModelOption& b) {
      return price_key(a) < price_key(b);
    });
  if (order == ModelOrder::Speed)
    std::stable_sort(sorted.begin(), sorted.end(), [](const ModelOption& a, const ModelOption& b) {
      return speed_key(a) > speed_key(b);
    });
  return sorted;
}

std::vector<ModelOption> model_options(const SpeechService& service, const ProviderInfo& provider,
                                       Step step, const std::vector<std::string>& speed_ids) {
  CatalogState& catalog = *service.catalog;
  if (provider.id == "gateway" && step == Step::cleanup && !speed_ids.empty()) {
    // Holding the shared pointer keeps this list alive and unchanged even if a refresh swaps in a
    // new one during the loop.
    SharedRemoteModels models = gateway_models(catalog);
    std::vector<std::string> wanted;
    for (const std::string& id : speed_ids) {
      // Only ids of known language models count towards the limit, so unknown ids do not use up
      // places.
      if (wanted.size() == kMaxSpeedIds) break;
      bool language = std::any_of(models->begin(), models->end(), [&](const RemoteModel& model) {
        return model.id == id && model.model_type == "language";
      });
      if (language) wanted.push_back(id);
    }
    fetch_model_speeds(catalog, wanted);
  }

  std::vector<ModelOption> options = built_in_models(provider, step);
  std::string fetched_at = iso_timestamp(wall_clock_ms());
  ModelListKind kind = provider.model_list.kind;
  if (kind == ModelListKind::Gateway) {
    // The refresh runs on its own thread and is not awaited. This call uses whatever list is in
    // memory at that moment, and downloaded models show up in a later call.
    start_gateway_refresh(service.catalog);
    std::span<const std::string_view> preferred = kPreferredGatewayCleanupModels;
    if (step == Step::transcription) preferred = kPreferredGatewayTranscriptionModels;
    // The temporary pointer lives until the whole call has returned, so the list cannot vanish
    // while gateway_options reads it; the options hold their own copies.
    options = gateway_options(*gateway_models(catalog), step, preferred,
                              gateway_models_fetched_at(catalog));
  } else if (kind != ModelListKind::None && !provider.unavailable) {
    auto credentials = load_provider_credentials(credential_loader(service.credentials), provider);
    // Without stored credentials a list that needs the key is not requested at all, and the
    // built-in models stay.
    bool needs_key = kind == ModelListKind::OpenAiList && provider.model_list.send_key;
    if (credentials || !needs_key) {
      auto fetched = fetch_model_list(*service.transport, provider,
                                      credentials.value_or(Credentials{}), step, fetched_at);
      // An error, a provider without a list and an empty list all leave the built-in models in
      // place.
      if (fetched && *fetched && !(*fetched)->empty()) options = std::move(**fetched);
    }
  }

  for (ModelOption& option : options)
    if (auto speed = measured_speed(catalog, step, provider.id, option.id))
      option.speed = std::move(speed);

  std::vector<ModelFacts> facts;
  if (provider.id == "gateway") facts = cached_model_speeds(catalog);
  const std::vector<ModelFacts>& prices = price_list(catalog);
  facts.insert(facts.end(), prices.begin(), prices.end());
  return apply_model_facts(provider.id, options, facts);
}

// Entry point that takes plain text for provider and step. An unknown provider, an unknown step or
// a step the provider does not support gives an empty list, not an error.
std::vector<ModelOption> list_model_options(const SpeechService& service,
                                            std::string_view provider_id,
                                            std::string_view step_text,
                                            const std::vector<std::string>& speed_ids) {
  const ProviderInfo* provider = find_provider_in(service_providers(service), provider_id);
  if (!provider) return {};
  Step step;
  if (step_text == "transcribe" && provider->transcription)
    step = Step::transcription;
  else if (step_text == "cleanup" && provider->cleanup)
    step = Step::cleanup;
  else
    return {};
  std::vector<std::string> kept;
  // Requested ids are checked before model_options sees them, so malformed ones never reach the
  // speed lookup.
  for (const std::string& id : speed_ids)
    if (is_valid_model_id(id)) kept.push_back(id);
  std::vector<ModelOption> options = model_options(service, *provider, step, kept);
  // Gateway entries were only required to have a non-empty id, and built-in ones are not checked
  // earlier in this path, so the id rule is applied to the final list.
  std::erase_if(options, [](const ModelOption& option) { return !is_valid_model_id(option.id); });
  return options;
}

}  // namespace kiv::speech
