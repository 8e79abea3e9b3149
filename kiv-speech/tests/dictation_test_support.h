/*
 * Stands in for what the dictation pipeline meets outside itself, so that a test can script the
 * answers and then look at what was sent, timed and reported. A test starts a ProviderServer, sets
 * its routes, and builds backends that hold the server's address and not the server, which must
 * therefore outlive the run. Routes can still be added or replaced during a run. Routes, speed
 * runs and status events each sit behind a mutex and a shared pointer, because callbacks may
 * arrive on other threads or after the test has moved on.
 */
#pragma once
// Shared by the dictation tests: a loopback provider server that routes by
// path, backends around a loopback catalogue with recorded speed-log runs,
// spoken WAV recordings made with espeak-ng, and status and stderr capture.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "json/json.h"
#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/speech_audio.h"
#include "testkit/http_server.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::speech::dictation_test {

using testkit::RecordedRequest;
using testkit::ScriptedReply;

using TempDir = testkit::TempFolder;

inline ScriptedReply json_reply(std::string body, int status = 200) {
  ScriptedReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  return reply;
}

// An OpenAI-style chat-completions reply.
inline ScriptedReply chat_reply(const std::string& text, std::optional<int> prompt_tokens = {},
                                std::optional<int> completion_tokens = {}) {
  json::Json body = {{"choices", json::Json::array({{{"message", {{"content", text}}}}})}};
  // Without either count the reply has no usage object at all, which lets a test play a provider
  // that reports no tokens.
  if (prompt_tokens || completion_tokens) {
    body["usage"] = json::Json::object();
    if (prompt_tokens) body["usage"]["prompt_tokens"] = *prompt_tokens;
    if (completion_tokens) body["usage"]["completion_tokens"] = *completion_tokens;
  }
  return json_reply(json::dump_json(body));
}

// A loopback server whose answers tests change while it runs; requests are
// routed by path (the query left out).
class ProviderServer {
 public:
  using Route = std::function<ScriptedReply(const RecordedRequest&)>;
  ProviderServer()
      : m_routes(std::make_shared<Routes>()),
        m_server([routes = m_routes](const RecordedRequest& request) {
          // Without a "?" find gives npos and substr keeps the whole target; "/v1/models?limit=5"
          // becomes "/v1/models".
          std::string path = request.target.substr(0, request.target.find('?'));
          Route route;
          {
            // The route is copied under the lock and called after it is released, so a slow route
            // does not hold up others and a route may itself call on(), which would otherwise
            // deadlock.
            std::lock_guard lock(routes->mutex);
            auto found = routes->by_path.find(path);
            if (found != routes->by_path.end()) route = found->second;
          }
          if (!route) return ScriptedReply{404, {}, "no route for " + path};
          return route(request);
        }) {}

  void on(const std::string& path, Route route) {
    std::lock_guard lock(m_routes->mutex);
    // Assignment replaces an earlier route for the same path, so a test can change an answer
    // midway.
    m_routes->by_path[path] = std::move(route);
  }
  void on(const std::string& path, ScriptedReply reply) {
    on(path, [reply](const RecordedRequest&) { return reply; });
  }
  std::vector<RecordedRequest> requests(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (RecordedRequest& request : m_server.requests()) {
      if (request.target.substr(0, request.target.find('?')) == path)
        out.push_back(std::move(request));
    }
    return out;
  }
  std::size_t request_count() const { return m_server.requests().size(); }
  // Has no path of its own, so callers append one that starts with a slash.
  std::string origin() const { return m_server.url(""); }

 private:
  struct Routes {
    std::mutex mutex;
    std::map<std::string, Route> by_path;
  };
  // Must stay declared before m_server: members are built in this order, and the server's handler
  // copies this pointer. The handler holds the routes themselves and not the ProviderServer.
  std::shared_ptr<Routes> m_routes;
  testkit::HttpServer m_server;
};

// loopback_backends fills this by position, so the field order matters. An absent optional means
// that the run gave no such figure, which is not the same as 0.
struct SpeedRun {
  Step step;
  std::string provider_id;
  std::string model_id;
  double ms = 0;
  std::optional<double> audio_seconds;
  std::optional<double> completion_tokens;
};

// Speed-log runs as the backends recorded them; shared so late attempts can still write.
struct SpeedRuns {
  std::mutex mutex;
  std::vector<SpeedRun> runs;
  // Returns a snapshot, because reading runs directly could race with a late attempt that is still
  // writing.
  std::vector<SpeedRun> copy() {
    std::lock_guard lock(mutex);
    return runs;
  }
};

// Credentials that are one API key per provider id; none for other ids.
inline CredentialLoader api_keys(std::map<std::string, std::string> keys) {
  return [keys = std::move(keys)](std::string_view id) -> std::optional<Credentials> {
    auto found = keys.find(std::string(id));
    // An unknown id gives no value at all, not an empty list of credentials.
    if (found == keys.end()) return std::nullopt;
    Credentials list;
    list.push_back({"apiKey", SecretString(found->second)});
    return list;
  };
}

// Backends with every provider pointed at the server and the given API keys.
inline SpeechBackends loopback_backends(const ProviderServer& server,
                                        std::map<std::string, std::string> keys,
                                        std::shared_ptr<SpeedRuns> speed = nullptr) {
  ProviderHosts hosts;
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = server.origin();
  SpeechBackends backends;
  backends.transport = new_http_transport();
  backends.providers =
      std::make_shared<const std::vector<ProviderInfo>>(build_provider_catalog(hosts));
  backends.load_credentials = api_keys(std::move(keys));
  backends.environment_languages = std::vector<std::string>{"en-US"};
  if (speed) {
    backends.record_speed = [speed](Step step, std::string_view provider, std::string_view model,
                                    double ms, std::optional<double> audio,
                                    std::optional<double> tokens) {
      std::lock_guard lock(speed->mutex);
      // The ids arrive as views and are copied into strings, since the run may outlive the text
      // they point to.
      speed->runs.push_back({step, std::string(provider), std::string(model), ms, audio, tokens});
    };
  }
  return backends;
}

using testkit::read_file;

// A sentence spoken by espeak-ng at build time, as the WAV the recorder hands on.
inline std::string spoken_wav(const std::string& name) {
  std::string bytes =
      read_file(std::string(KIV_BUILD_DIR) + "/testkit/speech_fixtures/" + name + ".f32");
  // The file holds raw four-byte floats. The division drops an incomplete last sample, and the
  // copy below takes its size from samples, so 4003 bytes give 1000 samples and 4000 copied bytes.
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return encode_wav(samples, kSpeechRate);
}

// A part of a sample is cut off. The seconds must not be negative, as converting a negative value
// to an unsigned size is undefined.
inline std::string silent_wav(double seconds) {
  return encode_wav(std::vector<float>(static_cast<std::size_t>(seconds * kSpeechRate), 0.0f),
                    kSpeechRate);
}

// Every status event, in order.
struct StatusLog {
  // Both members are shared pointers, so copies of a StatusLog show the same events, and a
  // callback can still write after the log that made it is gone.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<DictationStatus>> events =
      std::make_shared<std::vector<DictationStatus>>();
  StatusCallback callback() const {
    return std::make_shared<const std::function<void(const DictationStatus&)>>(
        [mutex = mutex, events = events](const DictationStatus& status) {
          std::lock_guard lock(*mutex);
          events->push_back(status);
        });
  }
  std::vector<DictationStatus::Kind> kinds() const {
    std::lock_guard lock(*mutex);
    std::vector<DictationStatus::Kind> out;
    for (const DictationStatus& status : *events) out.push_back(status.kind);
    return out;
  }
  std::vector<DictationStatus> copy() const {
    std::lock_guard lock(*mutex);
    return *events;
  }
};

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa". An empty part matches at each position and at the end, giving the length plus 1.
inline std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace kiv::speech::dictation_test
