#pragma once
// What a request gives back, and how it can fail.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/request.h"

namespace kiv::http {

// As much of a reply's head as was read before the client refused the rest
// of it (a malformed Content-Length, say).
struct ReplyHead {
  std::uint16_t status = 0;
  std::vector<Header> headers{};  // lower-case names, in the reply's order
  bool operator==(const ReplyHead&) const = default;
};

struct HttpError {
  enum class Kind { cancelled, timeout, redirect, too_large, network };
  Kind kind = Kind::network;
  // For `network`: what failed. For a followed redirect that was refused
  // (too many, or down to http): why.
  std::string description;
  // Only for a `network` failure that struck inside a reply's head.
  std::optional<ReplyHead> head{};
  // For a `network` failure: the name did not resolve, or the system's errno
  // for the connection (ECONNREFUSED, ECONNRESET, ...; 0 when none).
  bool host_not_found = false;
  int system_errno = 0;
  // For a `network` failure: the peer closed the connection before a whole
  // reply arrived (nothing at all, or a body cut short).
  bool ended_early = false;

  // The text a user may see: "The operation timed out." and the like.
  std::string text() const;
  bool operator==(const HttpError&) const = default;
};

template <class T>
using HttpResult = std::expected<T, HttpError>;

struct HttpReply {
  std::uint16_t status = 0;
  std::vector<Header> headers;  // lower-case names, in the reply's order
  std::string body{};
};

// Asked between waits; true stops the request. Callers wrap their cancel
// token in it.
using CancelCheck = std::function<bool()>;

namespace detail {
struct Transfer;
}

// A reply whose body is still arriving. Reading stops at the call's deadline
// or on a cancel; dropping the stream stops the transfer.
class HttpStream {
 public:
  HttpStream(std::shared_ptr<detail::Transfer> transfer, std::uint16_t status,
             std::vector<Header> headers, std::chrono::steady_clock::time_point deadline,
             CancelCheck cancelled, std::chrono::nanoseconds idle_timeout = {});
  HttpStream(HttpStream&&) noexcept = default;
  HttpStream& operator=(HttpStream&&) noexcept = default;
  ~HttpStream();

  std::uint16_t status() const { return m_status; }
  const std::vector<Header>& headers() const { return m_headers; }
  std::chrono::steady_clock::time_point deadline() const { return m_deadline; }

  // The next bytes of the body, or none at its end. Blocks until bytes
  // arrive, the body ends, the deadline (or the idle time-out) passes or the
  // caller cancels.
  HttpResult<std::optional<std::string>> next_chunk();

 private:
  std::shared_ptr<detail::Transfer> m_transfer{};
  std::uint16_t m_status = 0;
  std::vector<Header> m_headers{};
  std::chrono::steady_clock::time_point m_deadline;
  CancelCheck m_cancelled;
  std::chrono::nanoseconds m_idle_timeout{0};
};

}  // namespace kiv::http
