/*
 * Answers HTTP requests on loopback with one accepting thread and one thread per connection. A
 * connection carries a single request: serve reads and logs it, asks the handler for a reply,
 * sends that with the requested delays or cuts, and closes. m_mutex guards the stop flag, the log,
 * the threads and the open sockets. The handler runs outside the lock, possibly on several threads
 * at once, so it must protect its own state.
 */
#include "testkit/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "base/pipe_write.h"

namespace kiv::testkit {
namespace {

std::string lower(std::string text) {
  // tolower is undefined for negative values, hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool send_all(int fd, std::string_view bytes) {
  return kiv::write_all(fd, bytes).has_value();
}

std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// Reads one request; false when the peer went away first.
bool read_request(int fd, RecordedRequest& request) {
  std::string data;
  char buffer[65536];
  std::size_t head_end;
  // A read may end anywhere, so bytes collect until the blank line; those after it already belong
  // to the body.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  std::string head = data.substr(0, head_end);
  std::string rest = data.substr(head_end + 4);
  std::size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  std::size_t first = request_line.find(' ');
  std::size_t second = request_line.find(' ', first + 1);
  request.method = request_line.substr(0, first);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so 6 - 3 - 1 = 2 characters remain: "/a".
  request.target = request_line.substr(first + 1, second - first - 1);
  std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  std::size_t content_length = 0;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = lower(line.substr(0, colon));
      std::string value = line.substr(colon + 1);
      // A value of blanks alone gives npos here, which erases all of it.
      value.erase(0, value.find_first_not_of(" \t"));
      if (name == "content-length") content_length = std::stoul(value);
      request.headers.emplace_back(name, value);
    }
    at = end + 2;
  }
  while (rest.size() < content_length) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    rest.append(buffer, static_cast<std::size_t>(got));
  }
  // Without a Content-Length the body is empty, and bytes beyond the stated length are dropped.
  request.body = rest.substr(0, content_length);
  return true;
}

}  // namespace

std::string RecordedRequest::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return {};
}

std::size_t RecordedRequest::header_count(std::string_view lower_name) const {
  return static_cast<std::size_t>(std::count_if(
      headers.begin(), headers.end(), [&](const auto& h) { return h.first == lower_name; }));
}

HttpServer::HttpServer(Handler handler) : m_handler(std::move(handler)) {
  m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The port stays 0, so the system picks a free one; getsockname tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listen_fd, 64) != 0)
    throw std::runtime_error("test http server: cannot listen on loopback");
  socklen_t length = sizeof address;
  ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_wake_fd = ::eventfd(0, EFD_CLOEXEC);
  // Started last, because the loop uses both descriptors.
  m_acceptor = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    // shutdown wakes a thread blocked in recv but keeps the descriptor number taken until serve
    // closes it.
    for (int fd : m_open_fds) ::shutdown(fd, SHUT_RDWR);
  }
  m_stopping_changed.notify_all();
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(m_wake_fd, &one, sizeof one);
  // Only the acceptor adds connections, so once it has ended the vector can be walked without the
  // lock. Holding the lock here would block serve's last step.
  m_acceptor.join();
  for (std::thread& connection : m_connections) connection.join();
  ::close(m_listen_fd);
  ::close(m_wake_fd);
}

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

bool HttpServer::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_mutex);
  // wait_for returns the predicate, true once stopping, hence the negation.
  return !m_stopping_changed.wait_for(lock, duration, [&] { return m_stopping; });
}

void HttpServer::accept_loop() {
  while (true) {
    pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(m_mutex);
    // A connection accepted after the destructor went through m_open_fds would miss its shutdown,
    // so it is closed here.
    if (m_stopping) {
      ::close(fd);
      return;
    }
    m_open_fds.push_back(fd);
    m_connections.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  RecordedRequest request;
  if (read_request(fd, request)) {
    {
      std::lock_guard lock(m_mutex);
      // Logged before the answer goes out, so a client that has its reply also finds its request
      // in requests().
      m_requests.push_back(request);
    }
    ScriptedReply reply = m_handler(request);
    bool go_on = pause(reply.delay);
    if (reply.never_answer) {
      while (go_on) go_on = pause(std::chrono::milliseconds(100));
    }
    if (go_on) {
      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                         "\r\nConnection: close\r\n";
      head +=
          "Content-Length: " + reply.content_length.value_or(std::to_string(reply.body.size())) +
          "\r\n";
      for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
      head += "\r\n";
      std::string_view body = reply.body;
      // Content-Length still counts the whole body: with 10 bytes and drop_after 4, the client is
      // promised 10 and gets 4.
      if (reply.drop_after) body = body.substr(0, std::min(body.size(), *reply.drop_after));
      if (send_all(fd, head)) {
        std::size_t step =
            reply.drip_bytes ? reply.drip_bytes : std::max<std::size_t>(body.size(), 1);
        for (std::size_t at = 0; at < body.size() && go_on; at += step) {
          if (!send_all(fd, body.substr(at, step))) break;
          // Five bytes dripped by two go out as 2, 2 and 1, with no pause after the last.
          if (reply.drip_bytes && at + step < body.size()) go_on = pause(reply.drip_interval);
        }
      }
    }
  }
  std::lock_guard lock(m_mutex);
  // Removed before the close and under the same lock; otherwise the number could be reused and the
  // destructor would shut down a different socket.
  m_open_fds.erase(std::remove(m_open_fds.begin(), m_open_fds.end(), fd), m_open_fds.end());
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace kiv::testkit
