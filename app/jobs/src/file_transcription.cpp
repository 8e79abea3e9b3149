/*
 * Transcribes an audio file of some length piece by piece. The file is converted to a temporary
 * WAV, decoded to samples and split; the pieces are encoded again and handed to the callback in
 * order, and their texts and costs are joined into one result. A failed piece ends the run and
 * drops the text gathered so far, while cancelling, like finding no text at all, gives NoSpeech.
 */
#include "app-jobs/file_transcription.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "audio_chunks/audio_chunks.h"
#include "base/file_read.h"
#include "kiv-os/audio_file.h"
#include "kiv-speech/dictation/dictation_cost.h"
#include "kiv-speech/speech_audio.h"

namespace kiv::app {
namespace {

// A step's figures from two pieces: costs added, the first model kept.
std::optional<speech::StepCost> merge_step(const std::optional<speech::StepCost>& a,
                                           const std::optional<speech::StepCost>& b) {
  if (!a) return b;
  if (!b) return a;
  return speech::StepCost{a->model, speech::round_cost(a->cost + b->cost)};
}

// Cleaned texts are joined as paragraphs, raw transcripts as one running line. The total cost is
// worked out again from the two merged steps, a missing step counting as zero, so it agrees with
// the figures beside it.
void merge(FileTranscriptionText& into, const speech::DictationOutcome& piece) {
  into.text += "\n\n" + piece.text;
  into.transcript += " " + piece.transcript;
  into.figures.transcription = merge_step(into.figures.transcription, piece.figures.transcription);
  into.figures.cleanup = merge_step(into.figures.cleanup, piece.figures.cleanup);
  into.figures.cost =
      speech::round_cost((into.figures.transcription ? into.figures.transcription->cost : 0) +
                         (into.figures.cleanup ? into.figures.cleanup->cost : 0));
}

// Removes the temporary file whatever happens.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

}  // namespace

FileTranscriptionOutcome transcribe_audio_file(const std::filesystem::path& file,
                                               const TranscribePiece& transcribe,
                                               const speech::CancelToken& cancel) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv-file-XXXXXX.wav";
  // The 4 is the length of ".wav", the ending mkstemps keeps while it fills in the X's inside name
  // itself. The file then exists under that name, and the descriptor can be closed because the
  // later steps open it by path.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return FileTranscriptionFailure{std::strerror(errno)};
  close(fd);
  // Made before the conversion, so that the early returns below remove the file too.
  TemporaryFile wav{name};

  if (auto decoded = os::convert_to_wav_16k(file.string(), wav.path); !decoded)
    return FileTranscriptionFailure{decoded.error().message};
  // 4ull << 30 is 4 GiB; the ull keeps the shift from overflowing an int.
  auto bytes = read_regular_file(wav.path, {.max_bytes = 4ull << 30});
  if (!bytes) return FileTranscriptionFailure{bytes.error().message};
  const auto audio = speech::decode_wav_file(*bytes);
  if (!audio || audio->rate != speech::kSpeechRate)
    return FileTranscriptionFailure{"Could not read the recording"};

  std::optional<FileTranscriptionText> running;
  for (const auto& piece :
       audio_chunks::split_audio_chunks(audio->samples, speech::kSpeechRate, kFilePieceSamples)) {
    // Cancelling is noticed between pieces; a call already running is left to the callback.
    if (speech::cancel_token_is_cancelled(cancel)) return NoSpeech{};
    const std::string piece_wav = speech::encode_wav(
        std::span(audio->samples).subspan(piece.start, piece.length), speech::kSpeechRate);
    const speech::DictationOutcome outcome = transcribe(piece_wav);
    if (outcome.kind == speech::DictationOutcome::Kind::failed)
      return FileTranscriptionFailure{speech::speech_error_message(outcome.error)};
    // A piece without usable text is skipped, so a silent stretch does not end the transcription.
    if (outcome.kind != speech::DictationOutcome::Kind::done || outcome.text.empty()) continue;
    if (!running)
      running = FileTranscriptionText{outcome.text, outcome.transcript, outcome.figures};
    else
      merge(*running, outcome);
  }
  // Tested once more, since the cancel may have come during the last piece.
  if (!running || speech::cancel_token_is_cancelled(cancel)) return NoSpeech{};
  return *running;
}

}  // namespace kiv::app
