/*
 * Creates the shared agent target cache once and hands out its targets, or an empty list before
 * then.
 */
#include "kiv-app/agent_cache.h"

#include "kiv-shell/agent_detection.h"

namespace kiv::app {

void start_agent_detection(AppState& state) {
  if (!state.services || state.services->agent_targets) return;
  // Held weakly, so the cache's callback does not keep the window app alive.
  std::weak_ptr<oskel::WindowAppHandle> app = state.app;
  state.services->agent_targets = std::make_shared<shell::AgentTargetCache>([app] {
    if (auto handle = app.lock()) handle->request_frame();
  });
  (void)state.services->agent_targets->targets();
}

std::vector<core::AgentTarget> cached_agent_targets(const AppState& state) {
  if (!state.services || !state.services->agent_targets) return {};
  return state.services->agent_targets->targets();
}

}  // namespace kiv::app
