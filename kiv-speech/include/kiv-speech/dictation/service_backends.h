#pragma once
// The dictation pipeline's backends made from the speech service that
// start-up builds, and the settings-facing provider checks that go with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/local/speech_service.h"

namespace kiv::speech {

// Every part shared with the service: the catalogue, credentials, transport,
// local speech half, speed log, gateway list and prices.
SpeechBackends speech_backends(const SpeechService& service);

// Each run goes to the catalogue state's speed log (speed-log.json).
SpeedRecorder speed_recorder(std::shared_ptr<CatalogState> catalog);

// Every catalogue provider's readiness, each decided on a thread of its own,
// all joined before it returns; in catalogue order.
std::vector<std::pair<std::string, ProviderReadiness>> provider_readiness_overview(
    const SpeechService& service);

// What the settings window's test button shows: 0 failed, 1 no key,
// 2 not running, 3 passed, 4 key rejected, 5 timed out, 6 unavailable,
// 7 unknown provider, 8 unreachable; and a detail text.
struct ProviderTest {
  std::string text{};
  std::uint8_t kind = 0;
  bool operator==(const ProviderTest&) const = default;
};

// One check request with the model chosen for the provider's test step.
ProviderTest test_provider(const SpeechService& service, std::string_view provider_id,
                           const DictationPrefs& prefs);

}  // namespace kiv::speech
