#pragma once
// A loopback HTTP/1.1 server for tests: each request is logged and answered
// from a script, including the awkward answers real servers give (silence,
// slow drips, dropped connections, lying lengths).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kiv::testkit {

struct RecordedRequest {
  std::string method{};
  std::string target;                                        // path and query
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body{};

  // The first value of a header, or empty.
  std::string header(std::string_view lower_name) const;
  std::size_t header_count(std::string_view lower_name) const;
};

struct ScriptedReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  // Sent instead of a Content-Length header computed from `body`.
  std::optional<std::string> content_length{};
  std::chrono::milliseconds delay{0};          // before anything is sent
  bool never_answer = false;                   // hold the connection until the server stops
  std::optional<std::size_t> drop_after{};     // close after this many body bytes
  std::size_t drip_bytes = 0;                  // send the body this many bytes at a time...
  std::chrono::milliseconds drip_interval{0};  // ...with this pause between them
};

class HttpServer {
 public:
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::string url(std::string_view path = "/") const;
  std::vector<RecordedRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);
  bool pause(std::chrono::milliseconds duration);  // false when stopping

  Handler m_handler;
  int m_listen_fd = -1;
  int m_wake_fd = -1;
  std::uint16_t m_port = 0;
  mutable std::mutex m_mutex;
  std::condition_variable m_stopping_changed;
  bool m_stopping = false;
  std::vector<RecordedRequest> m_requests{};
  std::vector<std::thread> m_connections;
  std::vector<int> m_open_fds;
  std::thread m_acceptor;
};

}  // namespace kiv::testkit
