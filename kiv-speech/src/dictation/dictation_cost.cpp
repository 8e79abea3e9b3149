#include "kiv-speech/dictation/dictation_cost.h"

#include <charconv>
#include <cmath>

#include "base/utf8.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {

namespace {

// A price text read as a finite number; 0 when absent or unreadable.
double price_of(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::optional<double> value = js_number(*text);
  return value && std::isfinite(*value) ? *value : 0;
}

std::string fixed_text(double x, int digits) {
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, digits);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

double rounded_or_zero(double x) {
  return is_amount(x) ? round_cost(x) : 0;
}

}  // namespace

bool is_amount(double x) {
  return std::isfinite(x) && x > 0;
}

double round_cost(double x) {
  double scaled = x * 100'000'000.0;
  double r = std::floor(scaled);
  if (scaled - r >= 0.5) r += 1;
  return r / 100'000'000.0;
}

std::string format_cost(double x) {
  if (!is_amount(x)) return "$0";
  if (x >= 0.01) return dollar_text(x, NumberOptions{"en", 2, 2});
  if (x < 0.000001) return "<$0.000001";
  std::string text = fixed_text(x, x >= 0.0001 ? 4 : 6);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return "$" + text;
}

std::optional<ModelPricing> price_texts(const std::optional<ModelPrice>& price) {
  if (!price) return std::nullopt;
  ModelPricing out;
  if (price->per_minute)
    out.transcription_duration_cost_per_second = js_number_to_text(*price->per_minute / 60);
  if (price->input_per_million)
    out.input = js_number_to_text(*price->input_per_million / 1'000'000);
  if (price->output_per_million)
    out.output = js_number_to_text(*price->output_per_million / 1'000'000);
  return out;
}

std::optional<std::pair<std::string, double>> cost_item(const json::Json* value) {
  if (!value || !value->is_object()) return std::nullopt;
  std::optional<std::string> model = json::get_string(*value, "model");
  if (!model || model->empty()) return std::nullopt;
  const json::Json* cost = json::find_member(*value, "cost");
  if (!cost) return std::nullopt;
  std::optional<double> amount;
  if (cost->is_null())
    amount = 0;
  else if (cost->is_boolean())
    amount = cost->get<bool>() ? 1 : 0;
  else if (cost->is_number())
    amount = cost->get<double>();
  else if (cost->is_string())
    amount = js_number(cost->get_ref<const std::string&>());
  if (!amount || !std::isfinite(*amount)) return std::nullopt;
  return std::pair{*model, *amount};
}

double estimated_tokens(std::string_view text) {
  return std::ceil(static_cast<double>(utf16_length(text)) / 4);
}

double cleanup_cost(std::string_view output_text, const std::optional<ModelPricing>& pricing,
                    std::string_view input_text, const Usage& usage) {
  if (usage.cost_usd) return rounded_or_zero(*usage.cost_usd);
  double input_tokens = usage.prompt_tokens.value_or(estimated_tokens(input_text));
  double output_tokens = usage.completion_tokens.value_or(estimated_tokens(output_text));
  double input_price = pricing ? price_of(pricing->input) : 0;
  double output_price = pricing ? price_of(pricing->output) : 0;
  return rounded_or_zero(output_tokens * output_price + input_tokens * input_price);
}

double transcription_cost(const std::optional<ModelPricing>& pricing, const Usage& usage,
                          double minimum_seconds, double audio_seconds) {
  if (usage.cost_usd) return rounded_or_zero(*usage.cost_usd);
  double seconds = usage.duration_seconds.value_or(audio_seconds);
  if (!std::isnan(minimum_seconds)) seconds = std::max(seconds, minimum_seconds);
  if (!pricing) return 0;
  double per_second = price_of(pricing->transcription_duration_cost_per_second);
  double output_part = usage.completion_tokens.value_or(0) * price_of(pricing->output);
  double c = 0;
  if (seconds > 0 && per_second > 0) {
    c = seconds * per_second + output_part;
  } else {
    double audio_price = price_of(pricing->audio_input_token_cost);
    if (audio_price == 0) audio_price = price_of(pricing->input);
    double tokens = usage.audio_tokens.value_or(usage.prompt_tokens.value_or(0));
    c = output_part + tokens * audio_price;
  }
  return rounded_or_zero(c);
}

std::optional<StepPricing> step_pricing(std::string_view provider_id, std::string_view model_id,
                                        const std::vector<RemoteModel>& gateway_models,
                                        const std::optional<ModelPrice>& catalog_price) {
  if (provider_id == "gateway") {
    for (const RemoteModel& model : gateway_models) {
      if (model.id == model_id) return StepPricing{model.pricing, 0};
    }
    return std::nullopt;
  }
  StepPricing out;
  if (std::optional<ModelPricing> texts = price_texts(catalog_price)) out.pricing = *texts;
  if (catalog_price && catalog_price->minimum) out.minimum_seconds = *catalog_price->minimum;
  return out;
}

DictationFigures build_dictation_figures(const std::optional<StepCost>& cleanup,
                                         const std::optional<StepCost>& transcription) {
  DictationFigures figures;
  figures.transcription = transcription;
  figures.cleanup = cleanup;
  if (figures.transcription)
    figures.transcription->cost = rounded_or_zero(figures.transcription->cost);
  if (figures.cleanup) figures.cleanup->cost = rounded_or_zero(figures.cleanup->cost);
  double sum = (figures.transcription ? figures.transcription->cost : 0) +
               (figures.cleanup ? figures.cleanup->cost : 0);
  figures.cost = rounded_or_zero(sum);
  return figures;
}

std::optional<DictationFigures> figures_from_note(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto step = [&](std::string_view key) -> std::optional<StepCost> {
    auto item = cost_item(json::find_member(value, key));
    if (!item) return std::nullopt;
    return StepCost{item->first, item->second};
  };
  std::optional<StepCost> transcription = step("transcription");
  std::optional<StepCost> cleanup = step("cleanup");
  if (!transcription && !cleanup) return std::nullopt;
  return build_dictation_figures(cleanup, transcription);
}

json::Json figures_to_note(const DictationFigures& figures) {
  json::Json out = json::Json::object();
  if (figures.transcription)
    out["transcription"] = {{"model", figures.transcription->model},
                            {"cost", figures.transcription->cost}};
  if (figures.cleanup)
    out["cleanup"] = {{"model", figures.cleanup->model}, {"cost", figures.cleanup->cost}};
  return out;
}

std::string cost_breakdown_text(const DictationFigures& figures) {
  std::string out;
  if (figures.transcription)
    out = "Transcription " + figures.transcription->model + " " +
          format_cost(figures.transcription->cost);
  if (figures.cleanup) {
    if (!out.empty()) out += "\n";
    out += "Cleanup " + figures.cleanup->model + " " + format_cost(figures.cleanup->cost);
  }
  return out;
}

}  // namespace kiv::speech
