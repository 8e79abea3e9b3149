/*
 * Provides the HttpTransport that sends requests through http::fetch_reply, and translates cancel
 * tokens and transport errors between the speech and http layers.
 */
#include "kiv-speech/providers/http_transport.h"

namespace kiv::speech {
namespace {

class CurlTransport final : public HttpTransport {
 public:
  http::HttpResult<http::HttpReply> fetch(const http::PreparedRequest& request,
                                          std::chrono::nanoseconds timeout,
                                          const OptionalCancel& cancel) const override {
    return http::fetch_reply(request, timeout, cancel_check(cancel), kProviderBodyLimit);
  }
};

}  // namespace

std::shared_ptr<const HttpTransport> new_http_transport() {
  return std::make_shared<CurlTransport>();
}

http::CancelCheck cancel_check(const OptionalCancel& cancel) {
  // Without a token the check itself is empty, not a function that returns false.
  if (!cancel) return {};
  // The token is copied into the closure, which may therefore outlive the cancel argument.
  return [token = *cancel] { return cancel_token_is_cancelled(token); };
}

SpeechError speech_error_from_transport(const http::HttpError& error) {
  // Cancellation keeps its own error kind so callers can tell it from a failure.
  if (error.kind == http::HttpError::Kind::cancelled) return SpeechError::cancelled();
  return SpeechError::message(error.text());
}

}  // namespace kiv::speech
