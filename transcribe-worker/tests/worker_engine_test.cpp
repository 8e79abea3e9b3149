// kiv-transcribe against the stand-in engine: library checks, model loading,
// real recognition, pieces, halving and the status mapping.

#include <gtest/gtest.h>

#include "worker_fixtures.h"

namespace kiv::transcribe::testing {
namespace {

// Builds the complete error line as read_line returns it, without the line feed. The message goes
// in unescaped, so it must not hold quotes, backslashes or control characters. The line ends in
// two closing characters, a quote and a brace, which the prefix check in LoadFailure relies on.
std::string error_reply(std::uint64_t id, const std::string& message) {
  return "{\"type\":\"error\",\"id\":" + std::to_string(id) + ",\"name\":\"Error\",\"error\":\"" +
         message + "\"}";
}

struct LoadCase {
  // Becomes the last part of the test name, so it must be unique in the suite and made of letters,
  // digits and underscores only.
  const char* name;
  std::string lib;
  std::string settings;  // model file lines; "<missing>" names no file
  std::string error;     // the exact reply text, or its start when prefix is set
  bool prefix = false;
};

// GoogleTest finds this through the argument's namespace and prints the case name in messages
// instead of a dump of the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadFailure : public ::testing::TestWithParam<LoadCase> {};

// Sends one load that must fail and compares its reply, then sends a run to show that the failure
// left no model behind. The exit status of 0 shows that a failed load does not end the worker
// badly.
TEST_P(LoadFailure, AnswersTheBindingsErrorText) {
  const LoadCase& c = GetParam();
  TempFolder folder;
  // The absent file lies in the fresh temporary folder, where nothing creates it, so the path is
  // well formed and only the file is lacking.
  std::string model = c.settings == "<missing>" ? (folder.path() / "absent.bin").string()
                                                : model_file(folder, c.settings);
  WorkerProcess worker(folder.path());
  worker.send_load(1, c.lib, model);
  std::string reply = worker.read_line();
  std::string error = c.error;
  // The model path differs from run to run, so the table holds a placeholder that is filled in
  // here; 7 is the length of "{model}". Each search starts at the front again, so the loop ends
  // only because the path itself does not contain the placeholder.
  for (std::string::size_type at; (at = error.find("{model}")) != std::string::npos;)
    error.replace(at, 7, model);
  // For a prefix case the closing quote and brace are cut from the expected line, so that the
  // reply may go on after the known text. For "transcribe_run: " that leaves open whatever reason
  // follows the symbol name.
  if (c.prefix)
    EXPECT_TRUE(
        reply.starts_with(error_reply(1, error).substr(0, error_reply(1, error).size() - 2)))
        << reply;
  else
    EXPECT_EQ(reply, error_reply(1, error));
  // Nothing is loaded afterwards.
  worker.send("{\"type\":\"run\",\"id\":2,\"samples\":0}\n");
  // The run announces 0 samples, so no sample bytes have to follow its line. The error is the
  // first reply to it: a run without a model gets no "started" line.
  EXPECT_EQ(worker.read_line(), error_reply(2, "No speech model is loaded"));
  EXPECT_EQ(worker.finish(), 0);
}

// The cases that name an engine variant or a missing folder fail on the library and carry a plain
// model file. The last three use the normal engine and fail through the model file instead. A null
// version is expected to read as empty text, which is why two blanks stand before "is not".
INSTANTIATE_TEST_SUITE_P(
    Steps, LoadFailure,
    ::testing::Values(
        LoadCase{"NoLibrary", "/nonexistent", "text=x\n",
                 "Could not load /nonexistent/libtranscribe.so: /nonexistent/libtranscribe.so: "
                 "cannot open shared object file: No such file or directory"},
        LoadCase{"MissingEntryPoint", engine_variant("without_run"), "text=x\n",
                 "transcribe_run: ", true},
        LoadCase{"RecordSize", engine_variant("run_params_96"), "text=x\n",
                 "transcribe.cpp struct 2 is 96 bytes, Kiv expects 104"},
        LoadCase{"OldVersion", engine_variant("old_version"), "text=x\n",
                 "transcribe.cpp 0.3.9 is not 0.4.x"},
        LoadCase{"NullVersion", engine_variant("null_version"), "text=x\n",
                 "transcribe.cpp  is not 0.4.x"},
        LoadCase{"NoBackends", engine_variant("no_backends"), "text=x\n",
                 "transcribe_init_backends: no back-end in that folder (status 30)"},
        LoadCase{"NoDevice", engine_variant("no_device"), "text=x\n",
                 "transcribe.cpp found no compute device"},
        LoadCase{"ModelFileMissing", kEngineDir, "<missing>",
                 "loading model {model}: model file not found (status 2)"},
        LoadCase{"NullHandle", kEngineDir, "null_handle=1\n",
                 "model load returned a null handle for {model}"},
        LoadCase{"Capabilities", kEngineDir, "caps_status=9\n",
                 "reading capabilities: capabilities unavailable (status 9)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The doubled backslash in these strings puts a JSON escape on the wire, not a raw zero byte, so
// the request line stays valid JSON and the NUL appears only once the worker has decoded it.
TEST(WorkerEngine, NulInAPathFailsTheLoad) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  // The loader sees the folder text only up to its NUL, which here names the
  // library itself; the check after the library steps then refuses it.
  worker.send("{\"type\":\"load\",\"id\":1,\"lib\":\"" + kEngineDir +
              "/libtranscribe.so\\u0000\",\"path\":\"/m\",\"cpu\":false}\n");
  // The position counts from 0. "/libtranscribe.so" is 17 characters long, so the NUL behind it
  // stands at the folder's length plus 17.
  EXPECT_EQ(worker.read_line(), error_reply(1, "nul byte found in provided data at position: " +
                                                   std::to_string(kEngineDir.size() + 17)));
  worker.send("{\"type\":\"load\",\"id\":2,\"lib\":\"" + kEngineDir +
              "\",\"path\":\"/tm\\u0000p/m\",\"cpu\":false}\n");
  // In "/tm\0p/m" the characters before the NUL take positions 0 to 2, so the NUL is at 3.
  EXPECT_EQ(worker.read_line(), error_reply(2, "nul byte found in provided data at position: 3"));
  EXPECT_EQ(worker.finish(), 0);
}

// Five requests go to one worker, because the rules under test concern what is carried from one
// load to the next: a rejected library is not kept, an accepted one is, and a model is given up
// even when its successor fails.
TEST(WorkerEngine, LibraryIsKeptAfterTheFirstGoodLoadAndRetriedAfterABadOne) {
  TempFolder folder;
  // The null entry is expected as an empty string after "en" and "de" in both successful replies,
  // rather than being dropped or ending the worker.
  std::string model = model_file(folder, "text=x\nlanguages=en,de\nnull_language=1\n");
  WorkerProcess worker(folder.path());
  worker.send_load(1, engine_variant("old_version"), model);
  EXPECT_EQ(worker.read_line(), error_reply(1, "transcribe.cpp 0.3.9 is not 0.4.x"));
  // The same process must accept a different folder after the rejected one. The added slash also
  // checks that a folder name may end in one.
  worker.send_load(2, engine_variant("default_backends") + "/", model);
  EXPECT_EQ(
      worker.read_line(),
      "{\"type\":\"loaded\",\"id\":2,\"backend\":\"vulkan0\",\"languages\":[\"en\",\"de\",\"\"]}");
  // This folder does not exist, so the load can only succeed if the library from request 2 is
  // still in use. The cpu flag still counts for each load, as the back-end changes from "vulkan0"
  // to "cpu".
  worker.send_load(3, "/nonexistent", model, true);
  EXPECT_EQ(
      worker.read_line(),
      "{\"type\":\"loaded\",\"id\":3,\"backend\":\"cpu\",\"languages\":[\"en\",\"de\",\"\"]}");
  // A failed load still drops the model that was loaded before it.
  worker.send_load(4, kEngineDir, model + ".absent");
  EXPECT_EQ(worker.read_line(),
            error_reply(4, "loading model " + model + ".absent: model file not found (status 2)"));
  // Request 3 had loaded a model, so this error shows that the failed request 4 removed it.
  worker.send("{\"type\":\"run\",\"id\":5,\"samples\":0}\n");
  EXPECT_EQ(worker.read_line(), error_reply(5, "No speech model is loaded"));
  EXPECT_EQ(worker.finish(), 0);
  // Read after finish, when the worker has exited and its log is complete.
  std::string log = worker.error_output();
  // Levels 2 and 3 pass (invalid UTF-8 replaced), 1 and 4 never do; the first
  // model is freed before the second load.
  EXPECT_NE(log.find("transcribe.cpp: loading " + model + " \xEF\xBF\xBD\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("debug:"), std::string::npos);
  EXPECT_EQ(log.find("trace:"), std::string::npos);
  // A failed find gives npos, the largest value, so a log without "model freed" fails this check
  // too.
  EXPECT_LT(log.find("model freed"), log.rfind("loading"));
}

// The first run is short enough for one piece; the second must be cut, and the texts of its pieces
// joined by a blank. The engine log then shows how the audio was divided.
TEST(WorkerEngine, RecognisesSpokenSentencesAcrossPieces) {
  TempFolder folder;
  // input_limit 20000 → pieces of at most 160000 samples (10 s).
  std::string model = recognising_model(folder, "input_limit=20000\n");
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model);
  ASSERT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\""));

  worker.send_run(2, spoken("hello_world"), ",\"language\":\"en\"");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  EXPECT_EQ(worker.read_line(),
            "{\"type\":\"text\",\"id\":2,\"text\":\"hello world this is a test of dictation\"}");

  // The first sentence padded to 10.5 s, so that the quietest window before
  // the 10 s limit lies in its padding; the second padded to 9 s; then 9 s of
  // silence: three pieces, the silent one never reaches the engine.
  auto padded = [](std::vector<float> v, std::size_t seconds_x2) {
    // The length is given in half seconds, 8000 samples each at 16 kHz: 21 gives 168000 samples
    // (10.5 s) and 18 gives 144000 (9 s). A resize would also shorten a longer recording, so the
    // sentence must fit in the length asked for.
    v.resize(8000 * seconds_x2, 0.0f);
    return v;
  };
  std::vector<float> long_audio =
      join({padded(spoken("quick_brown_fox"), 21), padded(spoken("buy_milk"), 18),
            std::vector<float>(16000 * 9, 0.0f)});
  worker.send_run(3, long_audio);
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":3}");
  EXPECT_EQ(
      worker.read_line(),
      "{\"type\":\"text\",\"id\":3,\"text\":\"the quick brown fox jumps over the lazy dog buy milk "
      "and eggs tomorrow\"}");
  EXPECT_EQ(worker.finish(), 0);
  std::vector<long> runs = engine_runs(worker.error_output());
  // One run for "hello world" and two for the long audio; a fourth would mean that the silent
  // piece was sent as well.
  ASSERT_EQ(runs.size(), 3u) << worker.error_output();
  EXPECT_LE(runs[1], 160000);
  EXPECT_LE(runs[2], 160000);
  // Together the two pieces must hold more than 240000 samples. This rules out a cut that gives
  // the engine only a small part of the 312000 samples of padded speech.
  EXPECT_GT(runs[1] + runs[2], 16000 * 15);
  // Only run 2 named a language, so this entry shows that its value got through to the engine.
  EXPECT_NE(worker.error_output().find("language=en progress=0"), std::string::npos);
}

struct RunCase {
  const char* name;
  std::string settings;
  std::size_t samples;
  std::string reply;       // after {"type":..."id":2
  std::vector<long> runs;  // engine runs, in order
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class RunOutcome : public ::testing::TestWithParam<RunCase> {};

// Loads a model file whose settings force one engine outcome, then checks the reply as a whole
// line and the sample count of each engine call. "started" is expected in every case, even when no
// session can be opened and the engine is never run.
TEST_P(RunOutcome, MapsTheEngineResult) {
  const RunCase& c = GetParam();
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model_file(folder, c.settings));
  ASSERT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\""));
  worker.send_run(2, tone(c.samples));
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  EXPECT_EQ(worker.read_line(), c.reply);
  EXPECT_EQ(worker.finish(), 0);
  EXPECT_EQ(engine_runs(worker.error_output()), c.runs);
}

// Halving goes depth first: with a limit of 3000, 10000 samples become 5000, then 2500 and 2500,
// before the second 5000 is tried, and the four texts are joined by blanks. A piece of 4000
// samples (a quarter second) is not halved again: 8001 splits into 4000 first, that is still too
// long, and the run fails without trying the other half. Truncated text is dropped, so 10000
// samples give two words from the halves, not three. Repeating output counts as a success only if
// something other than blanks was recognised.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RunOutcome,
    ::testing::Values(RunCase{"TooLongIsHalvedDownToAQuarterSecond",
                              "supports=2\ntext=w\ntoo_long_above=3000\n",
                              10000,
                              "{\"type\":\"text\",\"id\":2,\"text\":\"w w w w\"}",
                              {10000, 5000, 2500, 2500, 5000, 2500, 2500}},
                      RunCase{"TooLongAtFourThousandEndsTheRun",
                              "supports=2\ntext=w\ntoo_long_above=3999\n",
                              8001,
                              error_reply(2, "transcribe_run: input too long (status 17)"),
                              {8001, 4000}},
                      RunCase{"TruncatedTextIsReplacedByItsHalves",
                              "supports=2\ntext=w\ntruncate_above=6000\n",
                              10000,
                              "{\"type\":\"text\",\"id\":2,\"text\":\"w w\"}",
                              {10000, 5000, 5000}},
                      RunCase{"RepeatingWithWordsKeepsThem",
                              "supports=2\ntext= some words \nrepeat=1\n",
                              1600,
                              "{\"type\":\"text\",\"id\":2,\"text\":\"some words\"}",
                              {1600}},
                      RunCase{"RepeatingWithBlanksFails",
                              "supports=2\ntext= \nrepeat=1\n",
                              1600,
                              error_reply(2, "run stopped: output began repeating"),
                              {1600}},
                      RunCase{"OtherStatusFails",
                              "supports=2\nfail_status=5\n",
                              1600,
                              error_reply(2, "transcribe_run: compute backend failed (status 5)"),
                              {1600}},
                      RunCase{"UnknownStatusHasAnEmptyText",
                              "supports=2\nfail_status=42\n",
                              1600,
                              error_reply(2, "transcribe_run:  (status 42)"),
                              {1600}},
                      RunCase{"SessionFailure",
                              "supports=2\nsession_status=21\n",
                              1600,
                              error_reply(2, "opening session: no session available (status 21)"),
                              {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that a silent piece is skipped among others but not when it stands alone. The tone of
// amplitude 0.9 has a mean square of about 0.405 and the offset of 0.5 has 0.25, which makes the
// offset the quieter place to cut. Silence is judged after removing the mean, or the constant
// offset would count as sound.
TEST(WorkerEngine, SilentMiddlePieceNeverReachesTheEngine) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model_file(folder, "text=w\ninput_limit=20000\n"));
  ASSERT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\""));
  // Loud 9 s, constant offset 10 s, loud 9 s. The offset has less energy than
  // the tone, so the cuts fall inside it, and it is silent about its mean: the
  // middle of the three pieces is all offset and is skipped.
  worker.send_run(2, join({tone(16000 * 9, 0.9f), std::vector<float>(16000 * 10, 0.5f),
                           tone(16000 * 9, 0.9f)}));
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  // Two words for three pieces: the skipped piece adds neither text nor an extra blank.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"text\",\"id\":2,\"text\":\"w w\"}");
  // One silent recording is still run when it is the only piece.
  worker.send_run(3, std::vector<float>(16000, 0.0f));
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":3}");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"text\",\"id\":3,\"text\":\"w\"}");
  EXPECT_EQ(worker.finish(), 0);
  std::vector<long> runs = engine_runs(worker.error_output());
  // Two runs belong to the first request and one to the second, so the indexes below are valid.
  ASSERT_EQ(runs.size(), 3u);
  // About 9 s of offset between the two pieces never reached the engine.
  EXPECT_GT(16000 * 28 - runs[0] - runs[1], 16000 * 8);
  // The lone silent recording reaches the engine whole, all 16000 samples.
  EXPECT_EQ(runs[2], 16000);
}

// The engine is set to return the vocabulary it was given as its text. An echo of two phrases must
// be removed, leaving an empty text reply and not an error, while the echo of a single phrase is
// kept.
TEST(WorkerEngine, VocabularyReachesTheEngineAndItsEchoIsRemoved) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir,
                   model_file(folder, "supports=2,7,8\narch=whisper\necho_vocabulary=1\n"));
  ASSERT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\""));
  worker.send_run(2, tone(1600), ",\"vocabulary\":[\"Kiv\",\"Anna Berg\"]");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"text\",\"id\":2,\"text\":\"\"}");
  worker.send_run(3, tone(1600), ",\"vocabulary\":[\"Kiv\"]");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":3}");
  // The same echo with one phrase: "Kiv" alone remains in the reply.
  EXPECT_EQ(worker.read_line(), "{\"type\":\"text\",\"id\":3,\"text\":\"Kiv\"}");
  EXPECT_EQ(worker.finish(), 0);
  // For this model the phrases travel as one prompt, joined by a comma and a blank, and the
  // separate phrase list stays empty.
  EXPECT_NE(worker.error_output().find("prompt=yes phrases=0 vocabulary=Kiv, Anna Berg\n"),
            std::string::npos);
}

// Both requests are valid JSON, so a NUL in the decoded text fails just that run and the worker
// goes on to the next request.
TEST(WorkerEngine, NulInALanguageOrPhraseFailsTheRun) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model_file(folder, "supports=2,7\ntext=x\n"));
  ASSERT_TRUE(worker.read_line().starts_with("{\"type\":\"loaded\""));
  worker.send_run(2, tone(1600), ",\"vocabulary\":[\"ok\",\"a\\u0000b\"]");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":2}");
  // The position is counted inside the phrase at fault, not over the list: in "a\0b" the NUL is at
  // 1, and the valid "ok" before it does not matter.
  EXPECT_EQ(worker.read_line(), error_reply(2, "nul byte found in provided data at position: 1"));
  worker.send_run(3, tone(1600), ",\"language\":\"\\u0000en\"");
  EXPECT_EQ(worker.read_line(), "{\"type\":\"started\",\"id\":3}");
  EXPECT_EQ(worker.read_line(), error_reply(3, "nul byte found in provided data at position: 0"));
  EXPECT_EQ(worker.finish(), 0);
  // Both errors come after "started" but before any engine call.
  EXPECT_TRUE(engine_runs(worker.error_output()).empty());
}

TEST(WorkerEngine, EnginePrintsGoToStandardErrorNotTheReplyStream) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send_load(1, kEngineDir, model_file(folder, "print_stdout=1\n"));
  std::string out;
  // No reply was read before, so this collects everything the worker wrote to standard output. The
  // exact comparison below then fails on a single stray byte from the engine.
  EXPECT_EQ(worker.finish(&out), 0);
  EXPECT_EQ(out, "{\"type\":\"loaded\",\"id\":1,\"backend\":\"vulkan0\",\"languages\":[\"en\"]}\n");
  EXPECT_NE(worker.error_output().find("engine chatter on standard output\n"), std::string::npos);
}

// A warm request has no reply of its own, so the test reads the whole output at the end: only the
// load may show there, and the failed warm run is found in the log.
TEST(WorkerEngine, WarmWritesNoReplyAndReportsFailuresOnStandardError) {
  TempFolder folder;
  WorkerProcess worker(folder.path());
  worker.send("{\"type\":\"warm\"}\n");  // no model: nothing at all
  worker.send_load(1, kEngineDir, model_file(folder, "supports=2\nfail_status=5\n"));
  worker.send("{\"type\":\"warm\"}\n");
  std::string out;
  EXPECT_EQ(worker.finish(&out), 0);
  EXPECT_EQ(out, "{\"type\":\"loaded\",\"id\":1,\"backend\":\"vulkan0\",\"languages\":[\"en\"]}\n");
  EXPECT_NE(worker.error_output().find(
                "kiv-transcribe: warm run failed: Failed(\"transcribe_run: compute "
                "backend failed (status 5)\")\n"),
            std::string::npos)
      << worker.error_output();
  // One run of 24000 samples, 1.5 s at 16 kHz, comes from the second warm request. The first, sent
  // before any model, started none.
  EXPECT_EQ(engine_runs(worker.error_output()), (std::vector<long>{24000}));
}

}  // namespace
}  // namespace kiv::transcribe::testing
