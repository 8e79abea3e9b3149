#pragma once
// One recording to a raw transcript: the recording is checked (16 kHz WAV,
// not silent) before anything is started or sent, then the candidates are
// tried in order (local engine, device helper, or a cloud route), each
// failure or empty answer falling back to the next.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/providers/usage.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

struct TranscribeRequest {
  std::string_view recording{};  // WAV bytes as encode_wav writes them
  std::string language{};
  StatusCallback status{};
  CancelToken cancel{};
};

struct TranscribeOutcome {
  Usage usage{};             // what a cloud reply reported; empty on this machine
  double audio_seconds = 0;  // the reported duration, else the recording's length
  std::optional<std::string> generation_id{};
  std::string model_id{};
  std::string provider_id{};
  std::string transcript{};
  double recording_seconds = 0;
  bool on_device = false;
};

struct TranscribeResult {
  enum class Kind { failed, nothing, heard };
  Kind kind = Kind::nothing;
  SpeechError error{};
  TranscribeOutcome outcome{};
};

TranscribeResult dispatch_transcription(const SpeechBackends& backends,
                                        const std::vector<SpeechCandidate>& candidates,
                                        const TranscribeRequest& request);

// White space collapsed; none when nothing is left that holds a letter or a digit.
std::optional<std::string> normalize_transcript(std::string_view text);

// Whether the local model's file is in the model store with its catalogue size.
bool local_model_installed(const SpeechBackends& backends, std::string_view model_id);

}  // namespace kiv::speech
