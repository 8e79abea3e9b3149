#include <algorithm>

#include "kiv-app/app_actions.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Color;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

void show_inbox(AppState& state, HandlerContext&, Point) {
  state.show_archive = false;
  list_change_reset(state);
}

void toggle_archive(AppState& state, HandlerContext&, Point) {
  state.show_archive = !state.show_archive;
  list_change_reset(state);
}

// The first conflicting application the user has not dismissed.
const ConflictApp* shown_conflict(const AppState& state) {
  if (!state.settings.fn_dictate) return nullptr;
  const auto& dismissed = state.settings.fn_conflict_dismissed;
  for (const ConflictApp& app : state.conflict_apps)
    if (std::ranges::find(dismissed, app.app_id) == dismissed.end()) return &app;
  return nullptr;
}

}  // namespace

Element segment_toggle(const ui::Palette& palette, std::string_view label, std::string_view key,
                       bool selected, float weight) {
  return Element()
      .key(key)
      .row()
      .padding_x(8)
      .padding_y(2)
      .radius(999)
      .background(selected ? palette.accent : palette.fill)
      .cursor(CursorKind::Pointer)
      .child(ui::text_line(label, 11, weight, 16.5f, selected ? palette.on_accent : palette.muted));
}

Element banner_row(const ui::Palette& palette, std::string_view message, std::string_view button,
                   std::string_view short_key, AppAction action, float weight) {
  const std::string key = "banner-" + std::string(short_key);
  Element text =
      ui::flex_fill(ui::text_line(message, 11, weight, 16.5f, palette.text).wrap()).min_width(0);
  Element action_button =
      on_press_action(Element()
                          .key(key + "-action")
                          .row()
                          .height(24)
                          .padding_x(8)
                          .radius(8)
                          .centred()
                          .background(palette.accent)
                          // The accent at 80 % over the banner: laid over
                          // the accent itself it would show no change.
                          .second_fill(ui::accent_hover(palette, palette.surface))
                          .cursor(CursorKind::Pointer)
                          .child(ui::text_line(button, 12, 500, 16, palette.on_accent)),
                      action);
  Element banner = Element()
                       .key(key)
                       .row()
                       .padding_x(10)
                       .padding_y(6)
                       .gap(8)
                       .radius(8)
                       .align_items(AlignKeyword::center)
                       .background(palette.surface)
                       .stroke(Color{0, 0, 0, 0.06f}, 1, 0)
                       .child(std::move(text))
                       .child(std::move(action_button));
  return ui::margins(std::move(banner), 10, 10, std::nullopt, 6);
}

Element square_icon_button(std::string_view key, std::string_view icon, const ui::Palette& palette,
                           float size, float icon_size) {
  return Element()
      .key(key)
      .row()
      .size(size, size)
      .radius(9.6f)
      .centred()
      .second_fill(palette.fill)
      .cursor(CursorKind::Pointer)
      .child(oskel::icon_element(icon, icon_size).color(palette.text));
}

Element main_header(const AppState& state, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const Color icon_edge = palette.dark ? Color{1, 1, 1, 0.1f} : Color{0, 0, 0, 0.1f};
  // Decoded by the image pool, never on this thread; the box stays empty
  // until then and without a pool.
  Element icon_box = Element().key("app-icon").size(16, 16).radius(4.5f).stroke(icon_edge, 1, 0);
  if (const std::optional<ImageRef> icon = dock_icon(state))
    icon_box = std::move(icon_box).image(oskel::pixels_content((*icon)->pixels()));
  Element title = ui::flex_fill(ui::height_fraction(Element().row(), 1))
                      .padding_left(12)
                      .gap(6)
                      .align_items(AlignKeyword::center)
                      .child(std::move(icon_box))
                      .child(ui::flex_fill(ui::text_line("Kiv", 13, 500, 19.5f, palette.text))
                                 .min_width(0)
                                 .single_line()
                                 .truncate());
  const i18n::UiLanguage language = state.language;
  Element inbox = segment_toggle(palette, i18n::i18n_translate(language, "common.inbox"), "inbox",
                                 !state.show_archive, weight)
                      .on_press<AppState>(show_inbox);
  Element archive = segment_toggle(palette, i18n::i18n_translate(language, "action.archive"),
                                   "archive", state.show_archive, weight)
                        .on_press<AppState>(toggle_archive);
  return Element()
      .key("header")
      .row()
      .height(38)
      .padding_right(10)
      .gap(8)
      .align_items(AlignKeyword::center)
      .child(std::move(title))
      .child(Element().key("switch").row().gap(4).child(std::move(inbox)).child(std::move(archive)))
      .child(Element());
}

std::vector<Element> main_banners(const AppState& state, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const i18n::UiLanguage language = state.language;
  auto text = [&](std::string_view key) { return i18n::i18n_translate(language, key); };
  std::vector<Element> banners;
  if (state.key_flag)
    banners.push_back(banner_row(palette, text("key.reenter"), text("common.enterKey"), "key",
                                 open_key_settings, weight));
  if (state.permission_banner)
    banners.push_back(banner_row(palette, *state.permission_banner, text("common.fix"), "grants",
                                 open_permissions_settings, weight));
  if (const ConflictApp* conflict = shown_conflict(state)) {
    Element banner = banner_row(
        palette,
        i18n::i18n_translate(language, "fnConflict.app", {{"name", conflict->display_name}}),
        text("status.openSettings"), "fn", open_dictate_settings, weight);
    Element dismiss =
        ui::margins(square_icon_button("banner-fn-dismiss", "lucide-x", palette, 24, 12),
                    std::nullopt, -4, std::nullopt, std::nullopt)
            .label(text("action.close"))
            .on_press<AppState>([id = conflict->app_id](AppState& s, HandlerContext&, Point) {
              auto& dismissed = s.settings.fn_conflict_dismissed;
              if (std::ranges::find(dismissed, id) != dismissed.end()) return;
              dismissed.push_back(id);
              // Written as every settings change is, keeping what the setup
              // windows keep in the file.
              persist_settings(s);
              publish_settings(s);
            });
    banner = std::move(banner).child(std::move(dismiss));
    banners.push_back(std::move(banner));
  }
  if (state.tray_state == KeySourceStatus::failed)
    banners.push_back(banner_row(palette, text("status.shortcutsFailed"),
                                 text("status.openSettings"), "capture", open_settings, weight));
  return banners;
}

}  // namespace kiv::app
