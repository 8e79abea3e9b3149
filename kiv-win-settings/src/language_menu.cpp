/*
 * Runs the language picker in its two roles: adding a spoken language and filtering the model
 * list. Both share one open-menu field and one search text in the window state, so one menu can be
 * open at a time and closing it wipes the search. The rows are worked out from the state on each
 * call, and submitting picks the first of them.
 */
#include "kiv-win-settings/language_menu.h"

#include <algorithm>
#include <set>

#include "kiv-i18n/names.h"
#include "kiv-win-settings/local_model_actions.h"
#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::settings_window {

namespace {

std::vector<std::string> catalogue_languages(const SettingsWindowState& state) {
  // The set drops codes that several models share and returns the rest in code order.
  std::set<std::string, std::less<>> codes;
  for (const speech::LocalModel& model : page_catalogue(state))
    codes.insert(model.languages.begin(), model.languages.end());
  return {codes.begin(), codes.end()};
}

std::vector<std::string> current_list(const SettingsWindowState& state, std::string_view menu) {
  return menu == kAddLanguageMenu ? spoken_languages(state) : state.list_languages;
}

bool contains(const std::vector<std::string>& list, std::string_view code) {
  return std::ranges::find(list, code) != list.end();
}

}  // namespace

void close_language_menu(SettingsWindowState& state) {
  state.language_menu.reset();
  state.language_search = oskel::EditModel{};
}

void toggle_language_menu(SettingsWindowState& state, std::string_view menu) {
  // Compared before the close, which clears the open menu. Asking for the menu that is open thus
  // shuts it, and asking for the other one swaps them with an empty search.
  const bool same = state.language_menu == menu;
  close_language_menu(state);
  if (same) return;
  state.language_menu = menu == kAddLanguageMenu ? kAddLanguageMenu : kFilterLanguageMenu;
  state.language_search.focused = true;
}

void toggle_local_language(SettingsWindowState& state, std::string_view menu,
                           std::string_view code) {
  // Adding takes one language and closes the menu. The filter menu stays open, so several
  // languages can be switched in a row.
  if (menu == kAddLanguageMenu) {
    add_spoken_language(state, code);
    close_language_menu(state);
    return;
  }
  std::vector<std::string>& list = state.list_languages;
  if (const auto found = std::ranges::find(list, code); found != list.end())
    list.erase(found);
  else
    list.emplace_back(code);
}

std::vector<LanguageMenuRow> language_menu_rows(const SettingsWindowState& state,
                                                std::string_view menu) {
  const std::string query =
      unicode::to_lower(unicode::trim(state.language_search.text, &unicode::is_white_space));
  const std::vector<std::string> chosen = current_list(state, menu);
  const std::string own = state.ui_language < i18n::kUiLanguageCount
                              ? i18n::locale_language(i18n::kUiLanguageCodes[state.ui_language])
                              : std::string();

  struct Candidate {
    LanguageMenuRow row;
    std::string folded;
  };
  std::vector<Candidate> candidates;
  for (std::string& code : catalogue_languages(state)) {
    std::string name = i18n::language_display_name(code, state.ui_language);
    std::string folded = unicode::to_lower(name);
    // Looked up before the next line moves `code` away.
    const bool checked = contains(chosen, code);
    candidates.push_back({{std::move(code), std::move(name), checked}, std::move(folded)});
  }
  // The UI language comes first and the rest follow by lower-case name. The sort is stable, so
  // equal names stay in code order.
  std::ranges::stable_sort(candidates, [&](const Candidate& a, const Candidate& b) {
    const bool a_own = a.row.code == own;
    const bool b_own = b.row.code == own;
    if (a_own != b_own) return a_own;
    return a.folded < b.folded;
  });

  std::vector<LanguageMenuRow> rows;
  for (Candidate& candidate : candidates) {
    if (menu == kAddLanguageMenu && candidate.row.checked) continue;
    // The code has to begin with the query, but the name may hold it anywhere: "en" finds the code
    // `en` and also the name "Armenian".
    if (!query.empty() && !candidate.row.code.starts_with(query) &&
        candidate.folded.find(query) == std::string::npos)
      continue;
    rows.push_back(std::move(candidate.row));
  }
  return rows;
}

void language_menu_submit(SettingsWindowState& state, std::string_view menu) {
  const std::vector<LanguageMenuRow> rows = language_menu_rows(state, menu);
  // When nothing matches, the menu and its search stay as they are.
  if (!rows.empty()) toggle_local_language(state, menu, rows.front().code);
}

}  // namespace kiv::settings_window
