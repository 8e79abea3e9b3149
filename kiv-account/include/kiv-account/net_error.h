#pragma once
// How a network step of the updater fails: an error-code word (or nothing)
// and a message. The update check classifies these; downloads show them.

#include <expected>
#include <string>

namespace kiv::account {

struct NetError {
  std::string code;  // empty, or "ECONNREFUSED", "ENOTFOUND", ...
  std::string message;
  bool operator==(const NetError&) const = default;
};

template <class T>
using NetResult = std::expected<T, NetError>;

inline std::unexpected<NetError> net_fail(std::string message, std::string code = {}) {
  return std::unexpected<NetError>(NetError{std::move(code), std::move(message)});
}

// The code, a blank and the message, trimmed: the message alone without a code.
std::string net_error_text(const NetError& error);

inline constexpr const char* kBadSignatureText = "The update manifest signature is not valid";

}  // namespace kiv::account
