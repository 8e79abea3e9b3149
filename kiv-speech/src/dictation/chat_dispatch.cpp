#include "kiv-speech/dictation/chat_dispatch.h"

#include "kiv-speech/dictation/cleanup_companion.h"
#include "kiv-speech/providers/chat_request.h"
#include "kiv-speech/providers/gateway_cleanup.h"
#include "kiv-speech/providers/request_assembly.h"
#include "kiv-speech/providers/web_url.h"

namespace kiv::speech {

namespace {

bool address_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '<' ||
         c == '>' || c == ')';
}

std::string hide_address_queries(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find("://", at);
    if (start == std::string_view::npos) break;
    std::size_t end = start + 3;
    while (end < text.size() && !address_end(text[end])) ++end;
    std::string_view address = text.substr(start, end - start);
    std::size_t query = address.find('?');
    if (query == std::string_view::npos) {
      out.append(text.substr(at, end - at));
    } else {
      out.append(text.substr(at, start + query + 1 - at));
      out.append(kRedactionMark);
    }
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

std::string not_available_yet(const ProviderInfo& provider) {
  return provider.name + " is not available yet";
}

// The gateway's origin: its base URL without the API path.
std::string gateway_origin(const ProviderInfo& provider) {
  if (std::optional<WebUrl> url = parse_web_url(provider.base_url)) {
    if (std::optional<std::string> origin = url->origin()) return *origin;
  }
  return std::string(kGatewayOrigin);
}

}  // namespace

std::string provider_error_text(std::string_view message, const SpeechCandidate& candidate) {
  return hide_address_queries(redact_secrets(message, candidate.credentials));
}

ChatContext chat_context(const SpeechBackends& backends) {
  return {backends.transport, backends.companion_folder, gateway_model_snapshot(backends),
          backends.limits.gateway_chat};
}

std::expected<ChatReply, SpeechError> chat_with_candidate(const ChatContext& context,
                                                          const SpeechCandidate& candidate,
                                                          const ChatPrompt& prompt,
                                                          const CancelToken& cancel) {
  const ProviderInfo& provider = candidate.provider;
  if (!provider.cleanup) return std::unexpected(SpeechError::message(not_available_yet(provider)));
  switch (provider.cleanup->api) {
    case ChatApi::Anthropic:
    case ChatApi::OpenAiCompatible:
      if (!context.transport) return std::unexpected(SpeechError::message("No network client"));
      return send_chat(*context.transport, provider, candidate.credentials, candidate.model_id,
                       prompt, cancel);
    case ChatApi::DeviceHelper: {
      if (!context.companion_folder)
        return std::unexpected(SpeechError::message("cleanup helper is missing"));
      auto text =
          run_cleanup_companion(*context.companion_folder, prompt.system, prompt.user, cancel);
      if (!text) return std::unexpected(text.error());
      ChatReply reply;
      reply.text = std::move(*text);
      return reply;
    }
    case ChatApi::Gateway: {
      if (!context.transport) return std::unexpected(SpeechError::message("No network client"));
      const RemoteModel* entry = nullptr;
      if (context.gateway_models) {
        for (const RemoteModel& model : *context.gateway_models) {
          if (model.id == candidate.model_id) {
            entry = &model;
            break;
          }
        }
      }
      json::Json body = build_gateway_chat_body(candidate.model_id, entry, prompt, true);
      auto reply = post_cleanup_chat(
          *context.transport, credential_value(candidate.credentials, "apiKey"), body,
          [](std::string_view) {}, cancel, std::nullopt, context.gateway_timeout,
          gateway_origin(provider));
      if (reply) return reply;
      if (reply.error().is_cancelled() || cancel_token_is_cancelled(cancel))
        return std::unexpected(SpeechError::cancelled());
      return std::unexpected(
          SpeechError::message(provider_error_text(display_text(reply.error()), candidate)));
    }
    case ChatApi::Unsupported:
      break;
  }
  return std::unexpected(SpeechError::message(not_available_yet(provider)));
}

}  // namespace kiv::speech
