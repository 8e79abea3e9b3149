#pragma once
// Turning an audio or video file into text: decoded to a private temporary
// 16 kHz WAV, cut into pieces of at most five minutes, each piece run
// through the dictation job, the results joined. Runs on a worker thread;
// the caller posts the outcome to the UI thread.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "kiv-speech/cancel.h"
#include "kiv-speech/dictation/dictation_job.h"

namespace kiv::app {

inline constexpr std::size_t kFilePieceSamples = 4'800'000;  // five minutes at 16 kHz

struct FileTranscriptionText {
  std::string text;        // cleaned pieces joined by a blank line
  std::string transcript;  // raw pieces joined by a space
  speech::DictationFigures figures;
};
struct NoSpeech {};
struct FileTranscriptionFailure {
  std::string message;
};
using FileTranscriptionOutcome =
    std::variant<FileTranscriptionText, NoSpeech, FileTranscriptionFailure>;

// Runs the dictation job on one piece (16 kHz mono WAV bytes).
using TranscribePiece = std::function<speech::DictationOutcome(std::string_view wav)>;

// The whole job. The temporary WAV is made with mkstemps (mode 0600) in
// TMPDIR or /tmp and is gone when this returns.
FileTranscriptionOutcome transcribe_audio_file(const std::filesystem::path& file,
                                               const TranscribePiece& transcribe,
                                               const speech::CancelToken& cancel);

}  // namespace kiv::app
