#pragma once
// Runs one request on a thread of its own while the caller waits in 25 ms
// slices, so a hung server or a cancel never holds the caller past its
// time-out. Redirects are refused unless the options follow them; 4xx and
// 5xx replies are replies. A followed redirect's head is skipped: the status
// and headers handed back are the final reply's.

#include <chrono>
#include <cstddef>

#include "http/options.h"
#include "http/reply.h"
#include "http/request.h"

namespace kiv::http {

HttpResult<HttpReply> fetch_reply(const PreparedRequest& request, std::chrono::nanoseconds timeout,
                                  CancelCheck cancelled, std::size_t body_limit,
                                  const RequestOptions& options = {});

// The body is held back at a few MiB while the reader is slower than the
// network, so a stream may be as long as a file is.
HttpResult<HttpStream> stream_reply(const PreparedRequest& request,
                                    std::chrono::nanoseconds timeout, CancelCheck cancelled,
                                    const RequestOptions& options = {});

// Starts the network library on the calling thread, once per process. The
// first request starts it otherwise, on whichever thread asks: a thread of
// the program's own that may still be asking while the process exits must
// not be that one, so its starter calls this first.
void prepare_transfers();

// Request threads still running. A request given up on (time-out, cancel,
// dropped stream) stops its transfer at the client's next progress tick, so
// this falls back to zero soon after; tests use it to prove exactly that.
std::size_t running_transfers();

}  // namespace kiv::http
