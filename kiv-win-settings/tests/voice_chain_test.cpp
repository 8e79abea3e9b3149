// The fallback chain the voice page shows for each step.

#include "kiv-win-settings/voice_chain.h"

#include <gtest/gtest.h>

namespace kiv::settings_window {
namespace {

// Both steps read the same settings in each row, so a row also shows that one step's choice leaves
// the other's chain alone. The transcription chain ends with "local", listed once even when it is
// the choice itself; the cleanup chain has no such last resort and may be empty.
TEST(VoiceChain, ChosenProviderThenLocalWithoutRepeatsOrAutomatic) {
  struct Case {
    std::string transcribe;
    std::string cleanup;
    std::vector<std::string> transcription_chain;
    std::vector<std::string> cleanup_chain;
  };
  for (const Case& c : std::vector<Case>{
           {"openai", "openai", {"openai", "local"}, {"openai"}},
           {"local", "", {"local"}, {}},
           // The automatic choice and an unknown id both fall back to local.
           {"auto", "no-such", {"local"}, {}},
           {"no-such", "auto", {"local"}, {}},
           // A provider that is coming soon is never tried.
           {"groq", "duzazareru", {"groq", "local"}, {}},
       }) {
    core::Settings settings;
    settings.transcribe_provider = c.transcribe;
    settings.cleanup_provider = c.cleanup;
    SCOPED_TRACE(c.transcribe + " / " + c.cleanup);
    EXPECT_EQ(voice_step_chain(settings, VoiceStep::transcribe), c.transcription_chain);
    EXPECT_EQ(voice_step_chain(settings, VoiceStep::cleanup), c.cleanup_chain);
  }
}

// Two conditions must hold together: a suitable provider and a Ready status. "ollama" without a
// status fails the second, and "openai" with Ready fails the first.
TEST(TagSuggestions, NeedALocalCleanupServerThatIsReady) {
  SettingsWindowState state = new_settings_state({}, [](std::unique_ptr<core::Settings>) {});
  struct Case {
    std::string provider;
    std::optional<speech::ReadinessState> status;
    bool available;
  };
  for (const Case& c : std::vector<Case>{{"ollama", speech::ReadinessState::Ready, true},
                                         {"ollama", std::nullopt, false},
                                         {"openai", speech::ReadinessState::Ready, false},
                                         {"duzazareru", speech::ReadinessState::Ready, false},
                                         {"", std::nullopt, false}}) {
    SCOPED_TRACE(c.provider);
    state.settings.cleanup_provider = c.provider;
    // The state is shared by all rows. Without this, the Ready of the first "ollama" row would
    // still be there for the second.
    state.provider_statuses.clear();
    // No status leaves the key out of the map altogether, which is different from storing a state
    // that is not ready.
    if (c.status) state.provider_statuses[c.provider] = {*c.status, ""};
    EXPECT_EQ(tag_suggestions_available(state), c.available);
  }
  // The flag is the value before the press, so false stores true. The last row left no provider
  // chosen, and the press is stored all the same.
  suggest_tags_press(state, false);
  EXPECT_TRUE(state.settings.suggest_tags);
  suggest_tags_press(state, true);
  EXPECT_FALSE(state.settings.suggest_tags);
}

TEST(VoiceChain, SoonGroupFoldsAndUnfolds) {
  SettingsWindowState state = new_settings_state({}, {});
  EXPECT_FALSE(state.soon_expanded);
  soon_toggle_press(state);
  EXPECT_TRUE(state.soon_expanded);
  soon_toggle_press(state);
  EXPECT_FALSE(state.soon_expanded);
}

}  // namespace
}  // namespace kiv::settings_window
