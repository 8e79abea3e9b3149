#pragma once
// Errors are values: every fallible operation returns kiv::Result<T>.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace kiv {

enum class ErrorKind {
  invalid_input,  // the caller or a file gave something malformed
  not_found,
  io,
  parse,
  unsupported,
  cancelled,
  timed_out,
  network,
  permission,
  internal,
};

std::string_view error_kind_name(ErrorKind kind);

struct Error {
  ErrorKind kind = ErrorKind::internal;
  std::string message;

  bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;

// Builds the failure side of any Result: `return kiv::fail(ErrorKind::io, "…");`
inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected<Error>(Error{kind, std::move(message)});
}

}  // namespace kiv

// Unwraps a Result or returns its error from the enclosing function, so the
// happy path reads straight down. Works for Result<void> too.
#define KIV_TRY(expr)                                                                     \
  ({                                                                                      \
    auto&& kiv_try_result_ = (expr);                                                      \
    if (!kiv_try_result_) return ::std::unexpected(::std::move(kiv_try_result_).error()); \
    ::std::move(kiv_try_result_).value();                                                 \
  })
