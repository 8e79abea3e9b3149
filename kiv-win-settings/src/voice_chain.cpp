/*
 * Works out which providers serve a voice step, in order of preference, and handles a few presses
 * that change settings or view state. A chain starts from the provider chosen in the settings and
 * keeps catalog order out of it.
 */
#include "kiv-win-settings/voice_chain.h"

#include <algorithm>

#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

namespace {

// An id missing from the catalog, an unavailable provider and one that lacks this step all count
// as not offered.
bool offered(std::string_view id, VoiceStep step) {
  const speech::ProviderInfo* provider = speech::find_provider(id);
  if (!provider || provider->unavailable) return false;
  return step == VoiceStep::transcribe ? provider->transcription.has_value()
                                       : provider->cleanup.has_value();
}

}  // namespace

std::vector<std::string> voice_step_chain(const core::Settings& settings, VoiceStep step) {
  std::vector<std::string> wanted;
  if (step == VoiceStep::transcribe) {
    const std::string& chosen = settings.transcribe_provider;
    // Transcription falls back to local: an offered choice X gives X, local, and an unoffered one
    // gives local twice, which the loop below reduces to one. Cleanup has no fallback, so its
    // chain can be empty.
    wanted = {offered(chosen, step) ? chosen : std::string("local"), "local"};
  } else if (offered(settings.cleanup_provider, step)) {
    wanted = {settings.cleanup_provider};
  }
  std::vector<std::string> chain;
  for (std::string& id : wanted)
    if (id != "auto" && id != "apple-speech" &&
        std::find(chain.begin(), chain.end(), id) == chain.end())
      chain.push_back(std::move(id));
  return chain;
}

bool tag_suggestions_available(const SettingsWindowState& state) {
  const std::string& id = state.settings.cleanup_provider;
  const speech::ProviderInfo* provider = speech::find_provider(id);
  if (!provider || !provider->cleanup || provider->base_url.empty() || !provider->is_local)
    return false;
  const auto status = state.provider_statuses.find(id);
  // A provider whose status has not been stored yet counts as not ready.
  return status != state.provider_statuses.end() &&
         status->second.state == speech::ReadinessState::Ready;
}

// Sets the opposite of the value passed in, not of the one stored in the state.
void suggest_tags_press(SettingsWindowState& state, bool was_on) {
  core::Settings edited = state.settings;
  edited.suggest_tags = !was_on;
  commit_settings(state, std::move(edited));
}

void soon_toggle_press(SettingsWindowState& state) {
  state.soon_expanded = !state.soon_expanded;
}

}  // namespace kiv::settings_window
