#pragma once
// Shared pieces of the provider tests: a catalogue pointed at a loopback
// server, credentials, scripted JSON replies, WAV recordings and a reader for
// the multipart bodies the server saw.

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http/fetch.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/speech_audio.h"
#include "testkit/http_server.h"

namespace kiv::speech::test {

inline std::vector<ProviderInfo> loopback_catalog(const testkit::HttpServer& server) {
  ProviderHosts hosts;
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.url("");
  return build_provider_catalog(hosts);
}

// A provider entry of the loopback catalogue, by id.
inline ProviderInfo loopback_provider(const testkit::HttpServer& server, std::string_view id) {
  return *find_provider_in(loopback_catalog(server), id);
}

inline Credentials credentials(std::vector<std::pair<std::string, std::string>> pairs) {
  Credentials out;
  for (auto& [name, value] : pairs) out.push_back({name, SecretString(value)});
  return out;
}

inline testkit::ScriptedReply json_reply(int status, std::string body) {
  testkit::ScriptedReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  return reply;
}

// A tone of the given length as 16-bit WAV bytes.
inline std::string test_wav(double seconds, std::uint32_t rate = 16000) {
  std::vector<float> samples(static_cast<std::size_t>(std::llround(seconds * rate)));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.25f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
  return encode_wav(samples, rate);
}

struct Part {
  std::string disposition{};  // the Content-Disposition line's value
  std::string content_type{};
  std::string data{};
};

// Splits a multipart body by the boundary its content type names.
inline std::vector<Part> multipart_parts(const testkit::RecordedRequest& request) {
  std::string type = request.header("content-type");
  std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
  std::vector<Part> parts;
  const std::string& body = request.body;
  std::size_t at = body.find(boundary);
  while (at != std::string::npos) {
    at += boundary.size();
    if (body.compare(at, 2, "--") == 0) break;
    at += 2;  // CR LF
    std::size_t head_end = body.find("\r\n\r\n", at);
    std::string head = body.substr(at, head_end - at);
    std::size_t next = body.find("\r\n" + boundary, head_end);
    Part part;
    part.data = body.substr(head_end + 4, next - head_end - 4);
    std::size_t line_start = 0;
    while (line_start <= head.size()) {
      std::size_t line_end = head.find("\r\n", line_start);
      std::string line = head.substr(
          line_start, line_end == std::string::npos ? std::string::npos : line_end - line_start);
      if (line.starts_with("Content-Disposition: ")) part.disposition = line.substr(21);
      if (line.starts_with("Content-Type: ")) part.content_type = line.substr(14);
      if (line_end == std::string::npos) break;
      line_start = line_end + 2;
    }
    parts.push_back(std::move(part));
    at = next == std::string::npos ? next : next + 2;
  }
  return parts;
}

// Waits (briefly) until the server has seen `count` requests.
inline std::vector<testkit::RecordedRequest> wait_for_requests(const testkit::HttpServer& server,
                                                               std::size_t count) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.requests().size() < count && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return server.requests();
}

// Request threads given up on (cancel, time-out) or still closing their
// connection finish before the test process exits, so their client state is
// released rather than reported as leaked.
class DrainRequestThreads : public ::testing::Environment {
 public:
  void TearDown() override {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (http::running_transfers() > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the threads' own exit
  }
};
inline ::testing::Environment* const kDrainRequestThreads =
    ::testing::AddGlobalTestEnvironment(new DrainRequestThreads);

}  // namespace kiv::speech::test
