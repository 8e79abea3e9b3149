#include "kiv-app/grants.h"

#include "kiv-app/grants_worker.h"
#include "kiv-core/onboarding.h"
#include "kiv-i18n/translate.h"

namespace kiv::app {

std::optional<std::string> permission_banner(std::size_t missing, i18n::UiLanguage language) {
  if (missing == 0) return std::nullopt;
  if (missing == 1) return i18n::i18n_translate(language, "grant.banner.one");
  return i18n::i18n_translate(language, "grant.banner.many",
                              {{"n", static_cast<std::int64_t>(missing)}});
}

std::vector<ConflictApp> conflict_apps(const std::vector<os::RecordingApp>& apps) {
  std::vector<ConflictApp> conflicts;
  for (const os::RecordingApp& app : apps) {
    const bool seen = std::any_of(conflicts.begin(), conflicts.end(),
                                  [&](const ConflictApp& c) { return c.app_id == app.executable; });
    if (!seen) conflicts.push_back({app.executable, app.name});
  }
  return conflicts;
}

void refresh_grants(AppState& state) {
  if (!state.services) return;
  GrantsRequest request;
  if (state.services->speech) request.store = state.services->speech->credentials;
  request.status = {"granted", "granted", true, true, state.settings.screen_asked};
  request.language = state.language;
  request.app = state.app;
  std::unique_ptr<GrantsWorker>& worker = state.services->grants_worker;
  if (!worker) worker = std::make_unique<GrantsWorker>();
  worker->refresh(std::move(request));
}

}  // namespace kiv::app
