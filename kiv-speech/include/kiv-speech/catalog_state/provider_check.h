#pragma once
// Whether a provider's stored credentials work, or a local server answers:
// the cheapest request the provider allows, and what became of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/request_assembly.h"

namespace kiv::speech {

enum class CheckOutcome : std::uint8_t {
  Failed = 0,
  Passed = 3,
  KeyRejected = 4,
  TimedOut = 5,
  Unreachable = 8,
};

struct CheckReport {
  CheckOutcome outcome = CheckOutcome::Failed;
  std::string message{};  // empty when passed; credentials shown as "•••"
  bool operator==(const CheckReport&) const = default;
};

// A request that could not be built is a SpeechError; everything after is a report.
using CheckResult = SpeechResult<CheckReport>;

// None: there is nothing to send (the check passes).
SpeechResult<std::optional<http::PreparedRequest>> check_request(const ProviderInfo& provider,
                                                                 const Credentials& credentials,
                                                                 std::string_view model_id);

// Blocks for at most 1.5 s (local servers) or 8 s.
CheckResult check_provider(const HttpTransport& transport, const ProviderInfo& provider,
                           const Credentials& credentials, std::string_view model_id);

// How a failed send is classified.
CheckOutcome check_outcome(const RequestError& error);

}  // namespace kiv::speech
