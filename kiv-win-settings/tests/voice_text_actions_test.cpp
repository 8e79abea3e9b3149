// The voice page's dictionary and snippets: what is stored, and when.

#include "kiv-win-settings/voice_text_actions.h"

#include <gtest/gtest.h>

#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {
namespace {

TEST(VoiceTexts, DictionaryStoresTrimmedOnEnterAndSnippetsExactlyOnSave) {
  std::vector<core::Settings> sent;
  core::Settings settings;
  settings.dictionary = "Kiv";
  settings.snippets = "sig = Ada";
  SettingsWindowState state = new_settings_state(
      settings, [&sent](std::unique_ptr<core::Settings> edited) { sent.push_back(*edited); });

  EXPECT_EQ(dictionary_model(state).text, "Kiv");  // starts from what is stored
  dictionary_model(state).text = "  Kiv, Ada Lovelace \n";
  dictionary_submit(state);
  dictionary_submit(state);  // the same text again stores nothing
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dictionary, "Kiv, Ada Lovelace");
  dictionary_model(state).text = " \t";
  dictionary_submit(state);
  EXPECT_EQ(state.settings.dictionary, "");

  EXPECT_FALSE(snippets_changed(state));
  snippets_model(state).text = "sig = Ada\n  addr = 1 Main St  ";
  EXPECT_TRUE(snippets_changed(state));
  save_snippets(state);
  EXPECT_EQ(state.settings.snippets, "sig = Ada\n  addr = 1 Main St  ");
  EXPECT_FALSE(snippets_changed(state));
}

}  // namespace
}  // namespace kiv::settings_window
