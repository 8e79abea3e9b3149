#pragma once
// What a transcription or chat reply reports about itself (tokens, cost,
// audio duration, generation id), and the chat prompt and reply records.

#include <optional>
#include <string>

#include "json/json.h"

namespace kiv::speech {

struct Usage {
  std::optional<double> audio_tokens{};
  std::optional<double> completion_tokens{};
  std::optional<double> cost_usd{};
  std::optional<double> prompt_tokens{};
  std::optional<double> duration_seconds{};
  std::optional<std::string> generation_id{};
  bool operator==(const Usage&) const = default;
};

struct ChatPrompt {
  std::string system{};
  std::string user{};
};

struct ChatReply {
  Usage usage{};
  std::string text{};
};

// Reads the gateway's and the OpenAI-style usage fields wherever a reply
// keeps them; numbers may come as JSON numbers or numeric texts.
Usage read_usage(const json::Json& value);
// Each field from the newer record when it has one.
Usage merge_usage(const Usage& older, const Usage& newer);

// The string at choices[0].message.content / choices[0].delta.content.
std::optional<std::string> chat_message_content(const json::Json& value);
std::optional<std::string> chat_delta_content(const json::Json& value);

// max(256, 2 * ceil(characters / 4)) over both texts.
long long estimate_max_tokens(const ChatPrompt& prompt);

}  // namespace kiv::speech
