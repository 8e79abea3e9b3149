#pragma once
// The clean-up of one dictation's transcript: the rule pre-pass, then (when
// models may be asked and the transcript is not short) each clean-up
// candidate in turn on a detached worker under a per-attempt time limit,
// the word guard over every reply, and a fall-back to the pre-pass text
// whenever the model path fails. Never fails.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/dictation/chat_dispatch.h"
#include "kiv-speech/dictation/dictation_cost.h"
#include "kiv-speech/dictation/speech_backends.h"

namespace kiv::speech {

struct CleanupResult {
  std::string text{};
  std::string transcript{};  // the raw transcript, trimmed
  bool changed = false;      // an accepted reply that differs from the transcript
  std::optional<StepCost> usage{};
};

// The attempt that produced a usable reply, for the cost figures.
struct UsageSlot {
  struct Record {
    ProviderInfo provider{};
    std::string model_id{};
    Usage usage{};
  };
  std::mutex mutex;
  std::optional<Record> record{};
};

using CleanupAttempt = std::move_only_function<std::expected<ChatReply, SpeechError>(
    ChatPrompt prompt, CancelToken attempt)>;
using WordGuard = std::function<bool(std::string_view prepass, std::string_view reply,
                                     std::string_view language)>;

CleanupResult run_cleanup_step(const SpeechBackends& backends, std::string_view transcript,
                               bool use_models, std::string_view language,
                               const std::vector<SpeechCandidate>& candidates,
                               const std::optional<CancelToken>& cancel);

struct SettleTiming {
  std::chrono::nanoseconds attempt_limit = std::chrono::seconds(45);
  std::chrono::nanoseconds poll = std::chrono::milliseconds(5);
};

CleanupResult settle_cleanup(std::string_view transcript, std::vector<CleanupAttempt> attempts,
                             const SettleTiming& timing, const std::optional<CancelToken>& cancel,
                             const WordGuard& guard, std::string_view language);

std::string cleanup_user_message(std::string_view text, std::string_view dictionary);
std::optional<std::string> clean_model_reply(std::string_view reply);
CleanupResult cleanup_fallback(std::string_view transcript, std::string_view prepass,
                               std::string_view language);

std::expected<ChatReply, SpeechError> run_cleanup_attempt(
    const ChatContext& context, const SpeechCandidate& candidate, const ChatPrompt& prompt,
    const CancelToken& attempt, UsageSlot& slot, const SpeedRecorder& record_speed);

}  // namespace kiv::speech
