#include "kiv-app/agent_cache.h"

#include "kiv-shell/agent_detection.h"

namespace kiv::app {

std::vector<core::AgentTarget> cached_agent_targets(const AppState& state) {
  if (!state.services) return {};
  AppServices& services = const_cast<AppServices&>(*state.services);
  if (!services.agent_targets) {
    // A finished detection asks the main window for a frame so the palette
    // and the send button show what was found.
    std::weak_ptr<oskel::WindowAppHandle> app = state.app;
    services.agent_targets = std::make_shared<shell::AgentTargetCache>([app] {
      if (auto handle = app.lock()) handle->request_frame();
    });
  }
  return services.agent_targets->targets();
}

}  // namespace kiv::app
