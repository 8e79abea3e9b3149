// The local models page's language menu: which languages it lists for a
// search, and what picking one does in its two roles.

#include "kiv-win-settings/language_menu.h"

#include <gtest/gtest.h>

#include "kiv-win-settings/local_model_actions.h"

namespace kiv::settings_window {
namespace {

speech::LocalModel model(std::string id, std::vector<std::string> languages) {
  speech::LocalModel made;
  // The id is copied with its prefix before the name takes over the string. The other way round,
  // the id would be built from a string already moved from.
  made.id = "owner/" + id;
  made.name = std::move(id);
  made.languages = std::move(languages);
  return made;
}

// The state keeps a pointer to this list, so it is static and outlives each state a test makes.
// The models name six languages between them, with French in two, so the menu has to merge
// repeats.
const std::vector<speech::LocalModel>& catalogue() {
  static const std::vector<speech::LocalModel> models = {
      model("one", {"en", "de", "fr"}), model("two", {"ja", "es", "el"}), model("three", {"fr"})};
  return models;
}

SettingsWindowState menu_state(i18n::UiLanguage language = i18n::kEnglish) {
  SettingsWindowState state = new_settings_state({}, {});
  state.local_catalogue = &catalogue();
  state.ui_language = language;
  return state;
}

std::vector<std::string> codes(const std::vector<LanguageMenuRow>& rows) {
  std::vector<std::string> out;
  // Puts a star after a checked code, so one comparison covers order and check marks: a picked
  // French reads "fr*".
  for (const LanguageMenuRow& row : rows) out.push_back(row.code + (row.checked ? "*" : ""));
  return out;
}

TEST(LanguageMenu, OpeningSwitchingAndClosingStartTheSearchAfresh) {
  SettingsWindowState state = menu_state();
  toggle_language_menu(state, "add");
  EXPECT_EQ(state.language_menu, "add");
  EXPECT_TRUE(state.language_search.focused);
  // Text is typed before each switch or close, since an empty field could not show that the search
  // was cleared.
  state.language_search.text = "fr";
  toggle_language_menu(state, "filter");
  EXPECT_EQ(state.language_menu, "filter");
  EXPECT_EQ(state.language_search.text, "");
  state.language_search.text = "fr";
  toggle_language_menu(state, "filter");
  EXPECT_FALSE(state.language_menu);
  EXPECT_EQ(state.language_search.text, "");
}

TEST(LanguageMenu, RowsPutTheInterfaceLanguageFirstThenSortByName) {
  SettingsWindowState state = menu_state();
  // German, Greek, English, French, Japanese, Spanish by English name.
  EXPECT_EQ(codes(language_menu_rows(state, "filter")),
            (std::vector<std::string>{"en", "fr", "de", "el", "ja", "es"}));
  // English comes first by name as well, so the English case alone would not show that the
  // interface language is moved up. Japanese would be fifth by name and has to lead here.
  SettingsWindowState japanese = menu_state(i18n::UiLanguage{11});
  // Guards the bare index: if the list of interface languages is reordered, the test stops here
  // instead of checking another language.
  ASSERT_EQ(i18n::kUiLanguageCodes[11], "ja");
  EXPECT_EQ(codes(language_menu_rows(japanese, "filter")).front(), "ja");
}

TEST(LanguageMenu, TheSearchMatchesCodePrefixesAndNamesAndBlanksSearchNothing) {
  SettingsWindowState state = menu_state();
  // The full list is taken before anything is typed, to compare with a search of blanks, which
  // must count as no search.
  const std::vector<std::string> all = codes(language_menu_rows(state, "filter"));
  state.language_search.text = "   ";
  EXPECT_EQ(codes(language_menu_rows(state, "filter")), all);
  // The code "en", and "French", whose name holds "en".
  state.language_search.text = " EN ";
  EXPECT_EQ(codes(language_menu_rows(state, "filter")), (std::vector<std::string>{"en", "fr"}));
  state.language_search.text = "ja";
  EXPECT_EQ(codes(language_menu_rows(state, "filter")), (std::vector<std::string>{"ja"}));
  state.language_search.text = "zz";
  EXPECT_TRUE(language_menu_rows(state, "filter").empty());
  // Submitting picks from the rows shown. With no row there is nothing to pick, and the filter
  // must stay empty.
  language_menu_submit(state, "filter");
  EXPECT_TRUE(state.list_languages.empty());
}

TEST(LanguageMenu, AddingASpokenLanguageHidesItAndClosesTheMenu) {
  SettingsWindowState state = menu_state();
  // The list is set by hand so that French counts as spoken. The add menu leaves it out, while the
  // other five keep their order.
  state.spoken_override = std::vector<std::string>{"fr"};
  toggle_language_menu(state, "add");
  EXPECT_EQ(codes(language_menu_rows(state, "add")),
            (std::vector<std::string>{"en", "de", "el", "ja", "es"}));
  state.language_search.text = "ja";
  // The search leaves one row, Japanese, and submitting picks it. It goes to the end of the list,
  // so the order in which languages were added is kept.
  language_menu_submit(state, "add");
  EXPECT_EQ(spoken_languages(state), (std::vector<std::string>{"fr", "ja"}));
  EXPECT_FALSE(state.language_menu);
  EXPECT_EQ(state.language_search.text, "");

  // Adding one already spoken moves it to the end; the derived list turns
  // into the user's own.
  toggle_local_language(state, "add", "fr");
  EXPECT_EQ(spoken_languages(state), (std::vector<std::string>{"ja", "fr"}));
  SettingsWindowState derived = menu_state();
  // No list of the user's own is set here, so the spoken languages are derived, which gives
  // English. Adding German must store both; storing German alone would drop the language that was
  // shown before.
  toggle_local_language(derived, "add", "de");
  EXPECT_EQ(derived.spoken_override, (std::vector<std::string>{"en", "de"}));
}

TEST(LanguageMenu, TheFilterTogglesLanguagesAndStaysOpen) {
  SettingsWindowState state = menu_state();
  toggle_language_menu(state, "filter");
  toggle_local_language(state, "filter", "de");
  toggle_local_language(state, "filter", "fr");
  EXPECT_EQ(state.list_languages, (std::vector<std::string>{"de", "fr"}));
  // Checked rows stay in their place by name and do not move to the top, so the list does not jump
  // while several are picked.
  EXPECT_EQ(codes(language_menu_rows(state, "filter")),
            (std::vector<std::string>{"en", "fr*", "de*", "el", "ja", "es"}));
  state.language_search.text = "de";
  // German is already in the filter, so submitting takes it out and leaves French.
  language_menu_submit(state, "filter");
  EXPECT_EQ(state.list_languages, (std::vector<std::string>{"fr"}));
  // Unlike the add menu, the filter keeps both the menu and the search text after a pick, so that
  // more languages can be switched.
  EXPECT_EQ(state.language_menu, "filter");
  EXPECT_EQ(state.language_search.text, "de");
}

}  // namespace
}  // namespace kiv::settings_window
