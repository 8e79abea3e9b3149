#include "kiv-speech/guarded_body.h"

namespace kiv::speech {

std::string_view transfer_error_name(TransferError::Kind kind) {
  switch (kind) {
    case TransferError::Kind::cancelled:
      return "Cancelled";
    case TransferError::Kind::timeout:
      return "Timeout";
    case TransferError::Kind::redirect:
      return "Redirect";
    case TransferError::Kind::too_large:
      return "TooLarge";
    case TransferError::Kind::network:
      return "Network";
  }
  return "Network";
}

std::expected<std::size_t, BodyReadError> GuardedBody::read(std::span<std::byte> buffer) {
  if (token && cancel_token_is_cancelled(*token)) {
    return std::unexpected(BodyReadError{
        "interrupted", TransferError{TransferError::Kind::cancelled, {}}, "Cancelled"});
  }
  if (std::chrono::steady_clock::now() >= deadline) {
    return std::unexpected(
        BodyReadError{"timed out", TransferError{TransferError::Kind::timeout, {}}, "Timeout"});
  }
  return inner(buffer);
}

}  // namespace kiv::speech
