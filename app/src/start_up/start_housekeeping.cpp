#include "kiv-app/start_housekeeping.h"

#include "kiv-core/paths.h"
#include "kiv-core/skill.h"
#include "kiv-core/trash.h"
#include "kiv-speech/dictation/service_backends.h"
#include "kiv-speech/dictation/speech_choice.h"

namespace kiv::app {

void start_housekeeping(const core::Vault& vault, const core::Settings& settings,
                        const std::optional<speech::SpeechService>& speech) {
  if (vault.cache) (void)core::empty_vault_trash(vault);
  core::refresh_agent_skill();
  if (!speech) return;
  speech::DictationPrefs prefs;
  prefs.transcribe_provider = settings.transcribe_provider;
  prefs.cleanup_provider = settings.cleanup_provider;
  speech::refresh_gateway_models_if_used(speech::speech_backends(*speech), prefs);
}

void login_handoff_job() {
  // The marker belongs to a sign-in handoff this desktop has no part of:
  // its place is known, and nothing there is read, written or removed.
  [[maybe_unused]] const std::filesystem::path marker = core::config_dir() / "login-handoff-done";
}

}  // namespace kiv::app
