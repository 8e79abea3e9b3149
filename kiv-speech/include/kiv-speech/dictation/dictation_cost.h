#pragma once
// What a dictation cost: prices of a model for a step, the transcription and
// clean-up costs from those prices and the usage a service reported, every
// amount rounded to 1e-8 dollars, and the texts users see ("$0.0012", the
// two-line breakdown). Amounts are US dollars in doubles. Pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/json.h"
#include "kiv-speech/providers/catalog_records.h"
#include "kiv-speech/providers/remote_model.h"
#include "kiv-speech/providers/usage.h"

namespace kiv::speech {

// Unit prices as the gateway writes them, per token and per second of audio.
using ModelPricing = RemotePricing;

// One priced step: the model id, or the engine's name for on-device work.
struct StepCost {
  std::string model{};
  double cost = 0;
  bool operator==(const StepCost&) const = default;
};

struct DictationFigures {
  std::optional<StepCost> transcription{};
  std::optional<StepCost> cleanup{};
  double cost = 0;
  bool operator==(const DictationFigures&) const = default;
};

// Finite and above zero.
bool is_amount(double x);
double round_cost(double x);
// "$0", "<$0.000001", "$0.0012", "$1.50".
std::string format_cost(double x);

// A catalogue price entry as per-second and per-token texts; none without one.
std::optional<ModelPricing> price_texts(const std::optional<ModelPrice>& price);
// A front-matter cost item {"model": …, "cost": …}.
std::optional<std::pair<std::string, double>> cost_item(const json::Json* value);

// ceil(UTF-16 length / 4).
double estimated_tokens(std::string_view text);

double cleanup_cost(std::string_view output_text, const std::optional<ModelPricing>& pricing,
                    std::string_view input_text, const Usage& usage);
double transcription_cost(const std::optional<ModelPricing>& pricing, const Usage& usage,
                          double minimum_seconds, double audio_seconds);

struct StepPricing {
  ModelPricing pricing{};
  double minimum_seconds = 0;
};
// The gateway's own listing for "gateway" (none when not listed); otherwise
// the catalogue price of the model, absent prices when it has none.
std::optional<StepPricing> step_pricing(std::string_view provider_id, std::string_view model_id,
                                        const std::vector<RemoteModel>& gateway_models,
                                        const std::optional<ModelPrice>& catalog_price);

DictationFigures build_dictation_figures(const std::optional<StepCost>& cleanup,
                                         const std::optional<StepCost>& transcription);
// The note's `cost` map read back; none when neither step reads.
std::optional<DictationFigures> figures_from_note(const json::Json& value);
json::Json figures_to_note(const DictationFigures& figures);
// "Transcription <model> <cost>\nCleanup <model> <cost>".
std::string cost_breakdown_text(const DictationFigures& figures);

}  // namespace kiv::speech
