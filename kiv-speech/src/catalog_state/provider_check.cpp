/*
 * Tests whether a provider answers with the given credentials by sending one small request.
 * check_request chooses that request from the provider's key_check, or uses the model list request
 * when there is none, and check_provider sends it and turns the reply into a CheckReport. A
 * request that cannot be built comes back as an error, whereas one that was sent and failed comes
 * back as a report with an outcome and display text.
 */
#include "kiv-speech/catalog_state/provider_check.h"

#include "kiv-speech/catalog_state/model_list.h"
#include "kiv-speech/providers/chat_request.h"
#include "kiv-speech/providers/transcription_request.h"
#include "kiv-speech/speech_audio.h"

namespace kiv::speech {

namespace {

// An explicit model id wins over the step's default. With neither an id nor the step, the result
// is an empty string.
template <class Api>
std::string chosen_model(std::string_view model_id, const std::optional<StepModels<Api>>& step) {
  if (!model_id.empty()) return std::string(model_id);
  return step ? step->default_model : std::string();
}

// Adds the optional layer that check_request returns. Build errors pass through as errors, so an
// empty optional keeps its own meaning: there is nothing to send.
SpeechResult<std::optional<http::PreparedRequest>> some(
    SpeechResult<http::PreparedRequest> request) {
  if (!request) return std::unexpected(request.error());
  return std::optional<http::PreparedRequest>(std::move(*request));
}

}  // namespace

SpeechResult<std::optional<http::PreparedRequest>> check_request(const ProviderInfo& provider,
                                                                 const Credentials& credentials,
                                                                 std::string_view model_id) {
  if (!provider.key_check) return model_list_request(provider, credentials);
  const KeyCheck& check = *provider.key_check;
  // A transcription probe sends a silent clip; any other probe sends a tiny chat prompt, so both
  // use the same request builders as real work.
  if (check.kind == KeyCheck::Kind::Probe && check.step == Step::transcription)
    return some(build_transcription_request(provider, credentials,
                                            chosen_model(model_id, provider.transcription),
                                            silent_test_clip(), ""));
  if (check.kind == KeyCheck::Kind::Probe)
    return some(build_chat_request(provider, credentials, chosen_model(model_id, provider.cleanup),
                                   ChatPrompt{"Reply OK.", "OK"}));
  std::string url;
  // A target starting with "/" is a path added to the filled base_url; any other target is a
  // template for the complete address. Either way an unfilled template ends the check with its
  // error.
  if (check.target.starts_with("/")) {
    auto base = fill_url_template(provider, provider.base_url, credentials);
    if (!base) return std::unexpected(base.error());
    url = *base + check.target;
  } else {
    auto filled = fill_url_template(provider, check.target, credentials);
    if (!filled) return std::unexpected(filled.error());
    url = std::move(*filled);
  }
  RequestSpec spec;
  spec.full_url = std::move(url);
  return some(prepare_request(provider, credentials, "", spec));
}

// Only 401 and 403 blame the key. A 500 or 429 is Failed, since it says nothing certain about the
// credentials, and a redirect counts as Unreachable like a network error.
CheckOutcome check_outcome(const RequestError& error) {
  if (const auto* http_error = std::get_if<http::HttpError>(&error)) {
    switch (http_error->kind) {
      case http::HttpError::Kind::timeout:
        return CheckOutcome::TimedOut;
      case http::HttpError::Kind::redirect:
      case http::HttpError::Kind::network:
        return CheckOutcome::Unreachable;
      case http::HttpError::Kind::cancelled:
      case http::HttpError::Kind::too_large:
        return CheckOutcome::Failed;
    }
  }
  if (const auto* status = std::get_if<StatusError>(&error))
    return status->status == 401 || status->status == 403 ? CheckOutcome::KeyRejected
                                                          : CheckOutcome::Failed;
  return CheckOutcome::Failed;
}

CheckResult check_provider(const HttpTransport& transport, const ProviderInfo& provider,
                           const Credentials& credentials, std::string_view model_id) {
  auto request = check_request(provider, credentials, model_id);
  if (!request) return std::unexpected(request.error());
  // An empty optional means there is no request to make, so the check passes without using the
  // network.
  if (!*request) return CheckReport{CheckOutcome::Passed, ""};
  std::chrono::nanoseconds timeout = provider.is_local
                                         ? std::chrono::nanoseconds(kLocalListTimeout)
                                         : std::chrono::nanoseconds(kCloudListTimeout);
  auto reply =
      send_json_request(transport, provider, credentials, **request, timeout, std::nullopt);
  if (reply) return CheckReport{CheckOutcome::Passed, ""};
  std::string text = display_text(to_speech_error(reply.error()));
  // The credentials are redacted from the text before it leaves this function, because the error
  // text may quote them.
  return CheckReport{check_outcome(reply.error()), redact_secrets(text, credentials)};
}

}  // namespace kiv::speech
