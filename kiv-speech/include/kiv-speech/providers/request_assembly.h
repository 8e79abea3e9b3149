#pragma once
// Turning a provider entry, the user's credentials and what a caller asks for
// into a request; sending it with the host check, status errors and JSON
// reading every provider shares; and the shared error-text routines.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

inline constexpr std::string_view kRedactionMark = "\u2022\u2022\u2022";

struct RequestSpec {
  http::Body body = http::NoBody{};
  std::vector<http::Header> headers{};
  std::vector<std::pair<std::string, std::string>> query{};
  std::optional<std::string> full_url{};
  std::string method = "GET";
};

// A compact JSON body with ("Content-Type", "application/json"), POST.
RequestSpec json_request_spec(const json::Json& body);

// A reply outside 200-299: the redacted text and the status.
struct StatusError {
  std::string message{};
  std::uint16_t status = 0;
  bool operator==(const StatusError&) const = default;
};

using RequestError = std::variant<http::HttpError, SpeechError, StatusError>;
SpeechError to_speech_error(const RequestError& error);

template <class T>
using SpeechResult = std::expected<T, SpeechError>;

SpeechResult<http::PreparedRequest> prepare_request(const ProviderInfo& provider,
                                                    const Credentials& credentials,
                                                    std::string_view path, const RequestSpec& spec);

// Placeholders such as "{baseUrl}" filled with checked credential values,
// trailing slashes dropped; "{name} is missing {placeholder}" otherwise.
SpeechResult<std::string> fill_url_template(const ProviderInfo& provider,
                                            std::string_view url_template,
                                            const Credentials& credentials);

std::vector<http::Header> auth_headers(const AuthSpec& auth, const Credentials& credentials);

// Replaces the value of the first pair named exactly `name`, else appends.
void set_header(std::vector<http::Header>& headers, std::string_view name, std::string value);

bool request_stays_on_host(std::string_view base_url, std::string_view request_url);

std::expected<json::Json, RequestError> send_json_request(const HttpTransport& transport,
                                                          const ProviderInfo& provider,
                                                          const Credentials& credentials,
                                                          const http::PreparedRequest& request,
                                                          std::chrono::nanoseconds timeout,
                                                          const OptionalCancel& cancel);

http::HttpResult<http::HttpReply> run_request(const HttpTransport& transport,
                                              const http::PreparedRequest& request,
                                              std::chrono::nanoseconds timeout,
                                              const OptionalCancel& cancel);

// "{name} returned {status}: {excerpt of at most 180 UTF-16 units}…".
std::string http_error_text(std::string_view name, std::uint16_t status, std::string_view body);
SpeechError invalid_json_error(const ProviderInfo& provider);
std::string collapse_whitespace(std::string_view text);
std::string encode_uri_component(std::string_view text);
// Credential values of four characters or more, and anything shaped like a
// secret key, become "•••".
std::string redact_secrets(std::string_view text, const Credentials& credentials);

// A DELETE of each path (8 s each, no cancel), outcomes dropped. Runs on the
// caller's thread; start it on a detached one.
void delete_remote_paths(std::shared_ptr<const HttpTransport> transport, ProviderInfo provider,
                         Credentials credentials, std::vector<std::string> paths);

}  // namespace kiv::speech
