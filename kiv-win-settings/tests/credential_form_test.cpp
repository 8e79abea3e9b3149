// The credential form under an open cloud provider as the voice page draws
// it: which buttons the provider's status allows, when Save can be pressed,
// the check of a typed key and what the note says leaves the computer.

#include <gtest/gtest.h>

#include <functional>

#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "testkit_elements/find_keyed.h"

namespace kiv::settings_window {
namespace {

using testkit::find_keyed;

// Looks through the whole tree, shared children first and then the element's own. The text must
// match in full, so a sentence that is part of a longer text is not found.
bool shows_text(const oskel::Element& element, std::string_view text) {
  if (element.text && element.text->text == text) return true;
  if (const auto* shared = element.shared_children.get())
    for (const oskel::Element& child : *shared)
      if (shows_text(child, text)) return true;
  for (const oskel::Element& child : element.children)
    if (shows_text(child, text)) return true;
  return false;
}

class CredentialFormView : public ::testing::Test {
 protected:
  // The chosen provider, the open step and the expanded id must all name the same provider, or the
  // page would not draw the form these tests look for.
  CredentialFormView() {
    core::Settings settings;
    settings.transcribe_provider = "openai";
    state = new_settings_state(settings, {});
    state.page = SettingsPage::voice;
    state.voice_step = VoiceStep::transcribe;
    state.expanded_provider = "openai";
  }
  // Draws anew from the state and returns the tree by value. A pointer that find_keyed gives
  // points into that tree, so a test that uses it in a later statement must keep the tree in a
  // variable.
  oskel::Element page() const { return settings_page_host(state, SettingsView{}); }
  void status(speech::ReadinessState readiness) {
    state.provider_statuses["openai"] = speech::ProviderReadiness{readiness, ""};
  }

  SettingsWindowState state;
};

TEST_F(CredentialFormView, TheStatusDecidesTestAndForget) {
  struct Case {
    std::optional<speech::ReadinessState> status;
    bool test;
    bool forget;
    bool reenter;
  };
  const Case cases[] = {{std::nullopt, false, false, false},
                        {speech::ReadinessState::NeedsKey, false, false, false},
                        {speech::ReadinessState::Error, false, true, true},
                        {speech::ReadinessState::Ready, true, true, false}};
  for (const Case& c : cases) {
    // The first case needs a provider with no status entry at all, which is not the same as
    // NeedsKey, and no case may see the status of the one before it.
    state.provider_statuses.clear();
    if (c.status) status(*c.status);
    const oskel::Element drawn = page();
    // The number just labels a failure message; 255 marks the case without a status.
    const int code = c.status ? static_cast<int>(*c.status) : 255;
    // Save must be there in each case, even with a key already stored, since that is how a key is
    // replaced.
    ASSERT_NE(find_keyed(drawn, "save-openai"), nullptr) << code;
    EXPECT_EQ(find_keyed(drawn, "test-openai") != nullptr, c.test) << code;
    EXPECT_EQ(find_keyed(drawn, "forget-openai") != nullptr, c.forget) << code;
    EXPECT_EQ(shows_text(drawn, "Kiv can't read the saved key. Enter it again."), c.reenter)
        << code;
  }
}

TEST_F(CredentialFormView, SaveWaitsForAValidKeyAndSaysWhatIsWrong) {
  status(speech::ReadinessState::NeedsKey);
  const std::string invalid = "Enter a key of at least 8 characters, with no spaces.";
  // Half opacity is how the test tells that Save cannot be pressed yet. The temporary page lives
  // until the end of this statement, so the pointer into it holds.
  EXPECT_EQ(find_keyed(page(), "save-openai")->opacity_value, 0.5f);
  // An empty field keeps Save dim but shows no complaint before something is typed.
  EXPECT_FALSE(shows_text(page(), invalid));

  // Blanks around a key are trimmed before its check; one inside is not.
  for (const auto& [typed, valid] : {std::pair{"short", false}, std::pair{"sk-12 345678", false},
                                     std::pair{"  sk-12345678  ", true}}) {
    // "short" fails with 5 characters. "sk-12 345678" is long enough with 12 but has a blank
    // inside. The last one is trimmed to the 11 characters of "sk-12345678" and passes.
    state.field_models["cred-openai-apiKey"].text = typed;
    const oskel::Element drawn = page();
    EXPECT_EQ(find_keyed(drawn, "save-openai")->opacity_value, valid ? 1.0f : 0.5f) << typed;
    EXPECT_EQ(shows_text(drawn, invalid), !valid) << typed;
  }
}

TEST_F(CredentialFormView, TheNoteFollowsTheStepAndTheMessageKeepsItsDetailApart) {
  status(speech::ReadinessState::Ready);
  // The message and its detail must be drawn as two separate texts: shows_text compares whole
  // texts, so one joined line would fail both checks below.
  state.provider_messages["openai"] = {"The provider refused this key.", "401 Unauthorized", true};
  const oskel::Element transcribing = page();
  EXPECT_TRUE(shows_text(transcribing, "The provider refused this key."));
  EXPECT_TRUE(shows_text(transcribing, "401 Unauthorized"));
  EXPECT_TRUE(shows_text(
      transcribing, "Keys are kept in your system keyring. Your recordings go to this provider."));

  // The same provider now serves the other step, so its form is drawn again and just the sentence
  // about what is sent changes, from recordings to dictated text.
  state.voice_step = VoiceStep::cleanup;
  state.settings.cleanup_provider = "openai";
  EXPECT_TRUE(shows_text(
      page(), "Keys are kept in your system keyring. Your dictated text goes to this provider."));
}

}  // namespace
}  // namespace kiv::settings_window
