#pragma once
// The installed coding-agent apps as the palette and the send buttons read
// them: a cache that refreshes itself off the UI thread, kept with the
// application's services.

#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/agent_targets.h"

namespace kiv::app {

// Starts the cache (its first detection runs off the UI thread); a finished
// detection asks the main window for a frame. Nothing without services.
void start_agent_detection(AppState& state);

// Empty before the cache is started (tests and tooling runs never look
// for agents).
std::vector<core::AgentTarget> cached_agent_targets(const AppState& state);

}  // namespace kiv::app
