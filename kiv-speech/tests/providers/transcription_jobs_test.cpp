#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "kiv-speech/providers/transcription_jobs.h"
#include "kiv-speech/providers/transcription_request.h"
#include "provider_test_support.h"

namespace kiv::speech {
namespace {

using test::credentials;
using test::json_reply;
using namespace std::chrono_literals;

// Answers by "METHOD target"; status polls count up so a job can move on.
struct JobServer {
  std::map<std::string, std::function<testkit::ScriptedReply(int poll)>> routes;
  std::atomic<int> polls{0};
  testkit::HttpServer server{[this](const testkit::RecordedRequest& r) {
    std::string key = r.method + " " + r.target;
    auto it = routes.find(key);
    if (it == routes.end()) return json_reply(404, R"({"error":"no route"})");
    int poll = r.method == "GET" ? polls++ : 0;
    return it->second(poll);
  }};
};

std::function<testkit::ScriptedReply(int)> always(int status, std::string body) {
  return [=](int) { return json_reply(status, body); };
}

std::vector<std::string> lines(const std::vector<testkit::RecordedRequest>& seen) {
  std::vector<std::string> out;
  for (const auto& r : seen) out.push_back(r.method + " " + r.target);
  return out;
}

struct AssemblyCase {
  const char* name;
  std::string upload;
  std::string created;
  std::function<testkit::ScriptedReply(int)> status;
  std::string outcome;  // the text, or "error: " and the message
  std::vector<std::string> requests;
  JobTiming timing{10ms, 3s};
};

TEST(TranscriptionJobs, RunsAssemblyAiUploadAndPoll) {
  std::string long_message(500, 'm');
  const std::string up = R"({"upload_url":"https://cdn.assembly.test/u1"})";
  const std::string job = R"({"id":"job_1","status":"queued"})";
  const std::vector<std::string> full = {"POST /v2/upload", "POST /v2/transcript",
                                         "GET /v2/transcript/job_1", "GET /v2/transcript/job_1",
                                         "DELETE /v2/transcript/job_1"};
  const AssemblyCase cases[] = {
      {"completed", up, job,
       [](int poll) {
         return json_reply(
             200, poll == 0 ? R"({"status":"processing"})"
                            : R"({"status":"completed","text":" hi ","audio_duration":2.5})");
       },
       "hi", full},
      {"plain http upload url",
       R"({"upload_url":"http://cdn.assembly.test/u1"})",
       job,
       always(200, "{}"),
       "error: AssemblyAI upload failed",
       {"POST /v2/upload"}},
      {"job id with a slash",
       up,
       R"({"id":"a/b"})",
       always(200, "{}"),
       "error: AssemblyAI returned no job id",
       {"POST /v2/upload", "POST /v2/transcript"}},
      {"job id too long",
       up,
       R"({"id":")" + std::string(129, 'i') + "\"}",
       always(200, "{}"),
       "error: AssemblyAI returned no job id",
       {"POST /v2/upload", "POST /v2/transcript"}},
      {"job error",
       up,
       job,
       always(200, R"({"status":"error","error":")" + long_message + "\"}"),
       "error: AssemblyAI failed: " + std::string(180, 'm'),
       {"POST /v2/upload", "POST /v2/transcript", "GET /v2/transcript/job_1",
        "DELETE /v2/transcript/job_1"}},
      {"job failed without message",
       up,
       job,
       always(200, R"({"status":"failed"})"),
       "error: AssemblyAI failed: unknown error",
       {"POST /v2/upload", "POST /v2/transcript", "GET /v2/transcript/job_1",
        "DELETE /v2/transcript/job_1"}},
      {"empty transcript",
       up,
       job,
       always(200, R"({"status":"completed","text":" "})"),
       "error: AssemblyAI returned nothing",
       {"POST /v2/upload", "POST /v2/transcript", "GET /v2/transcript/job_1",
        "DELETE /v2/transcript/job_1"}},
      {"status rejected",
       up,
       job,
       always(401, R"({"error":"bad token asm-key-123456"})"),
       "error: AssemblyAI returned 401: {\"error\":\"bad token \u2022\u2022\u2022\"}",
       {"POST /v2/upload", "POST /v2/transcript", "GET /v2/transcript/job_1",
        "DELETE /v2/transcript/job_1"}},
  };
  std::string wav = test::test_wav(0.2);
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    JobServer js;
    js.routes["POST /v2/upload"] = always(200, c.upload);
    js.routes["POST /v2/transcript"] = always(200, c.created);
    js.routes["GET /v2/transcript/job_1"] = c.status;
    js.routes["DELETE /v2/transcript/job_1"] = always(200, "{}");
    ProviderInfo assembly = test::loopback_provider(js.server, "assemblyai");
    Credentials key = credentials({{"apiKey", "asm-key-123456"}});
    CloudTranscriptionRequest request{.model = "universal-3-5-pro",
                                      .wav = wav,
                                      .credentials = key,
                                      .provider = assembly,
                                      .job_timing = c.timing};
    auto result = run_transcription_job(new_http_transport(), request, upload_and_poll_job);
    std::string got = result ? result->text : "error: " + display_text(result.error());
    EXPECT_EQ(got, c.outcome);
    auto seen = test::wait_for_requests(js.server, c.requests.size());
    EXPECT_EQ(lines(seen), c.requests);
    if (result) {
      EXPECT_EQ(result->usage.duration_seconds, 2.5);
      EXPECT_EQ(seen[0].body, wav);
      EXPECT_EQ(seen[0].header("content-type"), "application/octet-stream");
      EXPECT_EQ(seen[0].header("authorization"), "asm-key-123456");
      EXPECT_EQ(seen[1].body,
                R"({"audio_url":"https://cdn.assembly.test/u1","language_detection":true,)"
                R"("speech_models":["universal-3-5-pro","universal-2"]})");
    }
  }
}

TEST(TranscriptionJobs, AsksForUniversalTwoOnce) {
  JobServer js;
  js.routes["POST /v2/upload"] = always(200, R"({"upload_url":"https://cdn.test/x"})");
  js.routes["POST /v2/transcript"] = always(200, R"({"id":"j"})");
  js.routes["GET /v2/transcript/j"] = always(200, R"({"status":"completed","text":"ok"})");
  ProviderInfo assembly = test::loopback_provider(js.server, "assemblyai");
  std::string wav = test::test_wav(0.1);
  CloudTranscriptionRequest request{.model = "universal-2",
                                    .wav = wav,
                                    .credentials = {},
                                    .provider = assembly,
                                    .job_timing = JobTiming{5ms, 3s}};
  ASSERT_TRUE(run_transcription_job(new_http_transport(), request, upload_and_poll_job));
  EXPECT_TRUE(js.server.requests()[1].body.ends_with(R"("speech_models":["universal-2"]})"));
}

TEST(TranscriptionJobs, TimesOutAndCancelsBetweenPolls) {
  JobServer js;
  js.routes["POST /v2/upload"] = always(200, R"({"upload_url":"https://cdn.test/x"})");
  js.routes["POST /v2/transcript"] = always(200, R"({"id":"slow"})");
  js.routes["GET /v2/transcript/slow"] = always(200, R"({"status":"queued"})");
  js.routes["DELETE /v2/transcript/slow"] = always(200, "{}");
  ProviderInfo assembly = test::loopback_provider(js.server, "assemblyai");
  std::string wav = test::test_wav(0.1);

  CloudTranscriptionRequest queued{.model = "universal-2",
                                   .wav = wav,
                                   .credentials = {},
                                   .provider = assembly,
                                   .job_timing = JobTiming{50ms, 300ms}};
  auto timed_out = run_transcription_job(new_http_transport(), queued, upload_and_poll_job);
  EXPECT_EQ(display_text(timed_out.error()), "AssemblyAI timed out");

  JobServer fresh;
  fresh.routes = js.routes;
  ProviderInfo assembly2 = test::loopback_provider(fresh.server, "assemblyai");
  CancelToken token;
  CloudTranscriptionRequest waiting{.model = "universal-2",
                                    .wav = wav,
                                    .cancel = token,
                                    .credentials = {},
                                    .provider = assembly2,
                                    .job_timing = JobTiming{5s, 30s}};
  std::jthread canceller([&] {
    std::this_thread::sleep_for(150ms);
    cancel_token_cancel(token);
  });
  auto start = std::chrono::steady_clock::now();
  auto cancelled = run_transcription_job(new_http_transport(), waiting, upload_and_poll_job);
  EXPECT_EQ(cancelled.error(), SpeechError::cancelled());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // The sweep still deletes the job after a cancel.
  auto seen = test::wait_for_requests(fresh.server, 3);
  EXPECT_EQ(lines(seen).back(), "DELETE /v2/transcript/slow");

  std::string too_long(kUploadLimit + 1, 'w');
  CloudTranscriptionRequest huge{.wav = too_long, .credentials = {}, .provider = assembly};
  EXPECT_EQ(run_transcription_job(new_http_transport(), huge, upload_and_poll_job).error().text,
            "Recording is too long to upload");
}

TEST(TranscriptionJobs, RunsSonioxFilesAndTranscriptions) {
  JobServer js;
  js.routes["POST /v1/files"] = always(200, R"({"id":"file_1"})");
  js.routes["POST /v1/transcriptions"] = always(200, R"({"id":"tr_1","status":"queued"})");
  js.routes["GET /v1/transcriptions/tr_1"] = [](int poll) {
    return json_reply(200, poll == 0 ? R"({"status":"queued"})"
                                     : R"({"status":"completed","audio_duration_ms":2500})");
  };
  js.routes["GET /v1/transcriptions/tr_1/transcript"] = always(200, R"({"text":" soniox words "})");
  js.routes["DELETE /v1/transcriptions/tr_1"] = always(200, "{}");
  js.routes["DELETE /v1/files/file_1"] = always(200, "{}");
  ProviderInfo soniox = test::loopback_provider(js.server, "soniox");
  Credentials key = credentials({{"apiKey", "soniox-key-1"}});
  std::string wav = test::test_wav(0.2);
  CloudTranscriptionRequest request{.model = "stt-async-v5",
                                    .wav = wav,
                                    .credentials = key,
                                    .provider = soniox,
                                    .job_timing = JobTiming{10ms, 3s}};
  auto result = run_transcription_job(new_http_transport(), request, files_and_transcriptions_job);
  ASSERT_TRUE(result) << display_text(result.error());
  EXPECT_EQ(result->text, "soniox words");
  EXPECT_EQ(result->usage.duration_seconds, 2.5);

  auto seen = test::wait_for_requests(js.server, 7);
  EXPECT_EQ(lines(seen),
            (std::vector<std::string>{
                "POST /v1/files", "POST /v1/transcriptions", "GET /v1/transcriptions/tr_1",
                "GET /v1/transcriptions/tr_1", "GET /v1/transcriptions/tr_1/transcript",
                "DELETE /v1/transcriptions/tr_1", "DELETE /v1/files/file_1"}));
  std::vector<test::Part> parts = test::multipart_parts(seen[0]);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].disposition, "form-data; name=\"file\"; filename=\"audio.wav\"");
  EXPECT_EQ(parts[0].data, wav);
  EXPECT_EQ(seen[1].body,
            R"({"enable_language_identification":true,"file_id":"file_1","model":"stt-async-v5"})");
  EXPECT_EQ(seen[1].header("authorization"), "Bearer soniox-key-1");
}

TEST(TranscriptionJobs, DeletesOnlyTheFileWhenTheJobWasNeverMade) {
  JobServer js;
  js.routes["POST /v1/files"] = always(200, R"({"id":"file_9"})");
  js.routes["POST /v1/transcriptions"] = always(500, "no capacity");
  js.routes["DELETE /v1/files/file_9"] = always(200, "{}");
  ProviderInfo soniox = test::loopback_provider(js.server, "soniox");
  std::string wav = test::test_wav(0.1);
  CloudTranscriptionRequest request{.model = "stt-async-v5",
                                    .wav = wav,
                                    .credentials = {},
                                    .provider = soniox,
                                    .job_timing = JobTiming{10ms, 3s}};
  auto result = run_transcription_job(new_http_transport(), request, files_and_transcriptions_job);
  EXPECT_EQ(display_text(result.error()), "Soniox returned 500: no capacity");
  auto seen = test::wait_for_requests(js.server, 3);
  EXPECT_EQ(lines(seen), (std::vector<std::string>{"POST /v1/files", "POST /v1/transcriptions",
                                                   "DELETE /v1/files/file_9"}));
}

}  // namespace
}  // namespace kiv::speech
