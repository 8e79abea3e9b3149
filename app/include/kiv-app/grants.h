#pragma once
// The main window's permission and conflict banners, gathered on a worker
// thread (the credential store and the recorder list may be slow) and
// handed back through on_grants_refreshed.

#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-app/background_results.h"
#include "kiv-os/recording_apps.h"

namespace kiv::app {

// The banner text for `missing` permissions: none for 0.
std::optional<std::string> permission_banner(std::size_t missing, i18n::UiLanguage language);
// Programs seen recording alongside the hold key, one per executable.
std::vector<ConflictApp> conflict_apps(const std::vector<os::RecordingApp>& apps);

// Has the grants worker look at once (starting it the first time) and
// returns; nothing without services.
void refresh_grants(AppState& state);

}  // namespace kiv::app
