/*
 * Runs the transcription job on real audio made with ffmpeg, while a scripted callback plays the
 * speech recognizer. The job hands the audio over as WAV pieces, joins the answers and adds up
 * their costs, or reports that there was no speech or that the file couldn't be read. Temporary
 * files go to a folder of their own through TMPDIR, so the tests can list them both during and
 * after a job.
 */
#include "app-jobs/file_transcription.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/run_child_process.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

class FileTranscription : public testing::Test {
 protected:
  // The temporary WAV files of the job, with their permission bits.
  std::vector<std::pair<std::string, unsigned>> temporary_files() {
    std::vector<std::pair<std::string, unsigned>> out;
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
      struct stat info {};
      stat(entry.path().c_str(), &info);
      // The mask drops the file type bits, so a regular file's 0100600 becomes 0600.
      out.emplace_back(entry.path().filename().string(), info.st_mode & 0777);
    }
    return out;
  }
  // ffmpeg picks the audio format from the extension of the name. A failure is reported with
  // EXPECT because ASSERT can't be used in a function that returns a value.
  fs::path tone(const std::string& name, int seconds) {
    const fs::path path = folder.path() / name;
    ChildRun made = run_child_process(
        {"ffmpeg",
         {"-v", "error", "-f", "lavfi", "-i",
          "sine=frequency=300:sample_rate=48000:duration=" + std::to_string(seconds),
          path.string()}});
    EXPECT_TRUE(made.status.success()) << made.stderr_bytes;
    return path;
  }
  testkit::TempFolder folder;
  testkit::TempFolder tmp;
  // Declared after the folder it names: members are destroyed in reverse order, so the variable's
  // guard goes before the folder does.
  testkit::ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
};

speech::DictationOutcome done(std::string text, double cost) {
  speech::DictationOutcome o;
  o.kind = speech::DictationOutcome::Kind::done;
  o.text = text;
  o.transcript = "raw " + text;
  o.figures.transcription = speech::StepCost{"whisper", cost};
  o.figures.cost = cost;
  return o;
}

TEST_F(FileTranscription, PiecesAreJoinedAndTheTemporaryFileIsPrivateAndGone) {
  // 301 seconds is one second too long for a single piece.
  const fs::path file = tone("long.ogg", 301);  // two pieces of at most five minutes
  int calls = 0;
  auto outcome = transcribe_audio_file(
      file,
      [&](std::string_view wav) {
        // The listing has to happen inside the callback, since the file exists only while the job
        // runs.
        auto seen = temporary_files();
        EXPECT_EQ(seen.size(), 1u);
        if (!seen.empty()) {
          EXPECT_TRUE(seen[0].first.starts_with("kiv-file-")) << seen[0].first;
          EXPECT_EQ(seen[0].second, 0600u);
        }
        // A WAV header of 44 bytes plus two bytes for each 16-bit sample.
        EXPECT_LE(wav.size(), 44 + 2 * kFilePieceSamples);
        ++calls;
        return done(calls == 1 ? "First part." : "Second part.", 0.25);
      },
      {});
  ASSERT_TRUE(std::holds_alternative<FileTranscriptionText>(outcome));
  const auto& text = std::get<FileTranscriptionText>(outcome);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(text.text, "First part.\n\nSecond part.");
  EXPECT_EQ(text.transcript, "raw First part. raw Second part.");
  // The costs of both pieces are summed, 0.25 + 0.25 = 0.5. These values are exact in binary, so
  // plain equality works.
  EXPECT_EQ(text.figures.transcription, (speech::StepCost{"whisper", 0.5}));
  EXPECT_FALSE(text.figures.cleanup);
  EXPECT_EQ(text.figures.cost, 0.5);
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(FileTranscription, SilenceBadFilesAndCancelling) {
  const fs::path file = tone("short.wav", 1);
  auto nothing = [](std::string_view) { return speech::DictationOutcome{}; };
  EXPECT_TRUE(std::holds_alternative<NoSpeech>(transcribe_audio_file(file, nothing, {})));

  auto bad = transcribe_audio_file(folder.write("notes.mp3", "not audio"), nothing, {});
  ASSERT_TRUE(std::holds_alternative<FileTranscriptionFailure>(bad));
  EXPECT_TRUE(std::get<FileTranscriptionFailure>(bad).message.starts_with("couldn't read "));

  // The token is cancelled before the job starts, so the result is NoSpeech even though the
  // callback would have returned text.
  speech::CancelToken cancel;
  speech::cancel_token_cancel(cancel);
  EXPECT_TRUE(std::holds_alternative<NoSpeech>(transcribe_audio_file(
      file, [](std::string_view) { return done("never", 1); }, cancel)));
  EXPECT_TRUE(temporary_files().empty());
}

}  // namespace
}  // namespace kiv::app
