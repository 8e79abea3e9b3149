#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"

namespace kiv::settings_window {

namespace {

using oskel::Element;
using oskel::with_alpha;

std::string_view kind_name(core::PermissionKind kind) {
  switch (kind) {
    case core::PermissionKind::access:
      return "access";
    case core::PermissionKind::input:
      return "input";
    case core::PermissionKind::microphone:
      return "microphone";
    case core::PermissionKind::screen:
      return "screen";
  }
  return "access";
}

void toggle_analytics(SettingsWindowState& state, bool was_on) {
  core::Settings edited = state.settings;
  edited.analytics = !was_on;
  commit_settings(state, std::move(edited));
}

Element sent_box(const SettingsWindowState& state, const SettingsView& view) {
  const i18n::UiLanguage language = state.ui_language;
  const ui::Palette& p = view.palette;
  Element list = Element().column().margin_top(4);
  for (std::string_view key :
       {"settings.sent.launch", "settings.sent.setup", "settings.sent.capture", "settings.sent.id"})
    list = std::move(list).child(
        Element()
            .row()
            .child(
                ui::text_line("•", 11.5f, view.weight, 18.6875f, p.muted).width(16).padding_left(2))
            .child(ui::text_line(i18n::i18n_translate(language, key), 11.5f, view.weight, 18.6875f,
                                 p.muted)
                       .wrap()
                       .shrink(1)
                       .min_width(0)));
  return Element()
      .column()
      .margin_top(10)
      .padding_x(12)
      .padding_y(10)
      .radius(8)
      .background(with_alpha(p.fill, 0.6f))
      .child(ui::text_line(
          i18n::i18n_translate(language, state.settings.analytics ? "settings.sentWhenOnNow"
                                                                  : "settings.sentWhenOn"),
          11.5f, 500, 18.6875f, with_alpha(p.text, 0.85f)))
      .child(std::move(list))
      .child(ui::text_line(i18n::i18n_translate(language, "settings.sentNever"), 11.5f, view.weight,
                           18.6875f, p.muted)
                 .wrap()
                 .margin_top(6));
}

Element permission_control(const SettingsWindowState& state, const SettingsView& view,
                           const core::PermissionRow& row) {
  const ui::Palette& p = view.palette;
  if (row.granted)
    return ui::text_line(i18n::i18n_translate(state.ui_language, "common.allowed"), 11, view.weight,
                         16.5f, p.muted);
  return Element()
      .key("allow-" + std::string(kind_name(row.kind)))
      .kind_name("button")
      .row()
      .height(24)
      .padding_x(8)
      .gap(4)
      .centred()
      .radius(9.6f)
      .background(p.accent)
      .press_scale(0.96f)
      .focusable()
      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
      .cursor(oskel::CursorKind::Pointer)
      .child(ui::text_line(i18n::i18n_translate(state.ui_language, "common.allow"), 12, 500, 16,
                           p.on_accent)
                 .single_line()
                 .truncate())
      .on_press<SettingsWindowState>(
          [kind = row.kind](SettingsWindowState& s, oskel::HandlerContext&, oskel::Point) {
            permission_allow_press(s, kind);
          });
}

}  // namespace

Element privacy_page(const SettingsWindowState& state, const SettingsView& view) {
  const i18n::UiLanguage language = state.ui_language;
  const ui::Palette& p = view.palette;

  SettingRow analytics = setting_row_place(
      setting_row("analytics", i18n::i18n_translate(language, "settings.analytics"), view), view,
      i18n::i18n_translate(language, "settings.analyticsDetail"), false);
  analytics.controls.push_back(
      setting_switch(view, "analytics-switch", state.settings.analytics, false, &toggle_analytics)
          .label(i18n::i18n_translate(language, "settings.analytics")));
  analytics.below = sent_box(state, view);
  std::vector<Element> analytics_rows;
  analytics_rows.push_back(setting_row_finish(std::move(analytics), state, view));

  Element group = Element().key("row-permissions").column();
  if (state.highlight && *state.highlight == "permissions")
    group = std::move(group).background(with_alpha(p.accent, 0.1f));
  bool first = true;
  for (const core::PermissionRow& row : state.permission_rows) {
    if (!first) group = std::move(group).child(setting_separator(view));
    first = false;
    SettingRow built =
        setting_row_place(setting_row("grant-" + std::string(kind_name(row.kind)), row.title, view),
                          view, row.detail, false);
    built.controls.push_back(permission_control(state, view, row));
    group = std::move(group).child(setting_row_finish(std::move(built), state, view));
  }
  std::vector<Element> permission_rows;
  permission_rows.push_back(std::move(group));

  return Element()
      .column()
      .child(ui::text_line(i18n::i18n_translate(language, "settings.lede.privacy"), 12.5f,
                           view.weight, 20, p.muted)
                 .wrap()
                 .max_width(403)
                 .margin_top(-4)
                 .padding_bottom(20))
      .child(setting_row_wide(view, i18n::i18n_translate(language, "settings.analyticsTitle"),
                              std::nullopt, false, std::move(analytics_rows)))
      .child(setting_row_wide(view, i18n::i18n_translate(language, "settings.permissions"),
                              std::nullopt, false, std::move(permission_rows)));
}

}  // namespace kiv::settings_window
