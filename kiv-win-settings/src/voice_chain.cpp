#include "kiv-win-settings/voice_chain.h"

#include <algorithm>

#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::settings_window {

namespace {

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

void soon_toggle_press(SettingsWindowState& state) {
  state.soon_expanded = !state.soon_expanded;
}

}  // namespace kiv::settings_window
