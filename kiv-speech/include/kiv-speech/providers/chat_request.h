#pragma once
// Clean-up through a provider's own chat API: the Anthropic Messages shape or
// the OpenAI-compatible chat-completions shape, and the reply text with a
// leading reasoning block removed.

#include <string_view>

#include "json/json.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/request_assembly.h"
#include "kiv-speech/providers/usage.h"

namespace kiv::speech {

inline constexpr auto kChatTimeout = std::chrono::seconds(60);

std::expected<ChatReply, SpeechError> send_chat(const HttpTransport& transport,
                                                const ProviderInfo& provider,
                                                const Credentials& credentials,
                                                std::string_view model_id, const ChatPrompt& prompt,
                                                const OptionalCancel& cancel);

SpeechResult<http::PreparedRequest> build_chat_request(const ProviderInfo& provider,
                                                       const Credentials& credentials,
                                                       std::string_view model_id,
                                                       const ChatPrompt& prompt);

std::expected<ChatReply, SpeechError> read_chat_reply(const ProviderInfo& provider,
                                                      const json::Json& value);

// Drops one leading "<think>…</think>" or "<reasoning>…</reasoning>" block.
std::string strip_reasoning_block(std::string_view text);

}  // namespace kiv::speech
