#pragma once
// One finished recording to the text the program inserts or stores: the
// speech language, the transcription candidates with fall-back, the speed
// log, the clean-up, and the cost figures. Blocks its (worker) thread;
// progress goes out through the status callback, and the cancel token stops
// it at fixed points.

#include <string>
#include <string_view>

#include "kiv-speech/dictation/dictation_cost.h"
#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/dictation/transcription_dispatch.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

struct DictationOutcome {
  enum class Kind { failed, nothing, done };
  Kind kind = Kind::nothing;
  SpeechError error{};  // for `failed`; a Failure event carried its user message
  TranscribeOutcome transcription{};
  std::string text{};
  std::string transcript{};
  std::string cost_text{};  // format_cost of the total, "" when it is 0
  DictationFigures figures{};
};

DictationOutcome run_dictation_job(const SpeechBackends& backends, const DictationPrefs& prefs,
                                   std::string_view recording, const StatusCallback& status,
                                   const CancelToken& cancel);

}  // namespace kiv::speech
