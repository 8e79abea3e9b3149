#pragma once
// The state one request thread shares with the thread that waits for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/options.h"
#include "http/reply.h"
#include "http/request.h"

namespace kiv::http::detail {

struct Transfer {
  std::mutex mutex;
  std::condition_variable changed;

  // Written by the request thread.
  bool head_ready = false;
  std::uint16_t status = 0;
  std::vector<Header> headers;
  std::string pending;  // body bytes not yet taken by the reader
  bool done = false;
  std::optional<HttpError> error;

  // Written by the waiting side: nobody wants the result any more, so the
  // request thread stops its transfer at the next callback.
  bool abandoned = false;

  // Fixed before the thread starts.
  bool streaming = false;
  std::size_t body_limit = 0;
};

// Starts the detached request thread.
void start_transfer(std::shared_ptr<Transfer> transfer, PreparedRequest request,
                    std::chrono::nanoseconds timeout, RequestOptions options);

void abandon(Transfer& transfer);
std::size_t running_transfers();

std::string_view trusted_roots();

}  // namespace kiv::http::detail
