#pragma once
// The models a user can pick for a provider and a step: the built-in list,
// or the gateway's shared list, or the provider's own list, completed with
// measured speeds, the gateway's speeds and known prices; and the orders the
// settings can show them in.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/local/speech_service.h"

namespace kiv::speech {

enum class ModelOrder : std::uint8_t { Default = 0, Price = 1, Speed = 2 };

inline constexpr std::string_view kPreferredGatewayTranscriptionModels[] = {
    "microsoft/mai-transcribe-2", "openai/gpt-4o-transcribe", "spacexai/grok-stt"};
inline constexpr std::string_view kPreferredGatewayCleanupModels[] = {
    "alibaba/qwen3.7-flash", "inception/mercury-2.5", "anthropic/claude-haiku-5.5",
    "openai/gpt-oss-120b"};
inline constexpr std::size_t kMaxSpeedIds = 60;

// Step text "transcribe" or "cleanup". An unknown provider or step gives an
// empty list; blocks on a model-list request or a gateway speed fetch.
std::vector<ModelOption> list_model_options(const SpeechService& service,
                                            std::string_view provider_id, std::string_view step,
                                            const std::vector<std::string>& speed_ids);

std::vector<ModelOption> model_options(const SpeechService& service, const ProviderInfo& provider,
                                       Step step, const std::vector<std::string>& speed_ids);

std::vector<ModelOption> gateway_options(const RemoteModelList& models, Step step,
                                         std::span<const std::string_view> preferred_ids,
                                         const std::string& fetched_at);

// One gateway model as a choice: its id and name, marked recommended when
// featured, priced per minute (batch transcription) or per million tokens.
ModelOption gateway_option(const RemoteModel& model, const std::string& fetched_at, bool featured);

// The gateway model's price key: per-second or token price for transcription,
// input plus output for clean-up.
double gateway_sort_key(const RemoteModel& model, Step step);

// Fills each option's missing languages, price and speed from the provider's
// facts (a later fact of the same model wins); never replaces what it has.
std::vector<ModelOption> apply_model_facts(std::string_view provider_id,
                                           const std::vector<ModelOption>& options,
                                           const std::vector<ModelFacts>& facts);

// A stably sorted copy: by price ascending or speed descending, unknown last.
std::vector<ModelOption> sorted_model_options(const std::vector<ModelOption>& options,
                                              ModelOrder order);

}  // namespace kiv::speech
