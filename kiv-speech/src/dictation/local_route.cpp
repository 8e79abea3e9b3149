/*
 * Transcribes a recording with a speech model on this machine. The route picks the model, reads
 * the audio, checks that the engine parts are there, gets the model file and only then runs the
 * engine. The cheap checks come first, so an unreadable recording or a missing engine is refused
 * before a download can start. The installed check uses the same model lookup as the route, so
 * both mean the same model for a given id.
 */
#include <system_error>

#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/local_transcription.h"
#include "kiv-speech/local/model_downloads.h"
#include "kiv-speech/local/speech_samples.h"
#include "kiv-speech/speech_audio.h"
#include "transcription_routes.h"

namespace kiv::speech::routes {

namespace {

const LocalModel* local_model_for(const SpeechBackends& backends, std::string_view model_id) {
  // A catalogue set on the downloads object wins over the built-in one. The tests run left to
  // right, so no null pointer is followed.
  const std::vector<LocalModel>* catalogue =
      backends.local && backends.local->downloads && backends.local->downloads->catalogue
          ? backends.local->downloads->catalogue
          : &local_models();
  // An unknown id falls back to the default model, and the result is null only when the catalogue
  // lacks that one too.
  if (const LocalModel* model = find_local_model(*catalogue, model_id)) return model;
  return find_local_model(*catalogue, kDefaultLocalModelId);
}

}  // namespace

bool local_model_installed(const SpeechBackends& backends, std::string_view model_id) {
  if (!backends.local || !backends.local->downloads) return false;
  const LocalModel* model = local_model_for(backends, model_id);
  if (!model) return false;
  std::error_code error;
  // The error_code overload reports a missing file without throwing. The size must match exactly,
  // so a file of 600 bytes for a model of 1000 does not count as installed.
  auto size =
      std::filesystem::file_size(model_file_path(*backends.local->downloads, *model), error);
  return !error && size == model->size;
}

RouteResult local_route(const SpeechBackends& backends, const SpeechCandidate& candidate,
                        const TranscribeRequest& request) {
  const LocalModel* model = local_model_for(backends, candidate.model_id);
  if (!model) return std::unexpected(SpeechError::message("Unknown speech model"));
  std::optional<Audio> audio = read_speech_wav(request.recording);
  // Nothing here resamples, so audio at another rate is refused just like audio that cannot be
  // parsed.
  if (!audio || audio->rate != kSpeechRate)
    return std::unexpected(SpeechError::message("Could not read the recording"));
  const LocalSpeech* local = backends.local.get();
  std::error_code error;
  // A folder that cannot be examined makes exists return false, so it counts as missing.
  if (!local || !local->config.engine_folder ||
      !std::filesystem::exists(*local->config.engine_folder, error) || !local->engine ||
      !local->downloads) {
    return std::unexpected(SpeechError::message("Speech engine is missing"));
  }

  StatusCallback status = request.status;
  // The listener holds its own copy of the status handle and does not refer back to the request.
  // Every progress event other than a failure is shown as downloading.
  auto listener = std::make_shared<const std::function<void(const DownloadProgress&)>>(
      [status](const DownloadProgress& event) {
        send_status(status,
                    {event.kind == ProgressKind::failed ? DictationStatus::Kind::failure
                                                        : DictationStatus::Kind::downloading,
                     event.text, event.done, event.total});
      });
  auto path = ensure_model_file(local->downloads, *model, listener, request.cancel);
  if (!path) return std::unexpected(path.error());
  // Catches a cancel that came while the file was being fetched, before the transcribing status is
  // sent.
  if (cancel_token_is_cancelled(request.cancel)) return std::unexpected(SpeechError::cancelled());

  send_status(request.status, {DictationStatus::Kind::transcribing, {}, 0, 0});
  // The samples are moved out of the audio, which must not be used for them after this.
  std::vector<float> samples = pad_local_samples(*model, std::move(audio->samples));
  std::vector<std::string> words =
      local->vocabulary ? local_vocabulary(*local->vocabulary) : std::vector<std::string>{};
  LocalTranscript text = transcribe_local(local->engine, *model, path->string(), samples.data(),
                                          samples.size(), request.language, words, request.cancel);
  if (!text) return std::unexpected(text.error());
  return RouteText{std::move(*text), {}};
}

}  // namespace kiv::speech::routes
