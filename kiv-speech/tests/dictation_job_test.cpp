// The dictation job end to end: espeak-ng speech as the recorder's WAV, a
// loopback transcription provider, a loopback chat server for the clean-up,
// the word guard, the speed log, the cost figures and the status events;
// the fall-back to the local engine (the real worker and the stand-in
// engine); and cancellation and time limits at each step.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "crypto/sha256.h"
#include "dictation_test_support.h"
#include "kiv-speech/dictation/dictation_job.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/model_downloads.h"
#include "kiv-speech/speech_audio.h"
#include "worker_paths.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using namespace dictation_test;
using Kind = DictationStatus::Kind;

using testing::kEngineDir;
using testing::kGrammar;
using testing::kWorker;

// The tests search the printed text for this key, and the refused clean-up spells it out inside
// its scripted reply, so both places must hold the same value.
constexpr const char* kKey = "sk-test-12345678";

std::string transcript_json(const std::string& text) {
  return json::dump_json(json::Json{{"text", text}});
}

// Every test here runs the whole job against a loopback server, with one provider for both steps.
// No model is named in the preferences, so the provider's default models are used.
class DictationJobTest : public ::testing::Test {
 protected:
  DictationJobTest() {
    backends = loopback_backends(server, {{"openai", kKey}}, speed);
    // Prices depend only on the step and not on the model. 0.006 a minute is 0.0001 a second, the
    // factor the cost checks use; clean-up costs 0.25 per million tokens in and 2 per million out.
    backends.model_price = [](std::string_view, bool transcription, std::string_view) {
      ModelPrice price;
      if (transcription) {
        price.per_minute = 0.006;
      } else {
        price.input_per_million = 0.25;
        price.output_per_million = 2;
      }
      return std::optional<ModelPrice>(price);
    };
    // Belongs to this backends value alone: a test that assigns a new one loses both this limit
    // and the prices above.
    backends.limits.cleanup_attempt = 5s;
    prefs.transcribe_provider = "openai";
    prefs.cleanup_provider = "openai";
    prefs.language = "en";
  }

  // Without a token argument each call gets a fresh one, so a cancel in one run cannot carry over
  // into the next.
  DictationOutcome run(std::string_view recording, const CancelToken& cancel = CancelToken()) {
    return run_dictation_job(backends, prefs, recording, statuses.callback(), cancel);
  }

  ProviderServer server;
  // Shared with the backends, which is how a test reads the entries that the job wrote.
  std::shared_ptr<SpeedRuns> speed = std::make_shared<SpeedRuns>();
  SpeechBackends backends;
  DictationPrefs prefs;
  StatusLog statuses;
};

TEST_F(DictationJobTest, SpokenTakeBecomesCleanedTextWithSpeedLogAndCost) {
  // The two texts differ only in capitals and punctuation, so the word guard lets the reply
  // through.
  const std::string raw = "buy milk and eggs tomorrow. then call the bank";
  const std::string cleaned = "Buy milk and eggs tomorrow. Then call the bank.";
  server.on("/v1/audio/transcriptions", json_reply(transcript_json(raw)));
  server.on("/v1/chat/completions", chat_reply(cleaned, 1200, 15));
  // The server answers with its scripted text whatever it hears, but the recording still needs
  // sound in it: a silent one ends the job before any request.
  const std::string recording = spoken_wav("buy_milk");
  // Takes off the 44-byte WAV header, then divides by two bytes a sample and 16000 samples a
  // second. A file of 64044 bytes would be 2 seconds long.
  const double seconds = static_cast<double>(recording.size() - 44) / 2 / 16000;

  DictationOutcome outcome = run(recording);
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done) << display_text(outcome.error);
  EXPECT_EQ(outcome.text, cleaned);
  EXPECT_EQ(outcome.transcript, raw);
  EXPECT_EQ(outcome.transcription.provider_id, "openai");
  EXPECT_EQ(outcome.transcription.model_id, "gpt-4o-transcribe");
  EXPECT_DOUBLE_EQ(outcome.transcription.recording_seconds, seconds);
  // The full list is compared, so an extra or repeated event fails too. Success adds no event of
  // its own; it shows only in the outcome.
  EXPECT_EQ(statuses.kinds(), (std::vector<Kind>{Kind::transcribing, Kind::cleaning}));

  // The upload carried the recording, a 16 kHz mono WAV, with the key.
  auto uploads = server.requests("/v1/audio/transcriptions");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].header("authorization"), std::string("Bearer ") + kKey);
  // Looks for the whole recording as one unbroken run of bytes within the upload's body, which
  // shows that it was sent unchanged.
  EXPECT_NE(uploads[0].body.find(recording), std::string::npos);
  EXPECT_EQ(recording.substr(0, 4), "RIFF");

  // The clean-up asked with the exact prompt and the transcript block.
  auto chats = server.requests("/v1/chat/completions");
  ASSERT_EQ(chats.size(), 1u);
  json::Json body = json::parse_json(chats[0].body).value();
  EXPECT_EQ(body["model"], "gpt-5-mini");
  EXPECT_EQ(body["messages"][0]["content"].get<std::string>(), kCleanupSystemPrompt);
  EXPECT_EQ(body["messages"][1]["content"], "<transcript>\n" + raw + "\n</transcript>");

  std::vector<SpeedRun> runs = speed->copy();
  // One entry for each step, in the order they ran. The size is asserted because the lines below
  // index into the list.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].step, Step::transcription);
  EXPECT_EQ(runs[0].model_id, "gpt-4o-transcribe");
  EXPECT_GT(runs[0].ms, 0);
  EXPECT_DOUBLE_EQ(*runs[0].audio_seconds, seconds);
  EXPECT_EQ(runs[1].step, Step::cleanup);
  EXPECT_EQ(runs[1].provider_id, "openai");
  EXPECT_EQ(runs[1].completion_tokens, 15);
  // Only a transcription has a recording length, so the clean-up entry leaves it unset instead of
  // storing zero.
  EXPECT_FALSE(runs[1].audio_seconds);

  ASSERT_TRUE(outcome.figures.transcription && outcome.figures.cleanup);
  EXPECT_EQ(outcome.figures.transcription->model, "gpt-4o-transcribe");
  // The price per second times the length, rounded: 2 seconds would cost 0.0002.
  EXPECT_DOUBLE_EQ(outcome.figures.transcription->cost, round_cost(seconds * 0.0001));
  EXPECT_DOUBLE_EQ(outcome.figures.cleanup->cost, 0.00033);  // 1200 × 0.25e-6 + 15 × 2e-6
  // The total adds up the two parts after their own rounding and then rounds once more, so it
  // agrees with the figures shown for each step.
  EXPECT_DOUBLE_EQ(outcome.figures.cost,
                   round_cost(outcome.figures.transcription->cost + outcome.figures.cleanup->cost));
  EXPECT_EQ(outcome.cost_text, format_cost(outcome.figures.cost));
}

// One row of the clean-up table: the first six fields set up the run, and the last four say what
// must come out of it.
struct CleanupCase {
  const char* name;
  std::string transcript;
  bool clean;
  std::string language;
  // Stands in for the languages of the user's environment, so a row does not depend on the machine
  // that runs the test.
  std::vector<std::string> environment;
  // Left unset, no chat route is scripted at all. The rows that expect no request still script a
  // reply such as "Nope", which would stand out if it were ever used.
  std::optional<std::string> reply;
  std::string text;
  // The exact number of chat requests, so a needless call fails even when the text comes out
  // right.
  std::size_t chats;
  // Kept apart from the count because the two can differ: the row with only fillers announces the
  // clean-up and then sends nothing.
  bool cleaning_event;
  std::string stderr_line;
};

TEST_F(DictationJobTest, CleanUpFollowsTheSwitchTheShortPathAndTheGuard) {
  // The pre-pass drops a doubled "I" and "the" but leaves "is is". Length alone does not choose
  // the short path: its nine words skip the model, while the seven words of the guard row, in two
  // sentences, are sent. "We're" for "we are" counts as changed words. With the switch off, the
  // English row still loses "Um," and gains a capital, and the German row stays as spoken. A text
  // of nothing but fillers comes back whole, not empty.
  const CleanupCase cases[] = {
      {"short path",
       "I I think the the plan is is fine",
       true,
       "en",
       {"en-US"},
       "Nope",
       "I think the plan is is fine",
       0,
       false,
       ""},
      {"short and plain", "buy milk", true, "en", {"en-US"}, "Nope", "buy milk", 0, false, ""},
      {"guard rejects",
       "we are done. then we go home",
       true,
       "en",
       {"en-US"},
       "We're done. Then we go home.",
       "we are done. then we go home",
       1,
       true,
       "cleanup reply changed the words; kept the pre-pass\n"},
      {"switch off, English",
       "Um, so we ship today.",
       false,
       "en",
       {"en-US"},
       std::nullopt,
       "So we ship today.",
       0,
       false,
       ""},
      {"switch off, German",
       "Um, so we ship today.",
       false,
       "de",
       {"de-DE"},
       std::nullopt,
       "Um, so we ship today.",
       0,
       false,
       ""},
      {"fillers only", "um uh. uh um", true, "en", {"en-US"}, "x", "um uh. uh um", 0, true, ""},
  };
  for (const CleanupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row starts the request count at zero and keeps a chat reply scripted
    // for one row from answering the next.
    ProviderServer local_server;
    backends = loopback_backends(local_server, {{"openai", kKey}}, speed);
    local_server.on("/v1/audio/transcriptions", json_reply(transcript_json(c.transcript)));
    if (c.reply) local_server.on("/v1/chat/completions", chat_reply(*c.reply));
    prefs.clean_transcripts = c.clean;
    prefs.language = c.language;
    // Has to follow the assignment of backends above, which would otherwise replace these
    // languages.
    backends.environment_languages = c.environment;
    statuses = StatusLog();

    ::testing::internal::CaptureStderr();
    DictationOutcome outcome = run(spoken_wav("buy_milk"));
    std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.transcript, c.transcript);
    EXPECT_EQ(local_server.requests("/v1/chat/completions").size(), c.chats);
    auto kinds = statuses.kinds();
    // Counts the cleaning events only, so the row says nothing about the other events of the run.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::cleaning), c.cleaning_event ? 1 : 0);
    // Compared in full, so a row that expects silence fails on any stray line.
    EXPECT_EQ(printed, c.stderr_line);
  }
}

TEST_F(DictationJobTest, ARejectedReplyStillCarriesItsCost) {
  server.on("/v1/audio/transcriptions",
            json_reply(transcript_json("we are done. then we go home")));
  // The same rejected wording as in the table, now with token counts: 1000 × 0.25e-6 + 10 × 2e-6 =
  // 0.00027. The model did the work, so its cost is kept although its text is not.
  server.on("/v1/chat/completions", chat_reply("We're done. Then we go home.", 1000, 10));
  ::testing::internal::CaptureStderr();
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.text, "we are done. then we go home");
  ASSERT_TRUE(outcome.figures.cleanup);
  EXPECT_DOUBLE_EQ(outcome.figures.cleanup->cost, 0.00027);
}

TEST_F(DictationJobTest, AFailedCleanUpFallsBackWithoutShowingKeysOrAddresses) {
  server.on("/v1/audio/transcriptions",
            json_reply(transcript_json("we are done. then we go home")));
  // The provider's error quotes the key and an address with a signature in it. Both would reach
  // the log if the message were printed as it came.
  server.on(
      "/v1/chat/completions",
      json_reply(
          std::string(
              R"j({"error":"key sk-test-12345678 refused, see https://x.test/a?sig=abcdef123456"})j"),
          500));
  ::testing::internal::CaptureStderr();
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  std::string printed = ::testing::internal::GetCapturedStderr();
  // A failed clean-up does not fail the job: the take still ends as done, with the text from
  // before the model.
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done);
  EXPECT_EQ(outcome.text, "we are done. then we go home");
  EXPECT_TRUE(printed.starts_with("drov cleanup fell back: ")) << printed;
  // A provider's message must not spread over the log, so the fall-back is held to exactly one
  // line.
  EXPECT_EQ(count_of(printed, "\n"), 1u);
  EXPECT_EQ(printed.find(kKey), std::string::npos) << printed;
  EXPECT_EQ(printed.find("abcdef123456"), std::string::npos) << printed;
  // The failed request reported no usage, so there is no clean-up figure. A rejected reply, by
  // contrast, does leave one.
  EXPECT_FALSE(outcome.figures.cleanup);
}

TEST_F(DictationJobTest, SilenceAndBadRecordingsStopBeforeAnyRequest) {
  EXPECT_EQ(run(silent_wav(1)).kind, DictationOutcome::Kind::nothing);
  // A valid WAV header with no samples counts as silence, not as a recording that cannot be read.
  EXPECT_EQ(run(encode_wav({}, 16000)).kind, DictationOutcome::Kind::nothing);
  // Checked before the bad recordings, since the log is not reset in between: the two events
  // counted at the end must both be theirs.
  EXPECT_TRUE(statuses.kinds().empty());

  // A well-formed WAV of 0.1 seconds (4410 samples at 44100 a second) and loud enough not to be
  // silence, so only its rate can be the reason to refuse it.
  std::string wrong_rate = encode_wav(std::vector<float>(4410, 0.5f), 44100);
  for (const std::string& recording : {wrong_rate, std::string("RIFF junk")}) {
    DictationOutcome outcome = run(recording);
    ASSERT_EQ(outcome.kind, DictationOutcome::Kind::failed);
    EXPECT_EQ(outcome.error, SpeechError::message("Could not read the recording"));
  }
  auto events = statuses.copy();
  // One failure event for each bad recording, and no transcribing event before it.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (DictationStatus{Kind::failure, "Could not read the recording", 0, 0}));
  // Covers the whole test: neither the silent nor the unreadable recordings caused an upload.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(DictationJobTest, AFailedProviderFallsBackToTheLocalModelThatMustBeDownloadedFirst) {
  server.on("/v1/audio/transcriptions", json_reply(R"({"error":{"message":"overloaded"}})", 503));
  ::testing::internal::CaptureStderr();
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::failed);
  // The cloud provider's own message goes to the log only; the outcome asks for the speech model
  // that the fall-back needs.
  EXPECT_EQ(outcome.error, SpeechError::message("speech-model-needed"));
  EXPECT_EQ(count_of(printed, "transcription fell back: "), 1u) << printed;
  EXPECT_EQ(printed.find(kKey), std::string::npos);
  // The fall-back does not announce a second transcription here, because it fails before it can
  // start one.
  EXPECT_EQ(statuses.kinds(), (std::vector<Kind>{Kind::transcribing, Kind::failure}));
  // An attempt that failed says nothing about a model's speed, so it is not logged.
  EXPECT_TRUE(speed->copy().empty());
}

TEST_F(DictationJobTest, NoProviderAtAllIsNoSpeechEngine) {
  prefs.transcribe_provider = "local";  // and no local speech part
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::failed);
  // Choosing the local provider directly gives another error than falling back to it, where the
  // outcome is "speech-model-needed".
  EXPECT_EQ(outcome.error, SpeechError::message("Speech engine is missing"));
}

// The local engine: the real worker with the stand-in engine, which
// recognises the spoken fixture sentences exactly.
class LocalDictationTest : public DictationJobTest {
 protected:
  LocalDictationTest() {
    // The model file is a few bytes of text that name the grammar, which is what lets the download
    // be scripted and served from memory.
    model_text = "KIVPS1\ngrammar=" + kGrammar + "\n";
    model.id = "test-owner/standin-gguf";
    model.revision = std::string(40, 'a');
    model.name = "Stand-in";
    model.filename = "standin-Q8_0.gguf";
    // Size and hash are worked out from the served text, so the catalogue entry keeps matching the
    // file when the grammar path changes.
    model.size = model_text.size();
    model.sha256 = crypto::sha256_hex(model_text);
    model.languages = {"en"};
    catalogue = {model};
    // The path has to equal the address the downloader builds from the model's id, revision and
    // file name, or the download finds nothing.
    server.on("/" + model.id + "/resolve/" + model.revision + "/" + model.filename,
              ScriptedReply{200, {}, model_text});
    local = new_local_speech(dir.path(), dir.path() / "models", dir.path(), server.origin());
    local->engine = new_local_engine(kWorker, kEngineDir, 600s);
    local->config.engine_folder = kEngineDir;
    // Stores a pointer, not a copy, so the list has to be a member; a vector local to this
    // constructor would be gone when it returns.
    local->downloads->catalogue = &catalogue;
    backends.local = local;
    // The key joins the step and the provider id, which lets each pair have its own model.
    prefs.speech_models["transcribe:local"] = model.id;
    // With the clean-up off, the text comes straight from the engine and no chat route has to be
    // scripted.
    prefs.clean_transcripts = false;
  }

  TempDir dir;
  std::string model_text;
  LocalModel model;
  std::vector<LocalModel> catalogue;
  std::shared_ptr<LocalSpeech> local;
};

TEST_F(LocalDictationTest, DownloadsTheModelThenTranscribesOnThisMachine) {
  prefs.transcribe_provider = "local";
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done) << display_text(outcome.error);
  // No transcription route is scripted in this test, so these words can only come from the engine
  // that heard the spoken recording.
  EXPECT_EQ(outcome.transcript, "buy milk and eggs tomorrow");
  EXPECT_TRUE(outcome.transcription.on_device);
  // On this machine the figure carries the provider's name, while the speed log below records the
  // model's id.
  EXPECT_EQ(outcome.figures.transcription->model, "Local models");
  EXPECT_EQ(outcome.figures.cost, 0);
  // A run that cost nothing shows no cost text at all, not a zero amount.
  EXPECT_EQ(outcome.cost_text, "");
  auto kinds = statuses.kinds();
  ASSERT_FALSE(kinds.empty());
  // Only the first and last events are pinned, which leaves room for any number of progress events
  // during the download.
  EXPECT_EQ(kinds.front(), Kind::downloading);
  EXPECT_EQ(kinds.back(), Kind::transcribing);
  auto runs = speed->copy();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].provider_id, "local");
  EXPECT_EQ(runs[0].model_id, model.id);
}

TEST_F(LocalDictationTest, ACloudFailureFallsBackToTheInstalledModelWithoutASpeedEntry) {
  // Puts the model in place beforehand. Without it the fall-back would need the download first,
  // and the job would fail as it does in the test without a local model.
  ASSERT_TRUE(ensure_model_file(local->downloads, model, nullptr));
  server.on("/v1/audio/transcriptions", json_reply("{}", 503));
  ::testing::internal::CaptureStderr();
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done) << display_text(outcome.error);
  EXPECT_EQ(outcome.text, "buy milk and eggs tomorrow");
  EXPECT_EQ(outcome.transcription.provider_id, "local");
  EXPECT_EQ(count_of(printed, "transcription fell back: "), 1u) << printed;
  // Neither the failed upload nor the local run that replaced it is logged, although the same
  // local run is logged when the user chose that provider.
  EXPECT_TRUE(speed->copy().empty());
}

TEST_F(LocalDictationTest, ACancelDuringTheModelDownloadReturnsNothing) {
  prefs.transcribe_provider = "local";
  ScriptedReply slow{200, {}, model_text};
  // One byte every 200 ms: the 16 bytes around the grammar path alone take about 3 seconds, so the
  // cancel arrives while the file is still coming in.
  slow.drip_bytes = 1;
  slow.drip_interval = 200ms;
  // Replaces the quick reply that the fixture's constructor scripted for the same path.
  server.on("/" + model.id + "/resolve/" + model.revision + "/" + model.filename, slow);
  CancelToken cancel;
  auto events = std::make_shared<StatusLog>();
  StatusCallback cancel_on_download =
      std::make_shared<const std::function<void(const DictationStatus&)>>(
          [cancel, log = events->callback()](const DictationStatus& status) {
            (*log)(status);
            // Cancels from inside the job's own status callback, at the first sign of the
            // download, so the moment does not depend on a timer.
            if (status.kind == Kind::downloading) cancel_token_cancel(cancel);
          });
  auto started = std::chrono::steady_clock::now();
  // Called directly because run() always passes the fixture's own log and could not take this
  // callback.
  DictationOutcome outcome =
      run_dictation_job(backends, prefs, spoken_wav("buy_milk"), cancel_on_download, cancel);
  EXPECT_EQ(outcome.kind, DictationOutcome::Kind::nothing);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  auto kinds = events->kinds();
  // Shows that the job stopped at the download and never went on to the engine.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::transcribing), 0);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::failure), 0);
}

// A cancel at each step returns nothing, without a Failure event, soon.
TEST_F(DictationJobTest, CancellingAtEachStepReturnsNothing) {
  struct Case {
    const char* name;
    bool cancel_in_transcription;
  };
  for (const Case c :
       {Case{"during the transcription", true}, Case{"during the clean-up", false}}) {
    SCOPED_TRACE(c.name);
    ProviderServer slow;
    // A new backends value, so the fixture's 5-second clean-up limit no longer applies and cannot
    // be what ends the wait.
    backends = loopback_backends(slow, {{"openai", kKey}}, speed);
    CancelToken cancel;
    // Only the reply of the step under test is held back for 5 seconds; the other one comes at
    // once, so the job reaches the right step quickly.
    ScriptedReply held = json_reply(transcript_json("we are done. then we go home"));
    ScriptedReply chat = chat_reply("We are done. Then we go home.");
    (c.cancel_in_transcription ? held : chat).delay = 5s;
    // The handler cancels while the job is waiting for this very request and then holds its reply.
    // Ending within 3 seconds is possible only if the job gives up the wait.
    slow.on("/v1/audio/transcriptions", [cancel, held, c](const RecordedRequest&) {
      if (c.cancel_in_transcription) cancel_token_cancel(cancel);
      return held;
    });
    slow.on("/v1/chat/completions", [cancel, chat, c](const RecordedRequest&) {
      if (!c.cancel_in_transcription) cancel_token_cancel(cancel);
      return chat;
    });
    statuses = StatusLog();
    auto started = std::chrono::steady_clock::now();
    DictationOutcome outcome = run(spoken_wav("buy_milk"), cancel);
    // Holds in the second case too, where the transcript is already there: a cancel discards it,
    // while a clean-up that fails or runs out of time still returns the text.
    EXPECT_EQ(outcome.kind, DictationOutcome::Kind::nothing);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    auto kinds = statuses.kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::failure), 0);
  }
}

TEST_F(DictationJobTest, ASlowCleanUpModelIsAbandonedForThePrePass) {
  // Far below the 3-second delay of the reply, so the attempt is sure to run out of time.
  backends.limits.cleanup_attempt = 100ms;
  server.on("/v1/audio/transcriptions",
            json_reply(transcript_json("um we are done. then we go home")));
  ScriptedReply slow = chat_reply("We are done. Then we go home.");
  slow.delay = 3s;
  server.on("/v1/chat/completions", slow);
  ::testing::internal::CaptureStderr();
  auto started = std::chrono::steady_clock::now();
  DictationOutcome outcome = run(spoken_wav("buy_milk"));
  auto took = std::chrono::steady_clock::now() - started;
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(outcome.kind, DictationOutcome::Kind::done);
  // The "um" is gone but nothing has a capital, which tells the pre-pass text from both the raw
  // transcript and the model's reply.
  EXPECT_EQ(outcome.text, "we are done. then we go home");
  EXPECT_EQ(printed, "drov cleanup fell back: The operation timed out.\n");
  // Less than the reply's delay, so the job cannot have waited for the slow model to finish.
  EXPECT_LT(took, 2s);
  EXPECT_FALSE(outcome.figures.cleanup);  // the abandoned attempt leaves no usage
}

}  // namespace
}  // namespace kiv::speech
