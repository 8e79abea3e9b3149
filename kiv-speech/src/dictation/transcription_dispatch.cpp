#include "kiv-speech/dictation/transcription_dispatch.h"

#include <cstdio>

#include "kiv-speech/dictation/chat_dispatch.h"
#include "kiv-speech/providers/request_assembly.h"
#include "kiv-speech/speech_audio.h"
#include "providers/kept_regex.h"
#include "transcription_routes.h"

namespace kiv::speech {

namespace {

TranscribeResult failed(SpeechError error) {
  return {TranscribeResult::Kind::failed, std::move(error), {}};
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
}

routes::RouteResult run_route(const SpeechBackends& backends, const SpeechCandidate& candidate,
                              const TranscribeRequest& request) {
  const ProviderInfo& provider = candidate.provider;
  auto not_yet = [&] {
    return std::unexpected(SpeechError::message(provider.name + " is not available yet"));
  };
  if (!provider.transcription) return not_yet();
  switch (provider.transcription->api) {
    case TranscriptionApi::AppleSpeech:
      return routes::device_route(backends, candidate, request);
    case TranscriptionApi::Local:
      return routes::local_route(backends, candidate, request);
    case TranscriptionApi::Auto:
      return not_yet();
    default:
      return routes::cloud_route(backends, candidate, request);
  }
}

}  // namespace

std::optional<std::string> normalize_transcript(std::string_view text) {
  std::string collapsed = collapse_whitespace(text);
  if (collapsed.empty()) return std::nullopt;
  auto found = KIV_KEPT_REGEX(R"(\p{L}|\p{N})").is_match(collapsed);
  if (!found || !*found) return std::nullopt;
  return collapsed;
}

bool local_model_installed(const SpeechBackends& backends, std::string_view model_id) {
  return routes::local_model_installed(backends, model_id);
}

TranscribeResult dispatch_transcription(const SpeechBackends& backends,
                                        const std::vector<SpeechCandidate>& candidates,
                                        const TranscribeRequest& request) {
  std::optional<Audio> audio = read_speech_wav(request.recording);
  if (!audio || audio->rate != kSpeechRate)
    return failed(SpeechError::message("Could not read the recording"));
  if (audio->samples.empty() || !is_sound_level(window_level_db(audio->samples)))
    return {TranscribeResult::Kind::nothing, {}, {}};

  SpeechError last = SpeechError::message("No speech engine is set up");
  const double recording_seconds = static_cast<double>(audio->samples.size()) / kSpeechRate;
  audio.reset();  // only the local route reads samples, and it reads its own

  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const SpeechCandidate& candidate = candidates[i];
    const bool is_last = i + 1 == candidates.size();
    if (i > 0 && candidate.provider.id == "local" &&
        !local_model_installed(backends, candidate.model_id)) {
      return failed(SpeechError::message("speech-model-needed"));
    }
    routes::RouteResult answer = run_route(backends, candidate, request);
    if (answer) {
      if (std::optional<std::string> text = normalize_transcript(answer->text)) {
        TranscribeOutcome outcome;
        outcome.usage = answer->usage;
        outcome.audio_seconds = answer->usage.duration_seconds.value_or(recording_seconds);
        outcome.generation_id = answer->usage.generation_id;
        outcome.model_id = candidate.model_id;
        outcome.provider_id = candidate.provider.id;
        outcome.transcript = std::move(*text);
        outcome.recording_seconds = recording_seconds;
        outcome.on_device = candidate.provider.is_local;
        return {TranscribeResult::Kind::heard, {}, std::move(outcome)};
      }
      if (is_last) return {TranscribeResult::Kind::nothing, {}, {}};
      say("transcription fell back: empty transcript");
      last = SpeechError::message(candidate.provider.name + " returned nothing");
      continue;
    }
    if (cancel_token_is_cancelled(request.cancel) || answer.error().is_cancelled())
      return failed(SpeechError::cancelled());
    if (is_last && candidate.provider.is_local) return failed(answer.error());
    std::string text = provider_error_text(display_text(answer.error()), candidate);
    say("transcription fell back: " + text);
    last = SpeechError::message(text);
  }
  return failed(last);
}

}  // namespace kiv::speech
