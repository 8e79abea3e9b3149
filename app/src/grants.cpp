#include "kiv-app/grants.h"

#include <thread>

#include "kiv-app/main_post.h"
#include "kiv-core/onboarding.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/credential_store.h"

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
  const std::optional<speech::CredentialStore> store =
      state.services->speech ? std::optional(state.services->speech->credentials) : std::nullopt;
  core::PermissionStatus status{"granted", "granted", true, true, state.settings.screen_asked};
  std::thread([store, status, language = state.language, app = state.app] {
    GrantsResult result;
    result.key_flag = store && speech::load_credentials(*store, "gateway").state ==
                                   speech::CredentialState::Unusable;
    result.banner =
        permission_banner(core::missing_permission_rows(status, language).size(), language);
    result.conflicts = conflict_apps(os::recording_apps());
    post_to_main(app, [result = std::move(result)](AppState& main, oskel::WindowRequests&) mutable {
      on_grants_refreshed(main, std::move(result));
    });
  }).detach();
}

}  // namespace kiv::app
