#pragma once
// One model of the AI gateway's model list, as the clean-up request reads it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kiv::speech {

struct BudgetTokens {
  std::optional<double> max{};
  std::optional<double> min{};
  bool operator==(const BudgetTokens&) const = default;
};
struct Effort {
  std::vector<std::string> values{};
  bool operator==(const Effort&) const = default;
};
struct Toggle {
  bool operator==(const Toggle&) const = default;
};
using ReasoningOption = std::variant<BudgetTokens, Effort, Toggle>;

// Prices as the gateway writes them, per token or per second of audio.
struct RemotePricing {
  std::optional<std::string> audio_input_token_cost{};
  std::optional<std::string> input{};
  std::optional<std::string> output{};
  std::optional<std::string> transcription_duration_cost_per_second{};
  bool operator==(const RemotePricing&) const = default;
};

struct RemoteModel {
  std::string id{};
  std::string name{};
  std::vector<ReasoningOption> reasoning_options{};
  std::vector<std::string> tags{};
  std::string model_type{};
  RemotePricing pricing{};
  bool temperature = false;
  bool operator==(const RemoteModel&) const = default;
};

}  // namespace kiv::speech
