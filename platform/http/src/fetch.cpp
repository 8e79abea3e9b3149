/*
 * Turns a request that runs on its own thread into a blocking call that gives back either a whole
 * reply or a stream. Both paths start a shared transfer, wait on its condition variable for the
 * state they need, then read the outcome under its mutex. A caller that gives up marks the
 * transfer abandoned, which its thread sees in its callbacks. A stream keeps its share of the
 * transfer and takes the buffered bytes chunk by chunk.
 */
#include "http/fetch.h"

#include "transfer.h"

namespace kiv::http {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::milliseconds(25);

bool is_cancelled(const CancelCheck& cancelled) {
  return cancelled && cancelled();
}

// Waits in 25 ms slices until `ready` holds, the caller cancels or the
// deadline passes. Gives the transfer up on the last two.
template <class Ready>
std::optional<HttpError> wait_for_transfer(detail::Transfer& transfer, Clock::time_point deadline,
                                           const CancelCheck& cancelled, Ready ready) {
  // Readiness is tested before cancel and deadline, so a result that is already there wins over
  // both. The clock is read only between slices: with 60 ms and no news, the checks come at about
  // 25, 50 and 75 ms, and the last one reports the time-out.
  while (true) {
    {
      // The inner block frees the mutex before the cancel callback runs and before abandon, which
      // locks the same mutex.
      std::unique_lock lock(transfer.mutex);
      if (transfer.changed.wait_for(lock, kSlice, [&] { return ready(); })) return std::nullopt;
    }
    if (is_cancelled(cancelled)) {
      detail::abandon(transfer);
      return HttpError{HttpError::Kind::cancelled, {}};
    }
    if (Clock::now() >= deadline) {
      detail::abandon(transfer);
      return HttpError{HttpError::Kind::timeout, {}};
    }
  }
}

std::shared_ptr<detail::Transfer> begin(const PreparedRequest& request,
                                        std::chrono::nanoseconds timeout, bool streaming,
                                        std::size_t body_limit, const RequestOptions& options) {
  auto transfer = std::make_shared<detail::Transfer>();
  transfer->streaming = streaming;
  transfer->body_limit = body_limit;
  detail::start_transfer(transfer, request, timeout, options);
  return transfer;
}

}  // namespace

std::size_t running_transfers() {
  return detail::running_transfers();
}

std::string HttpError::text() const {
  switch (kind) {
    case Kind::cancelled:
      return "The operation was aborted.";
    case Kind::timeout:
      return "The operation timed out.";
    case Kind::redirect:
      return "fetch failed: redirect refused";
    case Kind::too_large:
      return "response too large";
    case Kind::network:
      return "fetch failed: " + description;
  }
  return "fetch failed: " + description;
}

HttpResult<HttpReply> fetch_reply(const PreparedRequest& request, std::chrono::nanoseconds timeout,
                                  CancelCheck cancelled, std::size_t body_limit,
                                  const RequestOptions& options) {
  // A request cancelled beforehand starts no thread.
  if (is_cancelled(cancelled)) return std::unexpected(HttpError{HttpError::Kind::cancelled, {}});
  auto transfer = begin(request, timeout, false, body_limit, options);
  Clock::time_point deadline = Clock::now() + timeout;
  if (auto error =
          wait_for_transfer(*transfer, deadline, cancelled, [&] { return transfer->done; }))
    return std::unexpected(*error);
  // Done is set under this mutex together with any error, as the thread's last change to the
  // transfer, so headers and body can be moved out here.
  std::lock_guard lock(transfer->mutex);
  if (transfer->error) return std::unexpected(*transfer->error);
  return HttpReply{transfer->status, std::move(transfer->headers), std::move(transfer->pending)};
}

HttpResult<HttpStream> stream_reply(const PreparedRequest& request,
                                    std::chrono::nanoseconds timeout, CancelCheck cancelled,
                                    const RequestOptions& options) {
  Clock::time_point call_deadline = Clock::now() + timeout;
  if (is_cancelled(cancelled)) return std::unexpected(HttpError{HttpError::Kind::cancelled, {}});
  auto transfer = begin(request, timeout, true, 0, options);
  Clock::time_point deadline = Clock::now() + timeout;
  if (auto error = wait_for_transfer(*transfer, deadline, cancelled,
                                     [&] { return transfer->done || transfer->head_ready; }))
    return std::unexpected(*error);
  std::unique_lock lock(transfer->mutex);
  // A head that arrived is handed back even when the body has failed since:
  // the bytes that came before the failure are the reader's.
  if (transfer->error && !transfer->head_ready) return std::unexpected(*transfer->error);
  std::uint16_t status = transfer->status;
  std::vector<Header> headers = transfer->headers;
  lock.unlock();
  return HttpStream(std::move(transfer), status, std::move(headers), call_deadline,
                    std::move(cancelled), options.idle_timeout);
}

HttpStream::HttpStream(std::shared_ptr<detail::Transfer> transfer, std::uint16_t status,
                       std::vector<Header> headers, Clock::time_point deadline,
                       CancelCheck cancelled, std::chrono::nanoseconds idle_timeout)
    : m_transfer(std::move(transfer)),
      m_status(status),
      m_headers(std::move(headers)),
      m_deadline(deadline),
      m_cancelled(std::move(cancelled)),
      m_idle_timeout(idle_timeout) {}

HttpStream::~HttpStream() {
  // A moved-from stream holds no transfer, so only the current owner stops it.
  if (m_transfer) detail::abandon(*m_transfer);
}

HttpResult<std::optional<std::string>> HttpStream::next_chunk() {
  detail::Transfer& t = *m_transfer;
  // An idle time-out starts afresh with each call, while the call's deadline is fixed for the
  // whole stream.
  Clock::time_point deadline = m_idle_timeout > std::chrono::nanoseconds::zero()
                                   ? Clock::now() + m_idle_timeout
                                   : m_deadline;
  if (auto error =
          wait_for_transfer(t, deadline, m_cancelled, [&] { return !t.pending.empty() || t.done; }))
    return std::unexpected(*error);
  std::lock_guard lock(t.mutex);
  if (!t.pending.empty()) {
    std::string chunk = std::move(t.pending);
    // Emptiness is the sign that nothing waits, and a moved-from string need not be empty. The
    // notify then wakes a body callback held back by a full buffer.
    t.pending.clear();
    t.changed.notify_all();
    return chunk;
  }
  // An error surfaces only after the bytes received ahead of it were handed over; without one, a
  // finished transfer gives none on this and every later call.
  if (t.error) return std::unexpected(*t.error);
  return std::optional<std::string>{};
}

}  // namespace kiv::http
