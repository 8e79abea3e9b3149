#pragma once
// A provider's own model list (an account's models, a local server's
// models), read into model options that fit the step. The same request is
// the default connection check.

#include <optional>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/request_assembly.h"

namespace kiv::speech {

inline constexpr auto kLocalListTimeout = std::chrono::milliseconds(1500);
inline constexpr auto kCloudListTimeout = std::chrono::seconds(8);

// None when the provider has no list request of its own (the gateway's list
// is shared; some providers have none).
SpeechResult<std::optional<http::PreparedRequest>> model_list_request(
    const ProviderInfo& provider, const Credentials& credentials);

// Blocks until the reply or the time-out (1.5 s local, 8 s cloud). None: no
// list request for this provider.
SpeechResult<std::optional<std::vector<ModelOption>>> fetch_model_list(
    const HttpTransport& transport, const ProviderInfo& provider, const Credentials& credentials,
    Step step, const std::string& fetched_at);

// The well-formed, distinct, valid ids of a reply that fit the step, in order.
std::vector<ModelOption> read_model_list(const ProviderInfo& provider, Step step,
                                         const json::Json& value, const std::string& fetched_at);

}  // namespace kiv::speech
