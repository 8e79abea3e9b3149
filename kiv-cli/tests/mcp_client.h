#pragma once
// A tool-server client for tests: starts a program with pipes on its
// standard input and output and exchanges one JSON line at a time.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/pipe_write.h"
#include "json/json.h"

namespace kiv::cli::testing {

class McpClient {
 public:
  static Result<McpClient> start(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    auto child = KIV_TRY(ChildProcess::spawn({.program = program,
                                              .arguments = arguments,
                                              .stdin_mode = StdioMode::pipe,
                                              .stdout_mode = StdioMode::pipe,
                                              .stderr_mode = StdioMode::inherit}));
    return McpClient(std::move(child));
  }

  void send(const std::string& line) { (void)write_all(m_child.stdin_pipe().get(), line + "\n"); }

  // The next line the server writes; empty at its end or after 60 s.
  std::string next_line() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (const std::size_t end = m_buffer.find('\n'); end != std::string::npos) {
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd fd{m_child.stdout_pipe().get(), POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[4096];
      const ssize_t got = ::read(fd.fd, chunk, sizeof chunk);
      if (got <= 0) return {};
      m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Sends a request and reads its reply.
  json::Json call(const std::string& method, json::Json params) {
    json::Json request = json::Json::object();
    request["jsonrpc"] = "2.0";
    request["id"] = ++m_last_id;
    request["method"] = method;
    request["params"] = std::move(params);
    send(json::dump_json(request));
    auto reply = json::parse_json(next_line());
    if (!reply) return nullptr;
    return *reply;
  }

  // tools/call, and the reply's text parsed as JSON (null for a tool error).
  json::Json tool(const std::string& name, json::Json arguments) {
    json::Json params = json::Json::object();
    params["name"] = name;
    params["arguments"] = std::move(arguments);
    const json::Json reply = call("tools/call", std::move(params));
    const json::Json* result = json::find_member(reply, "result");
    if (!result || (*result)["isError"] != false) return nullptr;
    return json::parse_json((*result)["content"][0]["text"].get<std::string>()).value_or(nullptr);
  }

  // Closes the server's input and waits for it to end.
  std::optional<ExitStatus> finish() {
    m_child.stdin_pipe() = UniqueFd();
    return m_child.wait_for(std::chrono::seconds(30));
  }

 private:
  explicit McpClient(ChildProcess child) : m_child(std::move(child)) {}
  ChildProcess m_child;
  std::string m_buffer;
  int m_last_id = 0;
};

inline json::Json initialize_params() {
  return json::parse_json(
             R"({"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}})")
      .value();
}

}  // namespace kiv::cli::testing
