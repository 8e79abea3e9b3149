/*
 * Runs one dictation from recorded audio to finished text. The language and the transcription
 * candidates are settled first, then the recording is dispatched, the transcript goes through the
 * cleanup step, and the costs of both steps are put together. The cancel token is read again after
 * each long step, and a cancelled run returns the same default outcome as a recording in which
 * nothing was heard. A failed transcription is both sent to the status callback and returned with
 * its error.
 */
#include "kiv-speech/dictation/dictation_job.h"

#include <chrono>

#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/dictation/transcript_cleanup.h"
#include "kiv-speech/short_transcript.h"

namespace kiv::speech {

namespace {

using Clock = std::chrono::steady_clock;

DictationOutcome nothing() {
  return {};
}

// The transcription's label and cost: an on-device engine is named and free.
StepCost transcription_step_cost(const SpeechBackends& backends, const TranscribeOutcome& heard) {
  if (heard.on_device) {
    // The id may not be in the catalogue, in which case the model id serves as the label.
    const ProviderInfo* provider = find_backend_provider(backends, heard.provider_id);
    return {provider ? provider->name : heard.model_id, 0};
  }
  std::optional<ModelPrice> price;
  if (backends.model_price) price = backends.model_price(heard.provider_id, true, heard.model_id);
  GatewayModelList gateway = gateway_model_snapshot(backends);
  std::optional<StepPricing> pricing =
      step_pricing(heard.provider_id, heard.model_id, *gateway, price);
  // Without pricing these stay empty and zero, and the cost is worked out from usage and audio
  // length with no unit prices.
  std::optional<ModelPricing> unit_prices;
  double minimum = 0;
  if (pricing) {
    unit_prices = pricing->pricing;
    minimum = pricing->minimum_seconds;
  }
  return {heard.model_id,
          transcription_cost(unit_prices, heard.usage, minimum, heard.audio_seconds)};
}

}  // namespace

DictationOutcome run_dictation_job(const SpeechBackends& backends, const DictationPrefs& prefs,
                                   std::string_view recording, const StatusCallback& status_in,
                                   const CancelToken& cancel) {
  const StatusCallback status = status_in;
  const std::string language =
      resolve_speech_language(prefs.language, environment_languages(backends));
  const std::vector<SpeechCandidate> candidates =
      speech_candidates(backends, prefs, Step::transcription);
  for (const SpeechCandidate& candidate : candidates) warn_unlisted_language(candidate, language);

  const Clock::time_point start = Clock::now();
  TranscribeResult heard =
      dispatch_transcription(backends, candidates, {recording, language, status, cancel});
  if (heard.kind == TranscribeResult::Kind::failed) {
    if (heard.error.is_cancelled()) return nothing();
    send_status(status, {DictationStatus::Kind::failure, speech_error_message(heard.error), 0, 0});
    DictationOutcome failed;
    failed.kind = DictationOutcome::Kind::failed;
    failed.error = heard.error;
    return failed;
  }
  if (heard.kind == TranscribeResult::Kind::nothing) return nothing();
  TranscribeOutcome& transcription = heard.outcome;

  // The clock starts before dispatch, so when a later candidate answered, the elapsed time would
  // also cover the attempts before it. Only an answer from the first candidate gives a true speed
  // for its model.
  if (!candidates.empty() && transcription.provider_id == candidates.front().provider.id &&
      backends.record_speed) {
    auto elapsed = Clock::now() - start;
    double ms =
        elapsed.count() < 0 ? 0 : std::chrono::duration<double, std::milli>(elapsed).count();
    backends.record_speed(Step::transcription, transcription.provider_id, transcription.model_id,
                          ms, transcription.recording_seconds, std::nullopt);
  }
  // Checked after the speed is recorded, so a transcription that finished still counts when the
  // user cancels.
  if (cancel_token_is_cancelled(cancel)) return nothing();

  std::vector<SpeechCandidate> cleanup_candidates;
  if (prefs.clean_transcripts) {
    // A short transcript brings no cleaning status, but it still goes through the cleanup step
    // below.
    if (!is_short_transcript(transcription.transcript))
      send_status(status, {DictationStatus::Kind::cleaning, {}, 0, 0});
    cleanup_candidates = speech_candidates(backends, prefs, Step::cleanup);
  }
  // Called even when cleaning is off, with the flag false and no candidates, so that text and
  // usage come from one place in both cases.
  CleanupResult cleaned =
      run_cleanup_step(backends, transcription.transcript, prefs.clean_transcripts, language,
                       cleanup_candidates, cancel);
  if (cancel_token_is_cancelled(cancel)) return nothing();

  DictationOutcome done;
  done.kind = DictationOutcome::Kind::done;
  // The cost step reads the transcription, so the figures must be built before it is moved out
  // below.
  done.figures =
      build_dictation_figures(cleaned.usage, transcription_step_cost(backends, transcription));
  // A total of zero leaves the cost text empty instead of showing a zero amount.
  done.cost_text = done.figures.cost > 0 ? format_cost(done.figures.cost) : std::string();
  done.text = std::move(cleaned.text);
  // Copied while the transcription is still whole, since the next line moves it away.
  done.transcript = transcription.transcript;
  done.transcription = std::move(transcription);
  return done;
}

}  // namespace kiv::speech
