#pragma once
// The status badge beside each provider on the voice AI page (ready, needs a
// key, not running, coming soon, error), decided from what can be known
// without sending audio.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-speech/local/speech_service.h"

namespace kiv::speech {

enum class ReadinessState : std::uint8_t {
  Error = 0,
  NeedsDownload = 1,
  NeedsKey = 2,
  NotRunning = 3,
  Ready = 4,
  Soon = 5,
};

struct ProviderReadiness {
  ReadinessState state = ReadinessState::Ready;
  std::string detail{};
  bool operator==(const ProviderReadiness&) const = default;
};

// "voiceAi.status.ready" and so on; "voiceAi.status.checking" above Soon.
std::string_view readiness_badge_key(std::uint8_t state);

// Blocks on the secure store and, for local servers, on a check of at most 1.5 s.
ProviderReadiness provider_readiness(const SpeechService& service, const ProviderInfo& provider);
std::optional<ProviderReadiness> transcription_engine_readiness(const SpeechService& service,
                                                                const ProviderInfo& provider);
std::optional<ProviderReadiness> cleanup_engine_readiness(const SpeechService& service,
                                                          const ProviderInfo& provider);
// There is no device speech engine on Linux.
ProviderReadiness device_speech_readiness();

struct DictationPrefs;  // kiv-speech/dictation/speech_backends.h

// Gets the engine of the first provider the transcription step would use
// ready before the user speaks: the selected local model is loaded into the
// worker. Cloud providers need nothing, and the device speech helper does
// not exist here. Blocks while the worker starts.
void prepare_speech_engine(const SpeechService& service, const DictationPrefs& settings,
                           std::string_view language);

}  // namespace kiv::speech
