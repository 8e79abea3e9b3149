#pragma once
// How provider code reaches the network: one shared, stateless transport that
// runs a prepared request with a time-out and an optional cancel token, and
// the conversion of its failures into speech errors.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "http/fetch.h"
#include "kiv-speech/cancel.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

inline constexpr std::size_t kProviderBodyLimit = 67'108'864;  // 64 MiB

using OptionalCancel = std::optional<CancelToken>;

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // The whole reply, its body read up to 64 MiB.
  virtual http::HttpResult<http::HttpReply> fetch(const http::PreparedRequest& request,
                                                  std::chrono::nanoseconds timeout,
                                                  const OptionalCancel& cancel) const = 0;
};

// The built-in transport over the platform HTTP client; safe from any thread.
std::shared_ptr<const HttpTransport> new_http_transport();

// The check the HTTP layer asks between its waits.
http::CancelCheck cancel_check(const OptionalCancel& cancel);

// A cancel becomes the cancelled error; every other failure a message with
// the failure's text ("The operation timed out." and the like).
SpeechError speech_error_from_transport(const http::HttpError& error);

}  // namespace kiv::speech
