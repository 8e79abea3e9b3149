#pragma once
// The local models page's language menu, one menu in two roles: "add" picks
// a language the user speaks, "filter" toggles a language of the whole
// catalogue's list. It searches the languages any local model lists.

#include <string>
#include <string_view>
#include <vector>

#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

inline constexpr std::string_view kAddLanguageMenu = "add";
inline constexpr std::string_view kFilterLanguageMenu = "filter";

// Opens the menu, switches to it from the other one, or closes it when it
// is the open one; each change starts the search afresh.
void toggle_language_menu(SettingsWindowState& state, std::string_view menu);
void close_language_menu(SettingsWindowState& state);
// "add": the code moves to the end of the spoken languages and the menu
// closes. "filter": the code leaves the list's languages or joins them at
// the end, and the menu stays.
void toggle_local_language(SettingsWindowState& state, std::string_view menu,
                           std::string_view code);

struct LanguageMenuRow {
  std::string code;
  std::string name;  // in the interface language
  bool checked = false;
  bool operator==(const LanguageMenuRow&) const = default;
};
// The rows the open menu shows for its search text: the interface
// language's own first, then by lower-cased name; "add" leaves out the
// languages already spoken.
std::vector<LanguageMenuRow> language_menu_rows(const SettingsWindowState& state,
                                                std::string_view menu);
// Enter in the search field: the first row, if any.
void language_menu_submit(SettingsWindowState& state, std::string_view menu);

}  // namespace kiv::settings_window
