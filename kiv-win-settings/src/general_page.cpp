/*
 * Builds the General page from setting rows in three groups and handles the presses on its login
 * and language controls. Building only reads the window state; the handlers attached to the
 * controls change it later. On/off settings and the language go through an edited copy of the
 * settings handed to `commit_settings`, while the login entry is kept by the host and written in a
 * settings job. Update presses and the setup replay are passed on to the general actions.
 */
#include <array>

#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/general_actions.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel/constructors.h"

namespace kiv::settings_window {

namespace {

using oskel::Element;

// `value` is what gets stored as the locale, and what the page matches against the stored locale
// to find the label to show.
struct LanguageOption {
  std::string_view value;
  std::string_view label;  // native names; "system" is translated
};
constexpr std::array<LanguageOption, 16> kLanguageOptions = {{
    {"system", ""},
    {"en", "English"},
    {"es", "Español"},
    {"fr", "Français"},
    {"de", "Deutsch"},
    {"pt", "Português (Brasil)"},
    {"it", "Italiano"},
    {"nl", "Nederlands"},
    {"pl", "Polski"},
    {"ru", "Русский"},
    {"tr", "Türkçe"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"zh", "简体中文"},
    {"id", "Bahasa Indonesia"},
    {"hi", "हिन्दी"},
}};

// The "system" entry has an empty label in the table, so its text comes from the translations. The
// list therefore depends on the UI language and is built anew on each call.
std::vector<SettingsMenuItem> language_items(i18n::UiLanguage language) {
  std::vector<SettingsMenuItem> items;
  for (const LanguageOption& option : kLanguageOptions)
    items.push_back({std::string(option.value),
                     option.value == "system"
                         ? i18n::i18n_translate(language, "settings.language.system")
                         : std::string(option.label),
                     true, false});
  return items;
}

// Gives each boolean setting a function of its own, whose address can serve as a switch's
// callback. It writes the opposite of the `was_on` it is given, not of the current setting, so two
// calls with the same `was_on` ask for the same value.
template <bool core::Settings::*Member>
void toggle_setting(SettingsWindowState& state, bool was_on) {
  core::Settings edited = state.settings;
  edited.*Member = !was_on;
  commit_settings(state, std::move(edited));
}

Element row(const SettingsWindowState& state, const SettingsView& view, std::string key,
            std::string_view label_key, std::string_view hint_key, std::vector<Element> controls) {
  const i18n::UiLanguage language = state.ui_language;
  SettingRow built = setting_row(std::move(key), i18n::i18n_translate(language, label_key), view);
  // An empty hint key, as the language row passes, leaves the row as `setting_row` made it.
  if (!hint_key.empty())
    built =
        setting_row_place(std::move(built), view, i18n::i18n_translate(language, hint_key), false);
  built.controls = std::move(controls);
  return setting_row_finish(std::move(built), state, view);
}

std::vector<Element> one(Element element) {
  std::vector<Element> list;
  // Pushing moves the element in; building the vector from a braced list would copy it.
  list.push_back(std::move(element));
  return list;
}

// The busy mark while the updater checks: the circle turns once a second.
Element checking_icon(const SettingsWindowState& state, const SettingsView& view) {
  return oskel::icon_element("lucide-loader-circle", 14)
      .key("update-checking")
      .color(view.palette.muted)
      .label(i18n::i18n_translate(state.ui_language, "update.checkingLabel"))
      .loop(oskel::LoopSpec{oskel::Spin{}, 1.0, 0.0});
}

// The fill and the rest share the track's width by growth, so the fill takes
// `percent` of it at any width.
Element progress_bar(const SettingsView& view, int percent) {
  // At 25 percent the two children grow by 25 and 75. Neither share can turn negative, because
  // `download_percent` keeps the number within 0 to 100.
  return Element()
      .key("update-progress")
      .row()
      .fill_width()
      .height(4)
      .margin_top(8)
      .radius(2)
      .background(view.palette.fill)
      .child(Element()
                 .key("update-progress-fill")
                 .height(4)
                 .radius(2)
                 .grow(static_cast<float>(percent))
                 .background(view.palette.accent))
      .child(
          Element().key("update-progress-rest").height(4).grow(static_cast<float>(100 - percent)));
}

Element update_row(const SettingsWindowState& state, const SettingsView& view) {
  const i18n::UiLanguage language = state.ui_language;
  const UpdateRowLook look = update_row_look(state.update_state, language);
  SettingRow built =
      setting_row("updates", i18n::i18n_translate(language, "settings.updates"), view);
  built = setting_row_place(std::move(built), view, look.hint, false);
  // The mark, the button and the bar are separate parts of the look, so a state may show none of
  // them and still have its hint.
  if (look.checking) built.controls.push_back(checking_icon(state, view));
  if (look.button) {
    // Copied out because `look` ends with this function, while the handler runs at a later press.
    const UpdateButtonAction action = look.button->action;
    built.controls.push_back(
        setting_button(view, "update-action",
                       i18n::i18n_translate(language, look.button->label_key),
                       look.button->primary ? ButtonLook::primary : ButtonLook::secondary)
            .on_press<SettingsWindowState>(
                [action](SettingsWindowState& s, oskel::HandlerContext&, oskel::Point) {
                  update_action_press(s, action);
                }));
  }
  // Tests whether there is a percentage, not its value: a download at 0 percent still gets its
  // empty bar.
  if (look.percent) built.below = progress_bar(view, *look.percent);
  return setting_row_finish(std::move(built), state, view);
}

}  // namespace

// The switch moves at once; the entry is written off the UI thread and the
// switch then shows what is on disk.
void login_switch_press(SettingsWindowState& state, bool was_on) {
  state.login_item = was_on ? LoginItemState::off : LoginItemState::on;
  if (!state.host) return;
  // The job takes its own hold of the host and the wanted value. The window state is left to the
  // returned step, which gets it as an argument.
  run_settings_job(state, [host = state.host, want = !was_on]() -> SettingsUiStep {
    const std::optional<LoginItemError> error = host->set_login_item(want);
    LoginItemState written = want ? LoginItemState::on : LoginItemState::off;
    // `error` is an optional: when it is empty, both tests fail and `written` keeps the wanted
    // value. For an error other than `no_executable` the host is asked what is really there, so a
    // failed switch-on with no entry present goes back to off.
    if (error == LoginItemError::no_executable)
      written = LoginItemState::unavailable;
    else if (error)
      written = host->login_item_enabled() ? LoginItemState::on : LoginItemState::off;
    return [written](SettingsWindowState& s) { s.login_item = written; };
  });
}

void language_pick(SettingsWindowState& state, std::string_view value) {
  // "system" is let through by name because it is not a language code. Any other value that the
  // translations do not know is dropped and the settings stay as they were.
  if (value != "system" && i18n::ui_language_from_code(value) == i18n::kUnknownLanguage) return;
  core::Settings edited = state.settings;
  edited.locale = std::string(value);
  commit_settings(state, std::move(edited));
}

Element general_page(const SettingsWindowState& state, const SettingsView& view) {
  const i18n::UiLanguage language = state.ui_language;
  const core::Settings& settings = state.settings;

  const std::vector<SettingsMenuItem> items = language_items(language);
  // The stored locale is the fallback: one that is missing from the table shows as its raw code
  // instead of a blank box.
  std::string shown = settings.locale;
  std::vector<std::string> labels;
  for (const SettingsMenuItem& item : items) labels.push_back(item.label);
  for (const SettingsMenuItem& item : items)
    if (item.value == settings.locale) {
      shown = item.label;
      break;
    }
  Element combobox =
      setting_combobox(view, "language-select", shown, labels)
          .on_press<SettingsWindowState>(
              [](SettingsWindowState& s, oskel::HandlerContext&, oskel::Point) {
                // The menu's rows are built at the press from the state of that moment, since
                // `items` is gone by then and the UI language may have changed.
                open_settings_menu(s, "language-select", language_items(s.ui_language),
                                   s.settings.locale,
                                   [](SettingsWindowState& st, const std::string& value,
                                      oskel::WindowRequests&) { language_pick(st, value); });
              });

  std::vector<Element> startup;
  // An entry that could not be written stays pressable: the next press asks
  // the host again, and the hint says what it needs meanwhile.
  const bool login_unavailable = state.login_item == LoginItemState::unavailable;
  // Only `on` draws the switch as on. `unavailable` therefore looks off, and a press with `was_on`
  // false asks the host to write the entry.
  startup.push_back(
      row(state, view, "login", "settings.login",
          login_unavailable ? "settings.loginNeeds" : "settings.loginHint",
          one(setting_switch(view, "login-switch", state.login_item == LoginItemState::on, false,
                             &login_switch_press))));
  startup.push_back(
      row(state, view, "language", "settings.language", "", one(std::move(combobox))));
  startup.push_back(row(
      state, view, "setup", "settings.replay", "settings.replayHint",
      one(setting_button(view, "replay", i18n::i18n_translate(language, "settings.replayAction"),
                         ButtonLook::secondary)
              .on_press<SettingsWindowState>([](SettingsWindowState& s, oskel::HandlerContext&,
                                                oskel::Point) { replay_setup_press(s); }))));

  std::vector<Element> inbox;
  // The value shown and the member named in the callback must be the same setting. If they
  // differed, a press would write one setting from the position of another.
  inbox.push_back(row(state, view, "show-done", "settings.showDoneLabel", "settings.showDoneDetail",
                      one(setting_switch(view, "show-done-switch", settings.show_done, false,
                                         &toggle_setting<&core::Settings::show_done>))));
  inbox.push_back(row(state, view, "notify", "settings.notifyLabel", "settings.notifyDetail",
                      one(setting_switch(view, "notify-switch", settings.notify, false,
                                         &toggle_setting<&core::Settings::notify>))));

  std::vector<Element> updates;
  // This row follows the updater's state, while the switch below it is an ordinary stored setting.
  updates.push_back(update_row(state, view));
  updates.push_back(
      row(state, view, "auto-update", "update.auto", "settings.autoUpdateHint",
          one(setting_switch(view, "auto-update-switch", settings.check_updates, false,
                             &toggle_setting<&core::Settings::check_updates>))));

  return Element()
      .kind_name("group")
      .column()
      .child(ui::text_line(i18n::i18n_translate(language, "settings.lede.general"), 12.5f,
                           view.weight, 20, view.palette.muted)
                 .wrap()
                 .max_width(403)
                 .margin_top(-4)
                 .padding_bottom(20))
      .child(setting_row_wide(view, i18n::i18n_translate(language, "settings.startup"),
                              std::nullopt, false, std::move(startup)))
      .child(setting_row_wide(view, i18n::i18n_translate(language, "common.inbox"), std::nullopt,
                              false, std::move(inbox)))
      .child(setting_row_wide(view, i18n::i18n_translate(language, "settings.updates"),
                              std::nullopt, false, std::move(updates)));
}

}  // namespace kiv::settings_window
