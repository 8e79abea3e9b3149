// The local model chooser's texts: how often a model gets a word wrong in
// the languages the user speaks, how fast it types up, and the tiers.

#include <gtest/gtest.h>

#include <limits>

#include "kiv-win-settings/local_model_list.h"

namespace kiv::settings_window {
namespace {

// Checks the short texts built from a model's benchmark figures, with an English window state
// whose edits go nowhere.
SettingsWindowState english_state() {
  return new_settings_state({}, [](std::unique_ptr<core::Settings>) {});
}

TEST(LocalChooserTexts, WordsWrongUsesTheFirstMeasuredSpokenLanguage) {
  const SettingsWindowState state = english_state();
  speech::LocalModel model;
  // An error of 3.99% is one wrong word in 100 / 3.99, about 25. English gets no figure, so the
  // case {en, de} has to pass over it and use German.
  model.benchmark.accuracy["de"] = {"B", 3.99};
  // An error of 0 has no finite quotient; the expected text holds it at the largest 64-bit count.
  model.benchmark.accuracy["fr"] = {"A", 0};
  struct Case {
    std::vector<std::string> spoken;
    std::string text;
  };
  const Case cases[] = {
      {{"en", "de"}, "About 1 word wrong in 25"},
      {{"fr", "de"},
       "About 1 word wrong in " + std::to_string(std::numeric_limits<std::uint64_t>::max())},
      {{"en"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(words_wrong_text(state, model, c.spoken), c.text) << c.text;
}

TEST(LocalChooserTexts, TypingSpeedHasAtMostOneFractionDigit) {
  const SettingsWindowState state = english_state();
  EXPECT_EQ(types_up_text(state, std::nullopt), "");
  EXPECT_EQ(types_up_text(state, 0.95), "Types up 30 s of speech in under a second");
  // 1.19 rounds to 1.2, while 12.0 below loses its zero digit.
  EXPECT_EQ(types_up_text(state, 1.19), "Types up 30 s of speech in 1.2 s");
  EXPECT_EQ(types_up_text(state, 12.0), "Types up 30 s of speech in 12 s");
}

TEST(LocalChooserTexts, TiersAndSpokenLanguageNames) {
  const SettingsWindowState state = english_state();
  for (const LocalTier tier : {LocalTier::accurate, LocalTier::balanced, LocalTier::fast})
    EXPECT_EQ(local_tier_from_value(local_tier_value(tier)), tier);
  // A text that names no tier gives balanced instead of an error.
  EXPECT_EQ(local_tier_from_value("quick"), LocalTier::balanced);
  EXPECT_EQ(spoken_languages_text(state, {"en", "de"}), "English, German");
}

}  // namespace
}  // namespace kiv::settings_window
