/*
 * Sends interaction and rollup reports as JSON over HTTP from a background thread. Reports enter a
 * channel through InteractionExporter::send; run_exporter gathers them, turns them into spans and
 * hands one body to post_traces. A flush travels through the same channel and is answered by a
 * promise once the batch before it has been tried. send_export_message creates the process's
 * shared exporter on first use, and flush_interaction_export only uses one that exists.
 */
#include "oskel-tooling/otlp_export.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/socket_send.h"
#include "base/unique_fd.h"

namespace oskel {

namespace {

using kiv::json::Json;

// The storage has room for either address family; length says how much of it connect should read.
struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Takes numeric addresses, trying IPv4 before IPv6. inet_pton resolves no names, so a host name
// gives no address.
std::optional<Address> socket_address(const ExportEndpoint& endpoint) {
  Address address;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (inet_pton(AF_INET, endpoint.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(endpoint.port);
    address.length = sizeof *v4;
  } else if (inet_pton(AF_INET6, endpoint.address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(endpoint.port);
    address.length = sizeof *v6;
  } else {
    return std::nullopt;
  }
  return address;
}

// Connects without blocking so that the wait can be limited, then restores the flags: the later
// sends and the receive are meant to block up to their own timeouts.
bool connect_within(int fd, const Address& address, int timeout_ms) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
    if (errno != EINPROGRESS) return false;
    pollfd wait{fd, POLLOUT, 0};
    // Both a timeout (0) and an error (-1) count as failure.
    if (poll(&wait, 1, timeout_ms) != 1) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // A socket also becomes writable when the connection was refused; SO_ERROR tells which it was.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  fcntl(fd, F_SETFL, flags);
  return true;
}

// An IPv6 address has colons of its own, so it is put in brackets to set it apart from the port.
std::string host_text(const ExportEndpoint& endpoint) {
  const bool v6 = endpoint.address.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.address + "]" : endpoint.address) + ":" +
         std::to_string(endpoint.port);
}

// Runs until recv gives nothing, which is how the thread learns that the sender has gone.
void run_exporter(kiv::Receiver<ExportMessage> receiver, ExportEndpoint endpoint, Json resource) {
  pthread_setname_np(pthread_self(), "oskel-interacti");  // 15 bytes is the kernel's limit
  std::optional<TimeAnchor> anchor;
  const SpanIds ids = &next_span_id;
  for (;;) {
    auto first = receiver.recv();
    if (!first) return;
    // The short wait lets reports that come close together share one request. A flush at the head
    // of the queue skips it, as someone is waiting.
    if (!std::holds_alternative<FlushRequest>(*first))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<Json> batch;
    std::vector<FlushRequest> flushes;
    auto handle = [&](ExportMessage& message) {
      if (auto* flush = std::get_if<FlushRequest>(&message)) {
        flushes.push_back(std::move(*flush));
        return;
      }
      // Taken at the first report and kept from then on, so spans of later batches use the same
      // time base.
      if (!anchor) anchor = time_anchor_now();
      std::vector<Json> spans;
      if (auto* report = std::get_if<InteractionReport>(&message))
        spans = interaction_spans(*report, *anchor, ids);
      else
        spans = rollup_spans(std::get<RollupReport>(message), *anchor, ids);
      for (Json& span : spans) batch.push_back(std::move(span));
    };
    handle(*first);
    while (auto next = receiver.try_recv()) handle(*next);
    // The result is not looked at: a batch that fails to post is not tried again.
    if (!batch.empty()) post_traces(endpoint, traces_body(resource, std::move(batch)));
    // Answered after the post, so a completed flush means the batch was tried, not that it
    // arrived.
    for (FlushRequest& flush : flushes) flush.done->set_value();
  }
}

}  // namespace

// Blocks the calling thread, within the limits set on the socket. True means that the request was
// sent in full and the wait for an answer ended; the answer's status is not examined.
bool post_traces(const ExportEndpoint& endpoint, const std::string& body) {
  const auto address = socket_address(endpoint);
  if (!address) return false;
  kiv::UniqueFd fd(socket(address->storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (!connect_within(fd.get(), *address, 250)) return false;
  const timeval two_seconds{2, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &two_seconds, sizeof two_seconds);
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &two_seconds, sizeof two_seconds);
  const std::string head =
      "POST /v1/traces HTTP/1.1\r\nHost: " + host_text(endpoint) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n";
  if (!kiv::send_all(fd.get(), head) || !kiv::send_all(fd.get(), body)) return false;
  char answer[256];
  // Repeats only when a signal interrupts the call. Data, a closed connection, a timeout or
  // another error ends the wait.
  while (recv(fd.get(), answer, sizeof answer, 0) < 0 && errno == EINTR) {
  }
  return true;
}

InteractionExporter::InteractionExporter(ExportEndpoint endpoint, Json resource) {
  auto [sender, receiver] = kiv::make_channel<ExportMessage>();
  m_sender = std::make_unique<kiv::Sender<ExportMessage>>(std::move(sender));
  m_thread =
      std::thread(run_exporter, std::move(receiver), std::move(endpoint), std::move(resource));
}

// The sender must go before the join: the thread leaves its loop when the channel closes, and
// joining first would wait forever.
InteractionExporter::~InteractionExporter() {
  m_sender.reset();
  if (m_thread.joinable()) m_thread.join();
}

void InteractionExporter::send(ExportMessage message) {
  m_sender->send(std::move(message));
}

// The future is taken before the request moves into the channel. False means that the channel
// refused the request or that the time ran out.
bool InteractionExporter::flush(std::chrono::milliseconds timeout) {
  FlushRequest request;
  auto done = request.done->get_future();
  if (!m_sender->send(std::move(request))) return false;
  return done.wait_for(timeout) == std::future_status::ready;
}

namespace {

std::once_flag g_exporter_once;
std::atomic<InteractionExporter*> g_exporter{nullptr};  // lives to the end of the process

// With create false this only looks, so a flush does not start a thread. The setup runs once: if
// there is no endpoint at that time, later calls also get null.
InteractionExporter* exporter(bool create) {
  if (create)
    std::call_once(g_exporter_once, [] {
      const auto endpoint = export_endpoint();
      if (!endpoint) return;
      static InteractionExporter instance(*endpoint,
                                          export_resource(export_service_name(), getpid()));
      // Stored after construction, so another thread sees either null or a finished exporter.
      g_exporter.store(&instance);
    });
  return g_exporter.load();
}

}  // namespace

// Without an endpoint there is no exporter and the message is dropped.
void send_export_message(ExportMessage message) {
  if (auto* e = exporter(true)) e->send(std::move(message));
}

// Waits at most one second, and not at all if export is off or nothing has been sent yet.
void flush_interaction_export() {
  if (export_state() != ExportState::on) return;
  if (auto* e = exporter(false)) e->flush(std::chrono::seconds(1));
}

}  // namespace oskel
