// The real kiv-transcribe over pipes: request framing, bad requests, order of
// replies, abort and the end of input.

#include <gtest/gtest.h>

#include "worker_fixtures.h"

namespace kiv::transcribe::testing {
namespace {

// The fault text follows directly, so the tests append the expected start of the description to
// this.
constexpr const char* kBadRequest = "kiv-transcribe: bad request: ";

// A run without a model is an ordinary failure: one error reply, no "started" line and nothing on
// standard error, unlike the malformed requests below.
TEST(WorkerProtocol, RunWithoutModelAnswersOneErrorAndEndsWithInput) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send("{\"type\":\"run\",\"id\":7,\"samples\":0}\n");
  std::string out;
  EXPECT_EQ(worker.finish(&out), 0);
  EXPECT_EQ(
      out,
      "{\"type\":\"error\",\"id\":7,\"name\":\"Error\",\"error\":\"No speech model is loaded\"}\n");
  EXPECT_EQ(worker.error_output(), "");
}

struct BadCase {
  const char* name;
  std::string input;
  // Only the start is compared, so a position or other detail may follow it in the worker's
  // message.
  std::string fault;  // expected start of the description
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class BadRequest : public ::testing::TestWithParam<BadCase> {};

// A malformed request gets no reply on standard output, as it may not even have a usable id. The
// worker still exits with 0, so the log is the only sign of the fault.
TEST_P(BadRequest, IsReportedOnStandardErrorAndEndsTheWorker) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send(GetParam().input);
  std::string out;
  EXPECT_EQ(worker.finish(&out), 0);
  EXPECT_EQ(out, "");
  std::string err = worker.error_output();
  EXPECT_TRUE(err.starts_with(kBadRequest + GetParam().fault)) << err;
  // One line feed means one report: the worker stops at the first fault and does not read
  // left-over bytes as further requests.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// ShortSampleBlock announces 4 samples, 16 bytes, and supplies 8. 2305843009213693952 is 2^61,
// whose 2^63 bytes still fit in 64 bits, so only the missing data is reported; 2^62 samples would
// need 2^64 bytes, which do not fit. In the last two cases the text before the value is 21
// characters long: "1e400" ends at column 26, and the 512th bracket stands at column 533. The
// object itself is the first level, so that bracket opens level 513.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadRequest,
    ::testing::Values(
        BadCase{"DuplicateKey", "{\"type\":\"run\",\"id\":1,\"id\":2,\"samples\":0}\n",
                "duplicate field `id`"},
        BadCase{"DuplicateType", "{\"type\":\"warm\",\"type\":\"warm\"}\n",
                "duplicate field `type`"},
        BadCase{"ShortSampleBlock", "{\"type\":\"run\",\"id\":3,\"samples\":4}\n12345678",
                "failed to fill whole buffer"},
        BadCase{"AbsurdSampleCount",
                "{\"type\":\"run\",\"id\":3,\"samples\":2305843009213693952}\n12345678",
                "failed to fill whole buffer"},
        BadCase{"SampleCountBeyondBytes",
                "{\"type\":\"run\",\"id\":3,\"samples\":4611686018427387904}\n",
                "too many samples"},
        BadCase{"EmptyLine", "\n", "parse error"},
        BadCase{"TwoObjects", "{\"type\":\"warm\"} {\"type\":\"warm\"}\n", "trailing characters"},
        BadCase{"UnknownType", "{\"type\":\"Run\",\"id\":1,\"samples\":0}\n",
                "unknown variant `Run`"},
        BadCase{"MissingType", "{\"id\":1}\n", "missing field `type`"},
        BadCase{"MissingId", "{\"type\":\"abort\"}\n", "missing field `id`"},
        BadCase{"NullVocabulary", "{\"type\":\"run\",\"id\":1,\"samples\":0,\"vocabulary\":null}\n",
                "invalid type for `vocabulary`"},
        BadCase{"NegativeId", "{\"type\":\"abort\",\"id\":-1}\n", "invalid type for `id`"},
        BadCase{"FractionalId", "{\"type\":\"abort\",\"id\":1.0}\n", "invalid type for `id`"},
        BadCase{"StringForBoolean",
                "{\"type\":\"load\",\"id\":1,\"lib\":\"\",\"path\":\"\",\"cpu\":\"no\"}\n",
                "invalid type for `cpu`"},
        BadCase{"CutOffObject", "{\"type\":\"run\",", "parse error"},
        // These used to abort or overflow the stack instead of answering.
        BadCase{"NumberPastDouble", "{\"type\":\"abort\",\"id\":1e400}\n",
                "parse error: line 1, column 26: number overflow"},
        BadCase{"DeeplyNestedId", "{\"type\":\"abort\",\"id\":" + std::string(100'000, '[') + "\n",
                "parse error: line 1, column 533: nesting deeper than 512 levels"}),
    [](const auto& info) { return std::string(info.param.name); });

// Collects the forms the worker must tolerate in one session, so that each request also shows that
// the one before it left the input correctly framed.
TEST(WorkerProtocol, AcceptsKeyOrderNullLanguageCarriageReturnAndIgnoredKeys) {
  TempFolder folder;
  std::string model = model_file(folder, "text=fine\nsupports=2\n");
  WorkerProcess worker(folder.path());
  // The type comes last, so the other keys have to be held until it is known. The unknown key
  // holds an array, which must be skipped whole, and the line ends in a carriage return and a line
  // feed.
  worker.send("{\"path\":\"" + model + "\",\"cpu\":true,\"lib\":\"" + kEngineDir +
              "\",\"id\":1,\"extra\":[1,2],\"type\":\"load\"}\r\n");
  EXPECT_EQ(worker.read_line(),
            "{\"type\":\"loaded\",\"id\":1,\"backend\":\"cpu\",\"languages\":[\"en\"]}");
  // A warm request does not use an id, so here a string and even a repeated key pass, while a
  // repeated id in a run is a bad request.
  worker.send("{\"type\":\"warm\",\"id\":\"ignored\",\"id\":3}\n");
  worker.send(
      "  "
      "{\"samples\":0,\"language\":null,\"vocabulary\":[],\"type\":\"run\",\"id\":"
      "18446744073709551615}\n");
  // The id is 2^64 - 1, the largest unsigned 64-bit value. It must come back digit for digit,
  // which a detour through a double would not allow.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":18446744073709551615}");
  EXPECT_EQ(worker.read_line(),
            "{\"type\":\"text\",\"id\":18446744073709551615,\"text\":\"fine\"}");
  EXPECT_EQ(worker.finish(), 0);
  // The warm run of 24000 samples comes first, then the run with 0 samples, which is still handed
  // to the engine.
  EXPECT_EQ(engine_runs(worker.error_output()), (std::vector<long>{24000, 0}));
  // The log shows "-" where no language was given, so null counts as absent and not as an empty
  // name.
  EXPECT_NE(worker.error_output().find("language=- "), std::string::npos);
}

// Checks an abort for a run in progress, for one still waiting and for an id that was never sent,
// then that a later run is not affected.
TEST(WorkerProtocol, AbortStopsTheRunningAndAQueuedRun) {
  TempFolder folder;
  std::string model = model_file(folder, "text=slow words\nsupports=2\nblock_delay_ms=20\n");
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model);
  ASSERT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\""));

  std::vector<float> long_run = tone(16000 * 30);  // 300 blocks, 6 s of engine time
  worker.send_run(2, long_run);
  worker.send_run(3, long_run);
  worker.send_run(4, tone(1600));
  // Run 3 is behind run 2 at this point, so its abort has to be remembered until its turn. Nothing
  // has the id 99, and the exact replies below leave no room for an answer to it.
  worker.send("{\"type\":\"abort\",\"id\":3}\n{\"type\":\"abort\",\"id\":99}\n");
  // Waiting for this line makes sure that run 2 has begun, so the next abort meets a run in
  // progress.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  worker.send("{\"type\":\"abort\",\"id\":2}\n");
  const std::string aborted = "\",\"name\":\"Aborted\",\"error\":\"Transcription was aborted\"}";
  // The shared text begins with a quote, which substr(1) removes because the id before it is a
  // number.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"error\",\"id\":2" + aborted.substr(1));
  // An aborted run in the queue still gets both replies, so each run is answered in the same
  // pattern and in the order sent.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":3}");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"error\",\"id\":3" + aborted.substr(1));
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":4}");
  // Run 4 is completed normally: the aborts are tied to their ids and do not stick to the engine.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"text\",\"id\":4,\"text\":\"slow words\"}");
  EXPECT_EQ(worker.finish(), 0);
}

// Closing the input stops runs, both the current and the queued one, but a load that was already
// sent is still carried out and answered.
TEST(WorkerProtocol, EndOfInputAbortsRunsButStillLoads) {
  TempFolder folder;
  std::string slow = model_file(folder, "text=never\nsupports=2\nblock_delay_ms=50\n", "slow.txt");
  std::string quick = model_file(folder, "text=quick\nsupports=2\n", "quick.txt");
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, slow);
  // A minute of audio is 600 blocks of 1600 samples; at 50 ms each it takes about 30 s, so the run
  // cannot finish before the input is closed.
  worker.send_run(2, tone(16000 * 60));
  worker.send_run(3, tone(16000));
  worker.send_load(4, kEngineDir, quick);
  EXPECT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\",\"id\":1"));
  // Once this is read, run 2 is in progress and the close in finish interrupts it rather than
  // finding it in the queue.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  std::string out;
  EXPECT_EQ(worker.finish(&out), 0);
  // finish returns only what was not read before, so the first two replies are absent. The order
  // shows that load 4 waited for both runs to be answered.
  EXPECT_EQ(
      out,
      "{\"type\":\"error\",\"id\":2,\"name\":\"Aborted\",\"error\":\"Transcription was aborted\"}\n"
      "{\"type\":\"started\",\"id\":3}\n"
      "{\"type\":\"error\",\"id\":3,\"name\":\"Aborted\",\"error\":\"Transcription was aborted\"}\n"
      "{\"type\":\"loaded\",\"id\":4,\"backend\":\"vulkan0\",\"languages\":[\"en\"]}\n");
}

// A bad line ends the reading of requests but does not discard the ones accepted before it.
TEST(WorkerProtocol, RequestsBeforeABadLineAreStillAnswered) {
  TempFolder folder;
  std::string model = model_file(folder, "text=kept\nsupports=2\nblock_delay_ms=50\n");
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model);
  worker.send_run(2, tone(16000 * 60));
  // The run after the bad line is well formed, yet it must get no reply, as nothing behind the bad
  // line is read.
  worker.send("not json\n{\"type\":\"run\",\"id\":3,\"samples\":0}\n");
  std::string out;
  EXPECT_EQ(worker.finish(&out), 0);
  // The run still in the queue or in progress is stopped by the shutdown.
  EXPECT_EQ(out,
            "{\"type\":\"loaded\",\"id\":1,\"backend\":\"vulkan0\",\"languages\":[\"en\"]}\n"
            "{\"type\":\"started\",\"id\":2}\n"
            "{\"type\":\"error\",\"id\":2,\"name\":\"Aborted\",\"error\":\"Transcription was "
            "aborted\"}\n");
  EXPECT_NE(worker.error_output().find(kBadRequest), std::string::npos);
}

// The reading end is closed before the first request, so the worker cannot deliver a single reply.
TEST(WorkerProtocol, ClosedReplyPipeEndsTheWorkerQuietly) {
  TempFolder folder;
  std::string model = model_file(folder, "text=x\nsupports=2\n");
  WorkerProcess worker(folder.path());
  worker.close_output();
  worker.send_load(1, kEngineDir, model);
  worker.send_run(2, tone(100));
  // Ending by SIGPIPE, signal 13, would give 141 here, so 0 shows that the worker handled the
  // failed write and left by itself.
  EXPECT_EQ(worker.finish(), 0);
  // A lost reader must not be reported as if a request had been malformed.
  EXPECT_EQ(worker.error_output().find("bad request"), std::string::npos);
}

}  // namespace
}  // namespace kiv::transcribe::testing
