#pragma once
// The onboarding window as the runner sees it: its slot (key
// "onboarding", 494 × 594, seven scenes), and the requests the application
// posts into it from any thread.

#include <memory>

#include "kiv-ui/app_model.h"
#include "kiv-win-setup/onboard_state.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"

namespace kiv::setup {

struct OnboardingWindowSetup {
  ui::SharedAppModel model;
  SetupSink sink;
  std::shared_ptr<SetupHost> host;
  // The handle the application posts with; a new one when absent.
  std::shared_ptr<oskel::WindowAppHandle> app;
};

oskel::WindowSlot onboarding_window_slot(OnboardingWindowSetup setup);

// Starts the onboarding over from the current settings and shows it.
void show_onboarding(oskel::WindowAppHandle& app);
// The application published new settings.
void post_reload_settings(oskel::WindowAppHandle& app);

}  // namespace kiv::setup
