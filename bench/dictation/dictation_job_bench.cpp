// One dictation of a 10 s take through the whole job: WAV check and silence
// test, candidate choice, transcription, speed log, rule pre-pass, clean-up
// request on its worker thread with the 5 ms settle poll, word guard and cost
// figures. "Instant" answers from an in-process transport, so the time is
// Kiv's own (goal: under 5 ms per dictation); "Loopback" adds request
// encoding, libcurl and a real loopback round trip for comparison.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "json/json.h"
#include "kiv-speech/dictation/dictation_job.h"
#include "kiv-speech/speech_audio.h"
#include "testkit/http_server.h"

namespace {

using namespace kiv::speech;

// Both benchmarks time the same loop in run_dictations and differ only in the transport inside the
// SpeechBackends. Either transport chooses its reply by the request's path: a transcription
// request gets kTranscript, anything else the chat reply carrying kCleaned. The loop accepts an
// outcome only if it is done and its text equals kCleaned, so changing either reply means keeping
// that comparison in step.
const std::string kTranscript =
    "so the plan for today is to ship the build. then we post the notes and ping the team about "
    "the "
    "review on thursday";
// Has to differ from kTranscript: equality with this text shows that the clean-up reply was used
// and not the raw transcript.
const std::string kCleaned =
    "The plan for today is to ship the build. Then we post the notes and ping the team about the "
    "review on Thursday.";

std::string transcription_body() {
  return kiv::json::dump_json(kiv::json::Json{{"text", kTranscript}});
}
std::string chat_body() {
  // The cleaned text sits at choices[0].message.content. With the prices in bench_backends, 1,100
  // prompt tokens come to 0.000275 and 30 completion tokens to 0.00006.
  kiv::json::Json body = {
      {"choices", kiv::json::Json::array({{{"message", {{"content", kCleaned}}}}})},
      {"usage", {{"prompt_tokens", 1100}, {"completion_tokens", 30}}}};
  return kiv::json::dump_json(body);
}

// Both bodies are built once with the object, so a fetch costs little more than copying a string.
// The timeout and the cancel token are ignored because nothing waits, and fetch changes no member.
class InstantTransport : public HttpTransport {
 public:
  kiv::http::HttpResult<kiv::http::HttpReply> fetch(const kiv::http::PreparedRequest& request,
                                                    std::chrono::nanoseconds,
                                                    const OptionalCancel&) const override {
    kiv::http::HttpReply reply;
    reply.status = 200;
    reply.headers = {{"content-type", "application/json"}};
    reply.body =
        request.url.find("/audio/transcriptions") != std::string::npos ? m_transcription : m_chat;
    return reply;
  }

 private:
  std::string m_transcription = transcription_body();
  std::string m_chat = chat_body();
};

std::string ten_second_take() {
  std::vector<float> samples(10 * kSpeechRate);
  // A fast sine shaped by a slow one: the level never passes 0.2 and falls to zero about every
  // 7,854 samples (pi / 0.0004), so loud and quiet stretches alternate.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        0.2f * std::sin(static_cast<float>(i) * 0.07f) * std::sin(static_cast<float>(i) * 0.0004f);
  return encode_wav(samples, kSpeechRate);
}

SpeechBackends bench_backends(std::shared_ptr<const HttpTransport> transport,
                              const std::string& origin) {
  SpeechBackends backends;
  backends.transport = std::move(transport);
  ProviderHosts hosts;
  // Every provider id is pointed at the one origin, so the catalog built from these hosts leads to
  // the benchmark's own server or to a transport that ignores the host.
  for (const auto& [id, host] : default_provider_hosts()) hosts[id] = origin;
  backends.providers =
      std::make_shared<const std::vector<ProviderInfo>>(build_provider_catalog(hosts));
  // The same credentials come back whatever provider is asked for, so no stored settings are read.
  backends.load_credentials = [](std::string_view) {
    Credentials list;
    list.push_back({"apiKey", kiv::SecretString("sk-bench-12345678")});
    return std::optional<Credentials>(list);
  };
  // Fixed, so the result does not depend on the languages set on the machine.
  backends.environment_languages = std::vector<std::string>{"en-US"};
  // Discards the figures; the job still makes the call, but storing them adds nothing to the time.
  backends.record_speed = [](Step, std::string_view, std::string_view, double,
                             std::optional<double>, std::optional<double>) {};
  backends.model_price = [](std::string_view, bool, std::string_view) {
    ModelPrice price;
    price.per_minute = 0.006;
    price.input_per_million = 0.25;
    price.output_per_million = 2;
    return std::optional<ModelPrice>(price);
  };
  return backends;
}

void run_dictations(benchmark::State& state, const SpeechBackends& backends) {
  DictationPrefs prefs;
  prefs.transcribe_provider = "openai";
  prefs.cleanup_provider = "openai";
  // The take and the status callback are made once, outside the loop, so encoding the WAV is not
  // timed.
  const std::string take = ten_second_take();
  const StatusCallback status = std::make_shared<const std::function<void(const DictationStatus&)>>(
      [](const DictationStatus&) {});
  for (auto _ : state) {
    DictationOutcome outcome = run_dictation_job(backends, prefs, take, status, CancelToken());
    if (outcome.kind != DictationOutcome::Kind::done || outcome.text != kCleaned) {
      // After SkipWithError the loop must be left at once, hence the break.
      state.SkipWithError("the dictation did not come out as expected");
      break;
    }
    benchmark::DoNotOptimize(outcome);
  }
}

void BM_DictationInstant(benchmark::State& state) {
  run_dictations(state, bench_backends(std::make_shared<InstantTransport>(), "http://127.0.0.1:9"));
}
BENCHMARK(BM_DictationInstant)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DictationLoopback(benchmark::State& state) {
  // The server lives until run_dictations has returned, so it can answer every request of the
  // loop. Its handler serialises the body anew for each request, which is part of the measured
  // time, unlike in InstantTransport.
  kiv::testkit::HttpServer server([](const kiv::testkit::RecordedRequest& request) {
    kiv::testkit::ScriptedReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = request.target.find("/audio/transcriptions") != std::string::npos
                     ? transcription_body()
                     : chat_body();
    return reply;
  });
  run_dictations(state, bench_backends(new_http_transport(), server.url("")));
}
BENCHMARK(BM_DictationLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
