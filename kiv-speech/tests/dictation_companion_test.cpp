// The clean-up companion program "drov-cleanup" run for real: small fixture
// scripts stand in for it (answers, failures, a sleeper, a missing program,
// a file that cannot be executed), and the clean-up and voice edit reach it
// through a provider whose chat route is the companion.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "dictation_test_support.h"
#include "kiv-speech/dictation/ask_model.h"
#include "kiv-speech/dictation/cleanup_companion.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/dictation/transcript_cleanup.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using dictation_test::read_file;
using dictation_test::TempDir;

// Fixture scripts are read from the test data folder as text. install() writes that text out
// again, so each test chooses the program's permission bits and the stored file's mode plays no
// part.
std::string fixture(const std::string& name) {
  return read_file(std::filesystem::path(KIV_TEST_DATA) / "dictation_companion" / name);
}

// Folds both arms of the result into one string, so a single comparison checks the outcome and its
// wording. The prefix keeps an answer that reads like an error message from passing as one.
std::string outcome_text(const std::expected<std::string, SpeechError>& result) {
  return result ? "text: " + *result : "error: " + display_text(result.error());
}

class CompanionTest : public ::testing::Test {
 protected:
  // Installs the fixture as the companion program.
  void install(const std::string& name, int mode = 0755) {
    // The runner is handed only a folder, so the script has to carry the companion's own name
    // whichever fixture it came from. A mode of 0644 leaves out the execute bit.
    dir.write(std::string(kCleanupCompanionName), fixture(name), mode);
  }
  std::expected<std::string, SpeechError> ask(std::optional<CancelToken> cancel = std::nullopt) {
    return run_cleanup_companion(dir.path(), "Fix it.", "<transcript>\nbuy milk\n</transcript>",
                                 cancel);
  }
  TempDir dir;
};

TEST_F(CompanionTest, SendsOneCompactRequestAndReadsTheAnswer) {
  install("answers_text");
  EXPECT_EQ(outcome_text(ask()), "text: Buy milk.");
  // The script leaves what it received in request.json beside itself. In this raw string \n is a
  // backslash and an n, the JSON escape, so the expected request is one line without spaces
  // between its parts. The texts come from ask() and must change together with it.
  EXPECT_EQ(read_file(dir.path() / "request.json"),
            R"({"instructions":"Fix it.","prompt":"<transcript>\nbuy milk\n</transcript>"})");
}

TEST_F(CompanionTest, TurnsEveryFailureIntoAnError) {
  const std::string program = (dir.path() / kCleanupCompanionName).string();
  struct Case {
    const char* fixture;  // nullptr: no program at all
    int mode;
    std::string error;
  };
  // The 0644 row and the nullptr row look alike but differ: a file that is there and cannot be
  // executed reports its path with EACCES, while no file at all reports a missing helper.
  const Case cases[] = {
      {"prints_nothing", 0755, "cleanup helper returned nothing"},
      {"prints_empty_object", 0755, "cleanup failed"},
      {"answers_error", 0755, "no model"},
      {"fails_with_message", 0755, "model not loaded"},
      {"fails_silently", 0755, "cleanup failed"},
      {"answers_text", 0644, "spawn " + program + " EACCES"},
      {nullptr, 0, "cleanup helper is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture ? c.fixture : "missing");
    // Clears the previous row's script, without which the nullptr row would still find a program.
    // Removing a file that does not exist is no error, so the first round passes too.
    std::filesystem::remove(program);
    if (c.fixture) install(c.fixture, c.mode);
    EXPECT_EQ(outcome_text(ask()), "error: " + c.error);
  }
  install("long_error");
  auto result = ask();
  ASSERT_FALSE(result);
  // size() counts bytes, so 360 shows that the limit is counted in characters; a cut at 180 bytes
  // would give 180.
  EXPECT_EQ(result.error().text.size(), 360u);  // 180 characters of two bytes
}

TEST_F(CompanionTest, ACancelKillsTheProgram) {
  install("sleeper");
  CancelToken cancel;
  // The wait gives the script time to start and write its pid before the cancel. The lambda holds
  // a copy of the token, and cancelling that copy has to reach the one given to ask().
  std::jthread canceller([cancel] {
    std::this_thread::sleep_for(100ms);
    cancel_token_cancel(cancel);
  });
  auto started = std::chrono::steady_clock::now();
  auto result = ask(cancel);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_cancelled());
  pid_t pid = std::stoi(read_file(dir.path() / "pid"));
  // Signal 0 delivers nothing and only asks whether the process exists. A killed child that nobody
  // has waited for still exists, so ESRCH proves that it was reaped as well as killed.
  EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
  EXPECT_TRUE(ask(cancel).error().is_cancelled());  // already cancelled: nothing starts
}

TEST_F(CompanionTest, ChecksWhetherTheProgramCanServe) {
  struct Case {
    const char* fixture;
    HelperCheck check;
  };
  // Only the first row can serve. A refusal carries the program's reason where it gives one, and
  // output that is not JSON or a script that outlasts the 300 ms limit becomes "unavailable".
  const Case cases[] = {{"check_available", {true, ""}},
                        {"check_yes", {false, ""}},
                        {"check_reason", {false, "model not downloaded"}},
                        {"check_not_json", {false, "unavailable"}},
                        {"sleeper", {false, "unavailable"}}};
  for (const Case& c : cases) {
    install(c.fixture);
    EXPECT_EQ(check_cleanup_companion(dir.path(), 300ms), c.check) << c.fixture;
  }
  install("check_available", 0644);
  // The check treats a file without the execute bit like an absent one, unlike a real request,
  // which reports EACCES for it.
  EXPECT_EQ(check_cleanup_companion(dir.path(), 300ms), (HelperCheck{false, "missing"}));
  std::filesystem::remove(dir.path() / kCleanupCompanionName);
  EXPECT_EQ(check_cleanup_companion(dir.path(), 300ms), (HelperCheck{false, "missing"}));
  EXPECT_EQ(parse_helper_check(""), (HelperCheck{false, "unavailable"}));
  // Valid JSON of the wrong shape, here an array, is refused in the same way as empty output.
  EXPECT_EQ(parse_helper_check("[true]"), (HelperCheck{false, "unavailable"}));
}

// A provider served by the companion program, as the catalogue would list one.
SpeechBackends companion_backends(const std::filesystem::path& folder) {
  ProviderInfo helper;
  helper.id = "device-cleanup";
  helper.name = "On-device clean-up";
  // DeviceHelper is the route that sends this provider's chats to the program in companion_folder
  // instead of to a server.
  helper.cleanup = StepModels<ChatApi>{"device-model", {}, ChatApi::DeviceHelper};
  helper.is_local = true;
  SpeechBackends backends;
  backends.providers =
      std::make_shared<const std::vector<ProviderInfo>>(std::vector<ProviderInfo>{helper});
  backends.companion_folder = folder;
  backends.environment_languages = std::vector<std::string>{"en-US"};
  return backends;
}

TEST_F(CompanionTest, ServesTheCleanUpAndALenientVoiceEdit) {
  SpeechBackends backends = companion_backends(dir.path());
  DictationPrefs prefs;
  prefs.cleanup_provider = "device-cleanup";
  // The script reads all its input before it answers, so the request can be written in full and no
  // pipe closes early. The '%s' format makes printf copy the JSON unchanged.
  dir.write(
      std::string(kCleanupCompanionName),
      "#!/bin/sh\ncat >/dev/null\nprintf '%s' '{\"text\":\"We are done. Then we go home.\"}'\n",
      0755);
  std::vector<SpeechCandidate> candidates = {{{}, "device-model", backends.providers->front()}};
  ::testing::internal::CaptureStderr();
  CleanupResult cleaned = run_cleanup_step(backends, "we are done then we go home. bye", true,
                                           "en-US", candidates, std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cleanup reply changed the words; kept the pre-pass\n");
  EXPECT_EQ(cleaned.text, "we are done then we go home. bye");
  // The guard rejects the dropped "bye"; the companion's work is free and named by the provider.
  ASSERT_TRUE(cleaned.usage);
  EXPECT_EQ(*cleaned.usage, (StepCost{"On-device clean-up", 0}));

  // The reply has no opening tag and a closing tag that breaks off, yet the edit takes the words
  // before it.
  dir.write(std::string(kCleanupCompanionName),
            "#!/bin/sh\ncat >/dev/null\nprintf '%s' '{\"text\":\"Shorter text</resu\"}'\n", 0755);
  auto edited = voice_edit(backends, prefs, " a long text ", "make it shorter", CancelToken());
  // The selection's own outer spaces are put back around the answer. The two spaces after "text:"
  // are the label's and the selection's.
  EXPECT_EQ(outcome_text(edited), "text:  Shorter text ");
}

}  // namespace
}  // namespace kiv::speech
