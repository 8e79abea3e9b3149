/*
 * Turns a cleanup prompt into a provider's chat request and the provider's JSON answer back into
 * plain text with usage. send_chat runs the whole path: it builds the request, sends it, and hands
 * the parsed reply to read_chat_reply. Building and reading can also be called on their own, so
 * both refuse an unsupported provider first and both branch on the same api value. A failure at
 * any stage comes back as a SpeechError and ends the path.
 */
#include "kiv-speech/providers/chat_request.h"

#include "unicode_text.h"

namespace kiv::speech {
namespace {

// Anthropic's Messages shape, or chat completions for every other value that
// is sent from here.
std::optional<SpeechError> refuse_unsupported(const ProviderInfo& provider) {
  // The missing-cleanup test has to come first: the later tests read through provider.cleanup, as
  // do the callers once this returns nothing.
  if (!provider.cleanup || provider.cleanup->api == ChatApi::DeviceHelper ||
      provider.cleanup->api == ChatApi::Gateway || provider.cleanup->api == ChatApi::Unsupported)
    return SpeechError::message(provider.name + " cleanup is not supported yet");
  return std::nullopt;
}

json::Json message(std::string_view content, std::string_view role) {
  json::Json out = json::Json::object();
  out["content"] = std::string(content);
  out["role"] = std::string(role);
  return out;
}

std::string_view trim_start(std::string_view text) {
  return unicode::trim(text, unicode::is_js_space, unicode::Ends::start);
}

}  // namespace

SpeechResult<http::PreparedRequest> build_chat_request(const ProviderInfo& provider,
                                                       const Credentials& credentials,
                                                       std::string_view model_id,
                                                       const ChatPrompt& prompt) {
  if (auto refused = refuse_unsupported(provider)) return std::unexpected(*refused);
  long long n = estimate_max_tokens(prompt);
  json::Json body = json::Json::object();
  std::string path;
  // Anthropic takes the system prompt as a top-level field, while the chat completions shape
  // carries it as the first message.
  if (provider.cleanup->api == ChatApi::Anthropic) {
    path = "/messages";
    body["max_tokens"] = n;
    body["messages"] = json::Json::array({message(prompt.user, "user")});
    body["model"] = std::string(model_id);
    body["system"] = prompt.system;
  } else {
    path = "/chat/completions";
    body["messages"] =
        json::Json::array({message(prompt.system, "system"), message(prompt.user, "user")});
    body["model"] = std::string(model_id);
    body["stream"] = false;
    if (provider.chat_options) {
      // The provider names its own token limit field. Without chat_options or that name, the
      // estimate in n is not sent at all.
      if (provider.chat_options->max_tokens_param)
        body[*provider.chat_options->max_tokens_param] = n;
      if (provider.chat_options->send_temperature) body["temperature"] = 0;
    }
  }
  return prepare_request(provider, credentials, path, json_request_spec(body));
}

std::expected<ChatReply, SpeechError> read_chat_reply(const ProviderInfo& provider,
                                                      const json::Json& value) {
  if (auto refused = refuse_unsupported(provider)) return std::unexpected(*refused);
  std::optional<std::string> text;
  if (provider.cleanup->api == ChatApi::Anthropic) {
    const json::Json* content = value.is_object() ? json::find_member(value, "content") : nullptr;
    if (content && content->is_array() && !content->empty()) {
      for (const json::Json& block : *content) {
        if (!block.is_object() || json::get_string(block, "type") != "text") continue;
        std::optional<std::string> piece = json::get_string(block, "text");
        if (!piece) continue;
        // text stays unset until a first text block arrives, so blocks "Hel" and "lo" give
        // "Hello", while a reply with no text block is told apart from one whose text is empty.
        text = text.value_or("") + *piece;
      }
    }
  } else {
    text = chat_message_content(value);
  }
  if (!text) return std::unexpected(SpeechError::message(provider.name + " returned nothing"));
  return ChatReply{read_usage(value), strip_reasoning_block(*text)};
}

std::expected<ChatReply, SpeechError> send_chat(const HttpTransport& transport,
                                                const ProviderInfo& provider,
                                                const Credentials& credentials,
                                                std::string_view model_id, const ChatPrompt& prompt,
                                                const OptionalCancel& cancel) {
  if (model_id.empty())
    return std::unexpected(SpeechError::message("Pick a " + provider.name + " model"));
  auto request = build_chat_request(provider, credentials, model_id, prompt);
  if (!request) return std::unexpected(request.error());
  auto value = send_json_request(transport, provider, credentials, *request, kChatTimeout, cancel);
  if (!value) return std::unexpected(to_speech_error(value.error()));
  return read_chat_reply(provider, *value);
}

// Drops one leading reasoning block and the space around it: " <think>a</think> Hi" becomes "Hi".
// Only the first block goes, so a second one directly after it stays in the result. Text without
// such a block is returned unchanged, leading space included.
std::string strip_reasoning_block(std::string_view text) {
  std::string_view s = trim_start(text);
  for (std::string_view name : {"think", "reasoning"}) {
    std::string open = "<" + std::string(name) + ">";
    std::string close = "</" + std::string(name) + ">";
    if (!s.starts_with(open)) continue;
    std::size_t end = s.find(close, open.size());
    // An opening tag that is never closed leaves the text whole, since there is no telling where
    // the reasoning ends.
    if (end == std::string_view::npos) continue;
    return std::string(trim_start(s.substr(end + close.size())));
  }
  return std::string(text);
}

}  // namespace kiv::speech
