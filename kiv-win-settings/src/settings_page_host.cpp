/*
 * Lays out the main pane of the settings window: a header bar, a hairline and a scrolling area
 * that holds the page named by the state. settings_page_host builds the whole tree from the state
 * and view it is given and changes neither, so whatever shows here has to be in one of them
 * beforehand. The header stands outside the scrolling area and stays in place while the page
 * moves.
 */
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/surfaces.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel/constructors.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;

// A page whose builder is not there yet shows its title alone.
Element empty_page() {
  return Element().key("page-empty").column();
}

// The default covers each page without a case above. It also keeps compilers from warning about a
// missing enumerator, so a newly added page shows up empty until its case is written.
Element page_body(const SettingsWindowState& state, const SettingsView& view) {
  switch (state.page) {
    case SettingsPage::general:
      return general_page(state, view);
    case SettingsPage::menubar:
      return menu_bar_page(state, view);
    case SettingsPage::appearance:
      return appearance_page(state, view);
    case SettingsPage::vault:
      return vault_page(state, view);
    case SettingsPage::capture:
      return capture_page(state, view);
    case SettingsPage::voice:
      return voice_page(state, view);
    case SettingsPage::privacy:
      return privacy_page(state, view);
    default:
      return empty_page();
  }
}

Element header(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  // The page's enum value is the index into the table, so the table must keep the order of the
  // enum and have an entry for the page shown.
  const SettingsPageInfo& info = settings_page_table()[static_cast<std::size_t>(state.page)];
  Element title =
      ui::flex_fill(ui::text_line(i18n::i18n_translate(state.ui_language, info.title_key), 13, 600,
                                  19.5f, p.text))
          .min_width(0)
          .single_line()
          .truncate();
  // Always laid out, so the title never moves when the mark shows.
  Element saved =
      Element()
          .key("saved")
          .row()
          .gap(4)
          .align_items(AlignKeyword::center)
          .opacity(state.saved_until ? 1.0f : 0.0f)
          .child(oskel::icon_element("lucide-check-2.4", 14).color(p.accent))
          .child(ui::text_line(i18n::i18n_translate(state.ui_language, "settings.saved"), 11.5f,
                               view.weight, 17.25f, p.muted));
  // Both marks depend only on whether their value is set. No clock is read here, so a mark stays
  // until the state drops the value. When both are set, the failure wins.
  Element bar = Element()
                    .key("header")
                    .row()
                    .height(38)
                    .padding_x(28)
                    .gap(12)
                    .align_items(AlignKeyword::center)
                    .justify_content(AlignKeyword::space_between)
                    .child(std::move(title));
  // A save that failed says so where the saved mark would be, instead of
  // the change quietly disappearing.
  if (state.save_failed_until)
    return std::move(bar).child(
        ui::text_line(i18n::i18n_translate(state.ui_language, "editor.cantSave"), 11.5f, 500,
                      17.25f, ui::color_from_code(0xd1342f))
            .key("save-failed")
            .single_line());
  return std::move(bar).child(std::move(saved));
}

}  // namespace

Element settings_page_host(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  Element hairline = ui::width_fraction(Element(), 1)
                         .height(1)
                         .background(oskel::Color{0, 0, 0, p.dark ? 0.5f : 0.08f});
  Element page = ui::width_fraction(Element().key("page").column(), 1)
                     .max_width(640)
                     .padding_x(28)
                     .padding_top(16)
                     .padding_bottom(40)
                     .child(page_body(state, view));
  // The page is at most 640 wide and is centred once the window is wider. The minimum height of 0
  // lets this area be shorter than its page, which is what leaves something to scroll.
  Element content = ui::flex_fill(ui::width_fraction(Element().key("content").column(), 1))
                        .min_height(0)
                        .align_items(AlignKeyword::center)
                        .scroll()
                        .child(std::move(page));
  return ui::height_fraction(ui::flex_fill(ui::card_surface(p)), 1)
      .key("main")
      .column()
      .min_width(0)
      .child(header(state, view))
      .child(std::move(hairline))
      .child(std::move(content));
}

}  // namespace kiv::settings_window
