#pragma once
// The onboarding and permission windows joined to the application: their
// slots in place of the empty ones, a setup host over the desktop and the
// speech service, and the onboarding's requests sent as host messages.

#include <optional>
#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

// Replaces the slots keyed "onboarding", "grant" and "update" (the update
// questions' window). A tooling run gets a
// host that reads nothing from the desktop and commits nothing, so scenes
// draw the same everywhere and never touch the user's settings.
void install_setup_windows(std::vector<oskel::WindowSlot>& slots, const HostSender& host,
                           const std::optional<speech::SpeechService>& speech, bool tooling);

// Starts the onboarding over and shows it (with services).
void show_onboarding_window(AppState& state);
// Tells a shown onboarding window that new settings were published.
void nudge_onboarding_window(AppState& state);

}  // namespace kiv::app
