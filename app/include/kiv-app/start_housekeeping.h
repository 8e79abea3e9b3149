#pragma once
// The upkeep a start does before the vault jobs: what the last run left in
// the vault trash goes to the desktop trash, an agent skill file written by
// an earlier version is rewritten, and the gateway's model list is fetched
// again when a provider setting uses the gateway.

#include <optional>

#include "kiv-core/settings.h"
#include "kiv-core/vault.h"
#include "kiv-speech/local/speech_service.h"

namespace kiv::app {

// Never fails: each step keeps its own failures. The gateway refresh runs
// on a thread of its own.
void start_housekeeping(const core::Vault& vault, const core::Settings& settings,
                        const std::optional<speech::SpeechService>& speech);

// The sign-in handoff's thread body, started with the application: forms
// the path of its marker file in the configuration folder and ends.
void login_handoff_job();

}  // namespace kiv::app
