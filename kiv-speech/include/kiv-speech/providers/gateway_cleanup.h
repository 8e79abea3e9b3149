#pragma once
// The AI gateway's clean-up chat: the request body with the lowest reasoning
// the model allows, the post with a JSON or server-sent-event reply, and the
// generation lookup that completes a reply's cost.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http/reply.h"
#include "json/json.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/remote_model.h"
#include "kiv-speech/providers/usage.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

// Where the gateway lives; the clean-up, generation and transcription
// endpoints are paths on it. Tests pass a loopback origin instead.
inline constexpr std::string_view kGatewayOrigin = "https://ai-gateway.vercel.sh";
std::string gateway_chat_endpoint(std::string_view origin);        // …/v1/chat/completions
std::string gateway_generation_endpoint(std::string_view origin);  // …/v1/generation

struct ReasoningChoice {
  enum class Kind { nothing, effort, disabled, budget };
  Kind kind = Kind::nothing;
  std::string effort{};
  double budget = 0;
  bool operator==(const ReasoningChoice&) const = default;
};

ReasoningChoice pick_reasoning(const RemoteModel* model);
json::Json build_gateway_chat_body(std::string_view model_id, const RemoteModel* model,
                                   const ChatPrompt& prompt, bool stream);

using DeltaCallback = std::function<void(std::string_view text)>;

// `endpoint`: none for the gateway's own clean-up endpoint.
std::expected<ChatReply, SpeechError> post_cleanup_chat(
    const HttpTransport& transport, std::string_view key, const json::Json& body,
    const DeltaCallback& on_delta, const OptionalCancel& cancel,
    const std::optional<std::string>& endpoint, std::chrono::nanoseconds timeout,
    std::string_view gateway_origin = kGatewayOrigin);

// Pulls the next body bytes (at most 8192), none at the end.
using BodyReader = std::function<http::HttpResult<std::optional<std::string>>()>;

struct StreamState {
  Usage usage{};
  std::string text{};
};
void apply_stream_line(StreamState& state, std::string_view line, const DeltaCallback& on_delta);
http::HttpResult<StreamState> read_event_stream(const BodyReader& reader,
                                                const DeltaCallback& on_delta);

Usage complete_usage_cost(const HttpTransport& transport, const Usage& usage, std::string_view key,
                          const OptionalCancel& cancel,
                          std::string_view gateway_origin = kGatewayOrigin);
std::optional<Usage> lookup_generation(const HttpTransport& transport, std::string_view key,
                                       std::string_view generation_id, const OptionalCancel& cancel,
                                       std::string_view gateway_origin = kGatewayOrigin);

}  // namespace kiv::speech
