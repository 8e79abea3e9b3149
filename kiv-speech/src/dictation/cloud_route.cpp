#include "kiv-speech/providers/cloud_transcription.h"
#include "kiv-speech/providers/transcription_jobs.h"
#include "transcription_routes.h"

namespace kiv::speech::routes {

RouteResult cloud_route(const SpeechBackends& backends, const SpeechCandidate& candidate,
                        const TranscribeRequest& request) {
  send_status(request.status, {DictationStatus::Kind::transcribing, {}, 0, 0});
  if (!backends.transport) return std::unexpected(SpeechError::message("No network client"));
  CloudTranscriptionRequest cloud{request.language, candidate.model_id,    request.recording,
                                  request.cancel,   candidate.credentials, candidate.provider,
                                  std::nullopt};
  std::expected<TranscriptResult, SpeechError> result;
  switch (candidate.provider.transcription->api) {
    case TranscriptionApi::AssemblyAi:
      result = run_transcription_job(backends.transport, cloud, upload_and_poll_job);
      break;
    case TranscriptionApi::Soniox:
      result = run_transcription_job(backends.transport, cloud, files_and_transcriptions_job);
      break;
    case TranscriptionApi::Sarvam:
      result = transcribe_cloud_chunked(*backends.transport, cloud);
      break;
    default:
      result = transcribe_cloud(*backends.transport, cloud);
      break;
  }
  if (!result) return std::unexpected(result.error());
  return RouteText{std::move(result->text), result->usage};
}

}  // namespace kiv::speech::routes
