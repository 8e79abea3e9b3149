/*
 * Resolves the transcription choice for the "local" provider, looked up in the built-in provider
 * catalogue, to a LocalModel.
 */
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/local/local_model.h"

namespace kiv::speech {

const LocalModel* selected_local_model(const SpeechModelChoices& speech_models) {
  return local_model_or_default(
      selected_model(speech_models, provider_catalog(), Step::transcription, "local"));
}

}  // namespace kiv::speech
