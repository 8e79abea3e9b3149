#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/content_zoom.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "kiv-ui/surfaces.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

std::optional<std::pair<float, float>>& window_size_slot() {
  thread_local std::optional<std::pair<float, float>> slot;
  return slot;
}

constexpr oskel::Color kBlack{0, 0, 0, 1};

Element page_tile(const SettingsPageInfo& info) {
  return Element()
      .size(20, 20)
      .radius(5)
      .background(ui::color_from_code(info.tile))
      .shadow({.spread = 0.5f, .color = with_alpha(kBlack, 0.12f), .inset = true})
      .centred()
      .child(oskel::icon_element(info.icon, 12).color(oskel::kWhite));
}

Element page_row(const SettingsWindowState& state, const SettingsView& view,
                 const SettingsPageInfo& info) {
  const bool current = state.page == info.page;
  const std::string title = i18n::i18n_translate(state.ui_language, info.title_key);
  const oskel::Color text = current ? view.palette.text : with_alpha(view.palette.text, 0.9f);
  Element row = Element()
                    .key("nav-" + std::string(info.id))
                    .kind_name("button")
                    .row()
                    .height(28)
                    .padding_x(6)
                    .gap(8)
                    .align_items(AlignKeyword::center)
                    .radius(9.6f)
                    .label(title)
                    .focusable()
                    .focus_option(current)
                    .follow_focus()
                    .focus_ring(with_alpha(view.palette.accent, 0.6f), 2, 0)
                    .cursor(oskel::CursorKind::Pointer)
                    .child(page_tile(info))
                    .child(ui::text_line(title, 13, current ? 500 : view.weight, 19.5f, text)
                               .single_line()
                               .truncate())
                    .on_press<SettingsWindowState>(
                        [page = info.page](SettingsWindowState& s, HandlerContext& cx, Point) {
                          if (cx.requests) select_settings_page(s, page, *cx.requests);
                        });
  if (current) return ui::fade_gradient(std::move(row), view.palette);
  return std::move(row).second_fill(with_alpha(view.palette.text, 0.06f));
}

Element search_box(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  oskel::TextStyle style;
  style.font_size = 12.5f;
  style.weight = view.weight;
  style.line_height = 18.75f;
  const std::string placeholder = i18n::i18n_translate(state.ui_language, "settings.search");
  Element field = ui::flex_fill(oskel::text_box_element(state.search, style))
                      .key("search")
                      .single_line()
                      .color(p.text)
                      .selection_color(ui::selection_wash(p))
                      .label(placeholder)
                      .hint(placeholder)
                      .edits<SettingsWindowState>(
                          [](SettingsWindowState& s) -> oskel::EditModel& { return s.search; })
                      .on_field_key(oskel::KeyHandler([](const oskel::StateAccess& access,
                                                         const oskel::KeyInput& key) {
                        oskel::WindowRequests scratch;
                        oskel::WindowRequests& requests = access.context && access.context->requests
                                                              ? *access.context->requests
                                                              : scratch;
                        return search_field_keys(oskel::resolve_state<SettingsWindowState>(access),
                                                 key, requests);
                      }));
  if (field.edit_binding) field.edit_binding->hint_color = p.muted;
  Element box = ui::margins(Element().key("search-box").row(), 12, 12, std::nullopt, 12)
                    .height(28)
                    .padding_left(28)
                    .padding_right(32)
                    .align_items(AlignKeyword::center)
                    .radius(7)
                    .background(with_alpha(p.background, 0.8f))
                    .border(state.search.focused ? p.accent : with_alpha(p.border, 0.8f), 1)
                    .child(oskel::icon_element("lucide-search", 14)
                               .color(p.muted)
                               .absolute(8.0f, std::nullopt, std::nullopt, std::nullopt))
                    .child(std::move(field));
  // The box itself never takes focus: its ring follows the field inside.
  if (state.search.focused) box = std::move(box).outline(with_alpha(p.accent, 0.5f), 3, 0);
  if (!state.search.text.empty())
    box = std::move(box).child(
        Element()
            .key("search-clear")
            .kind_name("button")
            .size(20, 20)
            .radius(5)
            .centred()
            .label(i18n::i18n_translate(state.ui_language, "action.clear"))
            .cursor(oskel::CursorKind::Pointer)
            .absolute(std::nullopt, std::nullopt, 4.0f, std::nullopt)
            .child(oskel::icon_element("lucide-x-2.2", 12).color(p.muted))
            .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&, Point) {
              oskel::edit_model_clear(s.search);
              s.search.focused = true;
            }));
  else
    box = std::move(box).child(ui::keycap_hint(keys::chord_display_label("Mod+F"), p, p.muted, 16)
                                   .absolute(std::nullopt, std::nullopt, 6.0f, std::nullopt));
  return box;
}

Element menu_layer(const SettingsMenu& menu, const SettingsView& view, oskel::Cx& cx) {
  const oskel::LayoutAnswer anchor = oskel::read_layout(cx, menu.anchor_key);
  if (!anchor.known) return Element();
  const ui::Palette& p = view.palette;
  Element panel = Element()
                      .key("menu")
                      .column()
                      .padding(4)
                      .radius(8)
                      .background(p.surface)
                      .shadow({.spread = 1, .color = p.border})
                      .shadow({.y = 8, .blur = 24, .color = with_alpha(kBlack, 0.18f)})
                      .min_width(anchor.rect[2])
                      .absolute(anchor.rect[0], anchor.rect[1] + anchor.rect[3] + 2, std::nullopt,
                                std::nullopt);
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const SettingsMenuItem& item = menu.items[i];
    if (item.heading) {
      panel = std::move(panel).child(
          ui::text_line(item.label, 11, 600, 16.5f, p.muted).padding_x(8).padding_top(4));
      continue;
    }
    const bool lit = i == menu.highlighted;
    const bool chosen = !item.heading && item.value == menu.current;
    const oskel::Color ink = lit ? p.on_accent : p.text;
    Element row =
        Element()
            .key("menu-" + std::to_string(i))
            .row()
            .height(24)
            .padding_x(8)
            .gap(8)
            .align_items(AlignKeyword::center)
            .radius(5)
            .child(ui::text_line(item.label, 12.5f, chosen ? 500 : view.weight, 18.75f, ink)
                       .single_line()
                       .truncate());
    if (chosen)
      row = std::move(row)
                .child(ui::flex_fill(Element()))
                .child(oskel::icon_element("lucide-check", 14).color(ink));
    if (lit) row = std::move(row).background(p.accent);
    if (!item.enabled) {
      row = std::move(row).opacity(0.5f);
    } else {
      row = std::move(row)
                .cursor(oskel::CursorKind::Pointer)
                .on_press<SettingsWindowState>(
                    [value = item.value](SettingsWindowState& s, HandlerContext& cx, Point) {
                      std::optional<SettingsMenu> open = std::move(s.settings_menu);
                      s.settings_menu.reset();
                      if (open && open->on_select && *open->on_select && cx.requests)
                        (*open->on_select)(s, value, *cx.requests);
                    });
    }
    panel = std::move(panel).child(std::move(row));
  }
  return Element()
      .key("menu-layer")
      .absolute(0.0f, 0.0f, 0.0f, 0.0f)
      .on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { s.settings_menu.reset(); })
      .child(std::move(panel));
}

Element search_results(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  const std::vector<core::SettingsSearchEntry> results = current_search_results(state);
  Element list =
      Element().key("results").kind_name("list").column().padding_x(8).padding_bottom(12).gap(1);
  if (results.empty())
    return std::move(list).child(
        ui::text_line(i18n::i18n_translate(state.ui_language, "settings.noMatches"), 12,
                      view.weight, 18, p.muted)
            .padding_x(8)
            .padding_y(4)
            .wrap());
  const std::size_t lit_row = search_highlighted_row(state, results.size());
  const auto& table = settings_page_table();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const core::SettingsSearchEntry& hit = results[i];
    const std::size_t page = std::min<std::size_t>(static_cast<std::size_t>(hit.page), 6);
    const SettingsPageInfo& info = table[page];
    const bool lit = i == lit_row;
    Element texts =
        Element()
            .column()
            .min_width(0)
            .shrink(1)
            .child(ui::text_line(core::search_entry_label(hit, state.ui_language), 12.5f,
                                 view.weight, 15.625f, lit ? p.on_accent : p.text)
                       .single_line()
                       .truncate())
            .child(ui::text_line(i18n::i18n_translate(state.ui_language, info.title_key), 11,
                                 view.weight, 13.75f,
                                 lit ? with_alpha(p.on_accent, 0.75f) : p.muted)
                       .single_line()
                       .truncate());
    Element row =
        Element()
            .key("hit-" + std::string(info.id) + "-" + hit.id)
            .kind_name("button")
            .row()
            .padding_x(8)
            .padding_y(6)
            .gap(8)
            .align_items(AlignKeyword::center)
            .radius(6)
            .cursor(oskel::CursorKind::Pointer)
            .child(page_tile(info))
            .child(std::move(texts))
            .on_hover_change<SettingsWindowState>(
                [i](SettingsWindowState& s, HandlerContext&, Point hovered) {
                  if (hovered.x < 0.5f) return;  // leaving keeps the highlight
                  s.search_highlight = i;
                  s.search_query = s.search.text;
                })
            .on_press<SettingsWindowState>(
                [page = info.page, id = hit.id](SettingsWindowState& s, HandlerContext& cx, Point) {
                  if (cx.requests) jump_to_search_hit(s, page, id, *cx.requests, Clock::now());
                });
    row = lit ? std::move(row).background(p.accent)
              : std::move(row).second_fill(with_alpha(p.text, 0.06f));
    list = std::move(list).child(std::move(row));
  }
  return list;
}

}  // namespace

std::optional<std::pair<float, float>> last_settings_window_size() {
  return window_size_slot();
}

Element settings_sidebar_view(const SettingsWindowState& state, const SettingsView& view) {
  Element nav = Element()
                    .kind_name("navigation")
                    .column()
                    .label(i18n::i18n_translate(state.ui_language, "settings.sections"))
                    .padding_x(8)
                    .padding_bottom(12);
  const auto& table = settings_page_table();
  for (std::size_t i = 0; i < table.size();) {
    const std::string_view group = table[i].group_key;
    Element list = Element().kind_name("list").column().gap(1).focus_group();
    std::size_t j = i;
    for (; j < table.size() && table[j].group_key == group; ++j)
      list = std::move(list).child(page_row(state, view, table[j]));
    Element column = Element()
                         .column()
                         .child(ui::text_line(i18n::i18n_translate(state.ui_language, group), 11,
                                              500, 16.5f, view.palette.muted)
                                    .padding_x(8)
                                    .padding_bottom(4))
                         .child(std::move(list));
    if (j < table.size())
      column = ui::margins(std::move(column), std::nullopt, std::nullopt, std::nullopt, 12);
    nav = std::move(nav).child(std::move(column));
    i = j;
  }
  Element area =
      ui::flex_fill(Element().column())
          .min_height(0)
          .scroll()
          .child(search_query_present(state) ? search_results(state, view) : std::move(nav));
  return ui::height_fraction(ui::card_surface(view.palette), 1)
      .key("sidebar")
      .width(212)
      .column()
      .child(ui::width_fraction(Element(), 1).height(38))
      .child(search_box(state, view))
      .child(std::move(area));
}

Element settings_frame_view(oskel::Cx& cx, const SettingsWindowState& state,
                            oskel::WindowAppearance appearance) {
  const core::Settings& settings = state.settings;
  SettingsView view;
  view.palette = ui::settings_palette(settings, appearance == oskel::WindowAppearance::dark);
  view.zoom = static_cast<float>(settings.zoom);
  view.weight = settings.weight == "medium" ? 500.0f : 400.0f;
  if (const oskel::LayoutSize preview = oskel::read_layout_size(cx, "scheme-system-preview");
      preview.known)
    view.system_preview_size = std::pair{preview.width, preview.height};
  cx.reduce_motion = settings.reduce_motion ? 1 : cx.reduce_motion_default;

  Element body = ui::flex_fill(ui::width_fraction(Element().row(), 1))
                     .min_height(0)
                     .gap(7)
                     .child(settings_sidebar_view(state, view))
                     .child(settings_page_host(state, view));
  Element frame =
      ui::backdrop_gradient(view.palette).key("frame").column().fill().child(std::move(body));

  Element window =
      Element().key("window").fill().background(view.palette.background).child(std::move(frame));
  // The last size in window points: the content size times the zoom it was
  // laid out at; the whole content then follows the zoom setting.
  const oskel::LayoutSize size = oskel::read_layout_size(cx, "window");
  if (size.known)
    window_size_slot() = std::pair{size.width * cx.content_zoom, size.height * cx.content_zoom};
  cx.content_zoom = ui::window_content_zoom(settings.zoom);
  if (state.settings_menu)
    window = std::move(window).child(menu_layer(*state.settings_menu, view, cx));
  // The dialog asks before a large download starts: nothing may cover it.
  if (state.pending_large_download)
    window = std::move(window).child(large_download_dialog(state, view));
  else if (state.language_menu)
    window = std::move(window).child(language_menu_layer(state, view, cx));
  return window;
}

}  // namespace kiv::settings_window
