/*
 * Runs whole transcription jobs against a scripted loopback server and checks both the outcome and
 * the exact requests sent. A test fills the server's routes, points a provider entry at that
 * server, and hands run_transcription_job a transport, a request and one of two job protocols. The
 * AssemblyAI protocol uploads, creates, polls and deletes; the Soniox one also fetches the text by
 * a request of its own and deletes two things. The recorded requests are then compared as "METHOD
 * target" lines. Where deletes are checked, the tests wait for a number of requests, because
 * cleanup can reach the server after the job has returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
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
  // No lock guards this map and the handler reads it, so fill it before the job starts. A key is
  // matched exactly, and one that is absent gets the 404.
  std::map<std::string, std::function<testkit::ScriptedReply(int poll)>> routes;
  // Counts each GET that has a route, not only status polls: the Soniox transcript fetch takes a
  // number as well.
  std::atomic<int> polls{0};
  // Keep this as the last member. Its handler uses routes and polls through this, and members are
  // destroyed in reverse order, so the server goes while both still exist.
  testkit::HttpServer server{[this](const testkit::RecordedRequest& r) {
    std::string key = r.method + " " + r.target;
    auto it = routes.find(key);
    if (it == routes.end()) return json_reply(404, R"({"error":"no route"})");
    // A GET without a route has already returned, so it does not use up a number. Other methods
    // are handed 0.
    int poll = r.method == "GET" ? polls++ : 0;
    return it->second(poll);
  }};
};

// The lambda copies status and body, so it can stay in a route after the arguments are gone. It
// ignores the poll number.
std::function<testkit::ScriptedReply(int)> always(int status, std::string body) {
  return [=](int) { return json_reply(status, body); };
}

std::vector<std::string> lines(const std::vector<testkit::RecordedRequest>& seen) {
  std::vector<std::string> out;
  for (const auto& r : seen) out.push_back(r.method + " " + r.target);
  return out;
}

// One job from start to end. The first three replies are given as data, and requests must list
// everything sent, in order, cleanup delete included.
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
  // Longer than the 180 characters of a job's message that are kept, so the "job error" row shows
  // the cut. No ellipsis follows it there.
  std::string long_message(500, 'm');
  const std::string up = R"({"upload_url":"https://cdn.assembly.test/u1"})";
  const std::string job = R"({"id":"job_1","status":"queued"})";
  // There are two GETs because the first poll answers "processing". The delete comes after a
  // completed job too, not only after a failed one.
  const std::vector<std::string> full = {"POST /v2/upload", "POST /v2/transcript",
                                         "GET /v2/transcript/job_1", "GET /v2/transcript/job_1",
                                         "DELETE /v2/transcript/job_1"};
  // The rows split at the moment a usable id is known. A plain http upload URL stops the job
  // before the create request, and a bad id stops it before any poll, so neither has a delete. An
  // id becomes part of the poll and delete paths, where a slash would change the target. From the
  // first poll on, each ending sends the delete, even when the poll itself was rejected with 401;
  // that row also shows the key replaced by three bullets.
  const AssemblyCase cases[] = {
      {"completed", up, job,
       [](int poll) {
         // Poll 0 keeps the job going and poll 1 ends it. The text " hi " comes back trimmed, and
         // audio_duration becomes the usage seconds.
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
    // Each row gets its own server, so the poll count starts at 0 and no request from the row
    // before is in the list.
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
    // Folds both outcomes into one string so that a single column can hold either. The prefix
    // keeps a transcript from passing for an error message.
    std::string got = result ? result->text : "error: " + display_text(result.error());
    EXPECT_EQ(got, c.outcome);
    auto seen = test::wait_for_requests(js.server, c.requests.size());
    EXPECT_EQ(lines(seen), c.requests);
    // Only the "completed" row gets here. The upload is the bare WAV bytes, and the authorization
    // header holds the key alone, without the "Bearer" that Soniox gets.
    if (result) {
      EXPECT_EQ(result->usage.duration_seconds, 2.5);
      EXPECT_EQ(seen[0].body, wav);
      EXPECT_EQ(seen[0].header("content-type"), "application/octet-stream");
      EXPECT_EQ(seen[0].header("authorization"), "asm-key-123456");
      // Compared as exact text, so key order counts. The chosen model comes first in the list and
      // universal-2 follows it.
      EXPECT_EQ(seen[1].body,
                R"({"audio_url":"https://cdn.assembly.test/u1","language_detection":true,)"
                R"("speech_models":["universal-3-5-pro","universal-2"]})");
    }
  }
}

// When universal-2 is itself the chosen model, the list must hold it once, not twice. There is no
// DELETE route, so a cleanup request would get a 404, and the job must still succeed.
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
  // Has to be an ASSERT: a failed job may have sent fewer than two requests, and the next line
  // reads the second.
  ASSERT_TRUE(run_transcription_job(new_http_transport(), request, upload_and_poll_job));
  EXPECT_TRUE(js.server.requests()[1].body.ends_with(R"("speech_models":["universal-2"]})"));
}

TEST(TranscriptionJobs, TimesOutWhileTheJobStaysQueued) {
  JobServer js;
  js.routes["POST /v2/upload"] = always(200, R"({"upload_url":"https://cdn.test/x"})");
  js.routes["POST /v2/transcript"] = always(200, R"({"id":"slow"})");
  // The status never changes, so only the time limit can end this job.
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

  // One byte over the limit. The bytes are no WAV at all, yet the error is about length.
  std::string too_long(kUploadLimit + 1, 'w');
  CloudTranscriptionRequest huge{.wav = too_long, .credentials = {}, .provider = assembly};
  EXPECT_EQ(run_transcription_job(new_http_transport(), huge, upload_and_poll_job).error().text,
            "Recording is too long to upload");
}

// Cancels a token once the reply to a request for `target` has arrived, before
// the job reads it: the cancel lands after the id is known.
class CancelAfterReply final : public HttpTransport {
 public:
  CancelAfterReply(std::string target, CancelToken token)
      : m_target(std::move(target)), m_token(std::move(token)) {}
  // The order matters. Cancelling before the inner fetch returns could abort the create request
  // itself, and the id would never be known.
  http::HttpResult<http::HttpReply> fetch(const http::PreparedRequest& request,
                                          std::chrono::nanoseconds timeout,
                                          const OptionalCancel& cancel) const override {
    auto reply = m_inner->fetch(request, timeout, cancel);
    // Matches the end of the URL because the loopback server's address differs from run to run.
    // The later delete of ".../transcript/slow" does not end in "/transcript", so it does not
    // match.
    if (request.url.ends_with(m_target)) cancel_token_cancel(m_token);
    return reply;
  }

 private:
  std::shared_ptr<const HttpTransport> m_inner = new_http_transport();
  std::string m_target;
  CancelToken m_token;
};

// Holds the reply to one request until the test lets it go: the cancel that
// the server sets on its arrival lands while the request is in flight.
struct HeldReply {
  // Must stay above released, whose initializer takes its future from this promise.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Call it once: a second set_value on the same promise throws.
  void let_go() { release.set_value(); }
};

struct CancelCase {
  const char* name;
  const char* provider;
  JobProtocol protocol;
  std::map<std::string, std::string> routes;  // "METHOD target" -> reply body
  std::string cancel_on;                      // a route; empty: cancel after the create reply
  // The job and the file may be deleted in either order after a cancel, so the test sorts what it
  // saw before comparing.
  std::vector<std::string> deleted;           // sorted
};

TEST(TranscriptionJobs, CancelEndsTheJobAtOnceAndStillDeletesWhatWasMade) {
  const std::map<std::string, std::string> assembly = {
      {"POST /v2/upload", R"({"upload_url":"https://cdn.test/x"})"},
      {"POST /v2/transcript", R"({"id":"slow"})"},
      {"GET /v2/transcript/slow", R"({"status":"queued"})"},
      {"DELETE /v2/transcript/slow", "{}"}};
  const std::map<std::string, std::string> soniox = {
      {"POST /v1/files", R"({"id":"file_1"})"},
      {"POST /v1/transcriptions", R"({"id":"tr_1"})"},
      {"GET /v1/transcriptions/tr_1", R"({"status":"queued"})"},
      {"DELETE /v1/transcriptions/tr_1", "{}"},
      {"DELETE /v1/files/file_1", "{}"}};
  // The first row cancels when the create reply is in hand; the others cancel while a reply is
  // held back, so the id arrives only after the job has returned. Cancelling during the Soniox
  // upload leaves one file to delete, and cancelling during its create request leaves a file and a
  // job.
  const CancelCase cases[] = {
      {"AssemblyAI, waiting for the first poll",
       "assemblyai",
       upload_and_poll_job,
       assembly,
       "",
       {"DELETE /v2/transcript/slow"}},
      {"AssemblyAI, during the create request",
       "assemblyai",
       upload_and_poll_job,
       assembly,
       "POST /v2/transcript",
       {"DELETE /v2/transcript/slow"}},
      {"Soniox, during the upload",
       "soniox",
       files_and_transcriptions_job,
       soniox,
       "POST /v1/files",
       {"DELETE /v1/files/file_1"}},
      {"Soniox, during the create request",
       "soniox",
       files_and_transcriptions_job,
       soniox,
       "POST /v1/transcriptions",
       {"DELETE /v1/files/file_1", "DELETE /v1/transcriptions/tr_1"}},
  };
  std::string wav = test::test_wav(0.1);
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    CancelToken token;
    // Declared before js, as the token is, so both are destroyed after the server whose handlers
    // use them by reference.
    HeldReply held;
    JobServer js;
    for (const auto& [route, body] : c.routes) {
      // route and body are copied, since those names end with this turn of the loop.
      js.routes[route] = [&, route, body](int) {
        if (route == c.cancel_on) {
          // The cancel comes first, then the wait. The reply stays back until
          // run_transcription_job has returned, so a job that waited for it would hang here.
          cancel_token_cancel(token);
          held.released.wait();
        }
        return json_reply(200, body);
      };
    }
    std::shared_ptr<const HttpTransport> transport = new_http_transport();
    if (c.cancel_on.empty()) {
      // The std::string makes this compare text, where two const char* would compare addresses.
      const char* create = c.provider == std::string("soniox") ? "/transcriptions" : "/transcript";
      transport = std::make_shared<CancelAfterReply>(create, token);
    }
    // Waits this long only when a cancel failed to end them: the test would hang.
    CloudTranscriptionRequest request{.model = "universal-2",
                                      .wav = wav,
                                      .cancel = token,
                                      .credentials = {},
                                      .provider = test::loopback_provider(js.server, c.provider),
                                      .job_timing = JobTiming{1h, 2h}};
    auto cancelled = run_transcription_job(transport, request, c.protocol);
    // Released only now, so an id in a held reply arrives after the job is over. In the first row
    // nothing waits on it and the call has no effect.
    held.let_go();
    EXPECT_EQ(cancelled.error(), SpeechError::cancelled());

    // No status request is sent; every id that arrived is deleted, even one
    // that arrived after the job had returned.
    std::size_t created = c.cancel_on == "POST /v1/files" ? 1 : 2;
    auto seen = lines(test::wait_for_requests(js.server, created + c.deleted.size()));
    // Stops here on a wrong count, because the slice below would run past the end of a shorter
    // list.
    ASSERT_EQ(seen.size(), created + c.deleted.size()) << ::testing::PrintToString(seen);
    std::vector<std::string> deleted(seen.begin() + static_cast<std::ptrdiff_t>(created),
                                     seen.end());
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, c.deleted);
  }
}

TEST(TranscriptionJobs, RunsSonioxFilesAndTranscriptions) {
  JobServer js;
  js.routes["POST /v1/files"] = always(200, R"({"id":"file_1"})");
  js.routes["POST /v1/transcriptions"] = always(200, R"({"id":"tr_1","status":"queued"})");
  // The job turns from queued to completed at the second poll, and its 2500 ms must come out as
  // 2.5 s. This reply has no text; that takes the separate GET below.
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

  // Seven is two POSTs, three GETs and two DELETEs. In a normal run the order is fixed: the
  // transcription is deleted before the file.
  auto seen = test::wait_for_requests(js.server, 7);
  EXPECT_EQ(lines(seen),
            (std::vector<std::string>{
                "POST /v1/files", "POST /v1/transcriptions", "GET /v1/transcriptions/tr_1",
                "GET /v1/transcriptions/tr_1", "GET /v1/transcriptions/tr_1/transcript",
                "DELETE /v1/transcriptions/tr_1", "DELETE /v1/files/file_1"}));
  // The upload has the file part alone. The model goes in the create body, which refers to the
  // file by its id.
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
  // No id comes back, so there is no transcription to delete and only the uploaded file is left to
  // clean up. The error shown must be the one from this request.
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
