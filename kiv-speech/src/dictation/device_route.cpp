#include "kiv-speech/dictation/private_audio_file.h"
#include "kiv-speech/local/apple_speech.h"
#include "kiv-speech/local/local_speech.h"
#include "transcription_routes.h"

namespace kiv::speech::routes {

// The device speech helper reads a file. No such helper is delivered for
// Linux, so this ends in its start error; the file is private all the same.
RouteResult device_route(const SpeechBackends& backends, const SpeechCandidate&,
                         const TranscribeRequest& request) {
  send_status(request.status, {DictationStatus::Kind::transcribing, {}, 0, 0});
  Result<PrivateAudioFile> file = PrivateAudioFile::create(backends.temporary_folder, "drov-voice-",
                                                           "-apple.wav", request.recording);
  if (!file) return std::unexpected(SpeechError::message(file.error().message));
  if (!backends.local || !backends.local->apple)
    return std::unexpected(SpeechError::message("Speech engine is missing"));
  LocalTranscript text =
      transcribe_with_apple_helper(backends.local->apple, apple_helper_path(*backends.local),
                                   request.language, file->path(), request.cancel);
  if (!text) return std::unexpected(text.error());
  return RouteText{std::move(*text), {}};
}

}  // namespace kiv::speech::routes
