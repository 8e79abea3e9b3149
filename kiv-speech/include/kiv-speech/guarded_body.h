#pragma once
// A reply-body reader that honours a cancel token and a deadline before every
// read, so a stalled or cancelled HTTP exchange never blocks its thread.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kiv-speech/cancel.h"

namespace kiv::speech {

// What went wrong inside a transfer; the kind names are also the debug texts.
struct TransferError {
  enum class Kind { cancelled, timeout, redirect, too_large, network };
  Kind kind = Kind::network;
  std::string text;  // only for `network`

  bool operator==(const TransferError&) const = default;
};
std::string_view transfer_error_name(TransferError::Kind kind);  // "Cancelled", "Timeout", …

// An I/O error of a body read: its kind ("interrupted", "timed out", or the
// inner reader's), optionally carrying the transfer error behind it.
struct BodyReadError {
  std::string kind;
  std::optional<TransferError> transfer;
  std::string message;
};

using BodyReader = std::function<std::expected<std::size_t, BodyReadError>(std::span<std::byte>)>;

struct GuardedBody {
  BodyReader inner;
  std::optional<CancelToken> token;
  std::chrono::steady_clock::time_point deadline;

  std::expected<std::size_t, BodyReadError> read(std::span<std::byte> buffer);
};

}  // namespace kiv::speech
