// The worker client against the real kiv-transcribe and the stand-in engine,
// and against small shell scripts where a worker must misbehave.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include "../worker_paths.h"
#include "kiv-speech/local/local_transcription.h"
#include "kiv-speech/local/model_receipt.h"
#include "local_fixtures.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using testing::kEngineDir;
using testing::kGrammar;
using testing::kWorker;
using testing::TempFolder;

// Reads raw 32-bit float samples in the machine's byte order. The bytes are copied rather than
// cast, because a string's buffer need not be aligned for floats.
std::vector<float> spoken(const std::string& name) {
  std::string bytes =
      testing::read_file(std::string(KIV_BUILD_DIR) + "/testkit/speech_fixtures/" + name + ".f32");
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

// A steady sine at amplitude 0.3. It gives repeatable input without any words in it.
std::vector<float> tone(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  return v;
}

// Signal 0 delivers nothing and only checks that the process exists. A process that has ended but
// was not yet waited for still exists, so true means it was reaped as well.
bool process_gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Runs a local engine with a model file or worker script written by the test. The folder is
// declared before the engine, so the fixture lets go of the engine first and deletes the files
// after that.
class WorkerClientTest : public ::testing::Test {
 protected:
  WorkerClientTest() {
    model.id = "test-owner/stand-in-gguf";
    model.languages = {"en"};
    // The idle delay of 600 s is far longer than a test, so a worker does not stop by itself
    // unless a test builds its own engine.
    engine = new_local_engine(kWorker, kEngineDir, 600s);
  }

  // The default name is reused, so a second call in the same test overwrites the earlier model
  // file.
  std::string model_file(const std::string& settings, const std::string& name = "model.txt") {
    return folder.write(name, "KIVPS1\n" + settings).string();
  }
  // A worker program that is a shell script.
  std::string script(const std::string& body) {
    // Always the same file name: a second script in a test replaces the first.
    auto path = folder.write("worker.sh", "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
  // Takes the full path, including the retry on the CPU. Tests that need exactly one attempt call
  // transcribe_with_worker instead.
  LocalTranscript run(const std::string& path, const std::vector<float>& samples,
                      std::optional<CancelToken> cancel = std::nullopt) {
    return transcribe_local(engine, model, path, samples.data(), samples.size(), "en-US", {},
                            cancel);
  }
  // Copies the shared pointer under the lock, because the idle stop can empty the slot from
  // another thread. The copy keeps the client alive while the test looks at it.
  std::shared_ptr<WorkerClient> current() {
    std::lock_guard lock(engine->worker_mutex);
    return engine->current;
  }
  std::string text_of(const LocalTranscript& result) {
    return result ? *result : "error: " + display_text(result.error());
  }

  TempFolder folder;
  LocalModel model;
  std::shared_ptr<LocalEngine> engine;
};

TEST_F(WorkerClientTest, TranscribesSpeechAndReusesTheWorker) {
  const std::string path = model_file("grammar=" + kGrammar + "\n");
  EXPECT_EQ(text_of(run(path, spoken("hello_world"))), "hello world this is a test of dictation");
  pid_t pid = *worker_pid(*current());
  EXPECT_EQ(text_of(run(path, spoken("buy_milk"))), "buy milk and eggs tomorrow");
  EXPECT_EQ(*worker_pid(*current()), pid);  // one process, one load
  // Ids count up per worker: the load took 1 and the two runs 2 and 3, so 4 comes next.
  EXPECT_EQ(current()->next_request_id.load(), 4u);

  // A touched model file is another file: a new worker, the old one stopped.
  struct timespec later[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  // File times can advance in steps of a few milliseconds. Without the pause the new time might
  // equal the old one and the worker would be reused.
  std::this_thread::sleep_for(5ms);
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  // The grammar finds no words in a tone, which is a success with empty text and not an error.
  EXPECT_EQ(text_of(run(path, tone(8000))), "");
  EXPECT_NE(*worker_pid(*current()), pid);
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(WorkerClientTest, LoadFailuresReachTheCallerAndLeaveTheSlot) {
  engine->worker_program = "/nonexistent/kiv-transcribe";
  EXPECT_EQ(text_of(run(model_file("text=x\n"), tone(100))),
            "error: spawn /nonexistent/kiv-transcribe ENOENT");
  // A worker that could not start must not stay in the slot, or the next run would find a dead
  // one.
  EXPECT_EQ(current(), nullptr);

  engine->worker_program = kWorker;
  // Here the worker does start, but loading fails. The message has to name the file so that the
  // cause can be seen.
  auto result = run((folder.path() / "missing.txt").string(), tone(100));
  ASSERT_FALSE(result);
  EXPECT_NE(display_text(result.error()).find("missing.txt"), std::string::npos)
      << display_text(result.error());
  EXPECT_EQ(current(), nullptr);

  // The byte 0xff can't occur in valid UTF-8, so this path can't be written as proper JSON text.
  // The run must end with an error instead of hanging or crashing.
  EXPECT_EQ(text_of(run(std::string("/tmp/bad\xff/model.txt"), tone(100))),
            "error: Speech engine did not start");
}

TEST_F(WorkerClientTest, CancelAbortsTheRunAndKeepsTheWorker) {
  const std::string path = model_file("text=slow\nblock_delay_ms=40\n");
  // A first short run loads the model, so that the cancel below hits a run and not the load.
  EXPECT_EQ(text_of(run(path, tone(100))), "slow");
  pid_t pid = *worker_pid(*current());
  CancelToken token;
  // 64,000 samples with 40 ms of delay per block are meant to keep the run going past the 300 ms
  // pause.
  auto running = std::async(std::launch::async, [&] { return run(path, tone(16000 * 4), token); });
  std::this_thread::sleep_for(300ms);
  auto cancelled_at = std::chrono::steady_clock::now();
  cancel_token_cancel(token);
  auto result = running.get();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 200ms);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_cancelled());
  EXPECT_EQ(*worker_pid(*current()), pid);
  EXPECT_EQ(text_of(run(path, tone(100))), "slow");  // the aborted run's reply is dropped
  // The cancelled run must give back its busy count too.
  EXPECT_EQ(current()->busy.load(), 0);
}

TEST_F(WorkerClientTest, RetriesOnTheCpuOnceAndRemembersTheModel) {
  // The model refuses every backend but the CPU, so the first attempt fails and the second, on the
  // CPU, succeeds.
  const std::string path = model_file("text=on the cpu\nfail_unless_cpu=1\nbackend=vulkan0\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(text_of(run(path, tone(1600))), "on the cpu");
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("local model failed, retrying on the CPU: "), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("(status 5)\n"), std::string::npos) << printed;
  EXPECT_TRUE(is_cpu_only_model(*engine, model.id));
  // The CPU variant has its own key, so a worker loaded for another backend is not reused for it.
  EXPECT_TRUE(current()->key.ends_with("|cpu"));

  ::testing::internal::CaptureStderr();  // now straight to the CPU: no message
  EXPECT_EQ(text_of(run(path, tone(1600))), "on the cpu");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(WorkerClientTest, StatusSevenRetriesWithoutRemembering) {
  // This failure happens on the CPU as well, so the retry fails too and the caller gets the error.
  const std::string path = model_file("text=x\nfail_status=7\n");
  ::testing::internal::CaptureStderr();
  auto result = run(path, tone(1600));
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result);
  EXPECT_TRUE(display_text(result.error()).ends_with("(status 7)")) << display_text(result.error());
  EXPECT_FALSE(is_cpu_only_model(*engine, model.id));
  std::size_t first = printed.find("retrying on the CPU");
  ASSERT_NE(first, std::string::npos);
  // Searches again behind the first match: the message may appear once, as a failed retry must not
  // start another.
  EXPECT_EQ(printed.find("retrying on the CPU", first + 1), std::string::npos);
}

TEST(CpuRetry, ClassifiesFailureTexts) {
  // The quit message must match exactly, since a final full stop already prevents the retry. A
  // status needs a number and the closing bracket, and a plus sign is accepted. Out-of-memory
  // texts are found in any letter case and are retried without remembering the model.
  struct Case {
    const char* text;
    bool retry, remember;
  } cases[] = {
      {"Speech engine quit", true, true},
      {"run failed (status 5)", true, true},
      {"run failed (status +8)", true, true},
      {"run failed (status 7)", true, false},
      {"run failed (status 13)", false, false},
      {"run failed (status 5", false, false},
      {"run failed (status x)", false, false},
      {"CUDA Out Of Memory", true, false},
      {"ggml: failed to allocate buffer", true, false},
      {"Speech engine quit.", false, false},
  };
  for (const Case& c : cases) {
    CpuRetry retry = classify_for_cpu_retry(c.text);
    EXPECT_EQ(retry.retry, c.retry) << c.text;
    EXPECT_EQ(retry.remember, c.remember) << c.text;
  }
}

TEST_F(WorkerClientTest, AWorkerThatDiesMidRunEndsTheRun) {
  // The script reads the load request, answers it, reads the run request and then exits without a
  // reply.
  engine->worker_program = script(
      "read line\n"
      "echo '{\"type\":\"loaded\",\"id\":1,\"backend\":\"cpu\",\"languages\":[\"en\"]}'\n"
      "echo 'engine exploded' >&2\n"
      "read line\n"
      "exit 3\n");
  ::testing::internal::CaptureStderr();
  // Called directly because this error is one that would be retried on the CPU, which would start
  // the script a second time.
  auto [result, backend] = transcribe_with_worker(engine, model, model_file("text=x\n"), false,
                                                  tone(16).data(), 16, "en", {}, std::nullopt);
  // The worker's error output is passed on in the background, so it gets a moment to arrive before
  // the capture ends.
  std::this_thread::sleep_for(50ms);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text_of(result), "error: Speech engine quit");
  EXPECT_EQ(backend, "cpu");
  EXPECT_NE(printed.find("speech worker quit: engine exploded\n"), std::string::npos) << printed;
  EXPECT_EQ(current(), nullptr);
}

TEST_F(WorkerClientTest, ALoadAnsweredOutOfTurnFails) {
  // The load expects "loaded" but gets "started", and the right answer after it comes too late.
  // The final cat keeps the worker alive, so the error can't come from its exit.
  engine->worker_program = script(
      "read line\n"
      "echo ''\n"
      "echo '   '\n"
      "echo '{\"type\":\"started\",\"id\":1} trailing'\n"
      "echo '{\"type\":\"started\",\"id\":1}'\n"
      "echo '{\"type\":\"loaded\",\"id\":1,\"backend\":\"cpu\",\"languages\":[]}'\n"
      "cat >/dev/null\n");
  EXPECT_EQ(text_of(run(model_file("text=x\n"), tone(16))),
            "error: Speech engine answered out of turn");
}

// Runs without samples keep the scripted workers line-based.
TEST_F(WorkerClientTest, CancelSendsOneAbortAndItsLateReplyIsDropped) {
  const std::string log = (folder.path() / "abort.txt").string();
  // Plays a fixed exchange: load is id 1, the first run id 2, then one line that must be the
  // abort, then the second run with id 3. Any extra line from the client would shift the steps
  // that follow.
  engine->worker_program = script(
      "read line\n"
      "echo '{\"type\":\"loaded\",\"id\":1,\"backend\":\"cpu\",\"languages\":[\"en\"]}'\n"
      "read line\n"
      "echo '{\"type\":\"started\",\"id\":2}'\n"
      "read line\n"
      "echo \"$line\" > " +
      log +
      "\n"
      "echo '{\"type\":\"error\",\"id\":2,\"name\":\"Aborted\",\"error\":\"aborted\"}'\n"
      "read line\n"
      "echo '{\"type\":\"error\",\"id\":3,\"name\":\"Aborted\",\"error\":\"aborted\"}'\n"
      "cat >/dev/null\n");
  const std::string path = model_file("text=x\n");
  CancelToken token;
  auto running = std::async(std::launch::async, [&] {
    return transcribe_with_worker(engine, model, path, false, nullptr, 0, "en", {}, token);
  });
  // Gives the script time to load and report the run as started. A cancel during the load would
  // send no abort.
  std::this_thread::sleep_for(150ms);
  cancel_token_cancel(token);
  auto [result, backend] = running.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_cancelled());
  // The caller returns without waiting for the worker to write the log, so it is polled for up to
  // a second.
  for (int i = 0; i < 100 && testing::read_file(log).empty(); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(testing::read_file(log), "{\"type\":\"abort\",\"id\":2}\n");

  // An "Aborted" error nobody asked for: the engine was stopped.
  auto [stopped, again] =
      transcribe_with_worker(engine, model, path, false, nullptr, 0, "en", {}, std::nullopt);
  // The late reply for id 2 is skipped, and this run ends with the reply for id 3. The same error
  // name counts as a cancel only when the caller asked for one.
  EXPECT_EQ(text_of(stopped), "error: Speech engine was stopped");
}

// The load wait follows the run's deadline rule, so a hung load ends.
TEST_F(WorkerClientTest, HungLoadsAndRunsTimeOut) {
  // Shortened so that the deadline for 16 samples passes quickly.
  engine->wait_allowance = 300ms;
  engine->worker_program = script("cat >/dev/null\n");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(text_of(run(model_file("text=x\n"), tone(16))), "error: Transcription timed out");
  // A generous limit that still catches a wait without an end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // A worker that hangs is taken out of the slot, unlike one whose caller merely cancelled.
  EXPECT_EQ(current(), nullptr);

  engine->worker_program = script(
      "read line\n"
      "echo '{\"type\":\"loaded\",\"id\":1,\"backend\":\"cpu\",\"languages\":[\"en\"]}'\n"
      "cat >/dev/null\n");
  auto [result, backend] = transcribe_with_worker(engine, model, model_file("text=x\n"), false,
                                                  tone(16).data(), 16, "en", {}, std::nullopt);
  EXPECT_EQ(text_of(result), "error: Transcription timed out");
  EXPECT_EQ(current(), nullptr);
}

TEST_F(WorkerClientTest, CancelDuringTheLoadLeavesTheWorkerRunning) {
  engine->worker_program = script("cat >/dev/null\n");
  CancelToken token;
  auto running =
      std::async(std::launch::async, [&] { return run(model_file("text=x\n"), tone(16), token); });
  std::this_thread::sleep_for(100ms);
  cancel_token_cancel(token);
  auto result = running.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_cancelled());
  // The load goes on after the cancel, so a later run can use the worker without starting over.
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(current()->next_request_id.load(), 2u);  // no run request was written
}

TEST_F(WorkerClientTest, AnIdleWorkerStops) {
  engine = new_local_engine(kWorker, kEngineDir, 200ms);
  EXPECT_EQ(text_of(run(model_file("text=idle\n"), tone(100))), "idle");
  pid_t pid = *worker_pid(*current());
  // Polls for up to 2 s, ten times the idle delay, and goes on as soon as the slot is empty.
  for (int i = 0; i < 200 && current(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(current(), nullptr);
  EXPECT_TRUE(process_gone(pid));
}

// On a common clock, the first arming at 0 ms is due at 150. The second at 80 ms moves that to
// 230, so nothing has fired at 190 and exactly one call has happened by 340. The last arming is
// cancelled at once, and 250 ms later the count is still 1.
TEST(IdleScheduler, FiresOnceAfterTheLastArmingAndNeverAfterAStop) {
  auto scheduler = std::make_shared<IdleScheduler>();
  std::atomic<int> fired{0};
  IdleTimer timer{[&] { ++fired; }, std::make_shared<std::atomic<std::uint64_t>>(0), 150ms,
                  scheduler};
  schedule_idle_stop(timer);
  std::this_thread::sleep_for(80ms);
  schedule_idle_stop(timer);
  std::this_thread::sleep_for(110ms);  // past the first arming's delay
  EXPECT_EQ(fired.load(), 0);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(fired.load(), 1);
  schedule_idle_stop(timer);
  cancel_idle_stop(timer);
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(fired.load(), 1);
}

TEST_F(WorkerClientTest, WarmUpNeedsAVerifiedModel) {
  auto downloads = new_model_downloads(folder.path() / "models", "http://127.0.0.1:1");
  std::filesystem::create_directories(folder.path() / "models");
  // Includes the format line, because size and digest must cover the whole file as it is written
  // below.
  std::string settings = "KIVPS1\ntext=warm\n";
  model.filename = "warm.txt";
  model.size = settings.size();
  model.sha256 = crypto::sha256_hex(settings);
  folder.write("models/warm.txt", settings);
  warm_local_model(engine, *downloads, model);
  EXPECT_EQ(current(), nullptr);  // not verified: nothing at all
  // The file was right all along. What was lacking is the receipt, without which warming does not
  // start a worker.
  write_receipt(*downloads, model);
  warm_local_model(engine, *downloads, model);
  ASSERT_NE(current(), nullptr);
  EXPECT_TRUE(current()->last_use.has_value());
  auto first_use = *current()->last_use;
  warm_local_model(engine, *downloads, model);  // within a minute: no second warm request
  EXPECT_EQ(*current()->last_use, first_use);
  std::string path = model_file_path(*downloads, model).string();
  EXPECT_EQ(text_of(run(path, tone(100))), "warm");
}

TEST(LocalLanguages, PicksTheLanguageToSend) {
  LocalModel english, german_english, romance, detecting;
  english.languages = {"en"};
  german_english.languages = {"de", "en"};
  romance.languages = {"fr", "it"};
  detecting = romance;
  detecting.supports_language_detection = true;
  // A model with a single language gets that language whatever was asked for.
  EXPECT_EQ(model_language(english, "de-DE"), "en");
  EXPECT_EQ(model_language(german_english, "de_AT"), "de");
  // For an unsupported language English is preferred if the model has it, even though "de" comes
  // first in the list. Without English the first language is taken, and a model that can detect
  // languages, or lists none, gets "auto".
  EXPECT_EQ(model_language(german_english, "ja"), "en");
  EXPECT_EQ(model_language(romance, "ja"), "fr");
  EXPECT_EQ(model_language(detecting, "ja"), "auto");
  EXPECT_EQ(model_language(LocalModel{}, "ja"), "auto");

  using V = std::vector<std::string>;
  // An exact match wins over a regional one. Letter case and separator do not matter, and the
  // result uses the worker's spelling.
  EXPECT_EQ(match_worker_language(V{"en-US", "en"}, "en"), "en");
  EXPECT_EQ(match_worker_language(V{"en-US"}, "EN_us"), "en-US");
  EXPECT_EQ(match_worker_language(V{"pt-BR"}, "pt"), "pt-BR");
  // Another region of the same language is no match, so the requested tag comes back unchanged.
  EXPECT_EQ(match_worker_language(V{"pt-BR"}, "pt-PT"), "pt-PT");
  EXPECT_EQ(match_worker_language(V{"en"}, "auto"), std::nullopt);
  EXPECT_EQ(normalize_language_tag("EN_us"), "en-us");
}

}  // namespace
}  // namespace kiv::speech
