// The voice page's on-device models: the languages spoken, the suggested and
// downloaded models (or the whole catalogue with its filters), each row with
// its facts and download state; the large-download dialog and the language
// menu drawn over the window.

#include "kiv-i18n/names.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/language_menu.h"
#include "kiv-win-settings/local_model_actions.h"
#include "kiv-win-settings/local_model_list.h"
#include "kiv-win-settings/settings_view.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "voice_views.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

// Base colour of the language menu's two drop shadows, which thin it to a tenth through
// with_alpha.
constexpr oskel::Color kBlack{0, 0, 0, 1};

// The language is read from the state on each call, so a rebuilt page follows a change of
// ui_language. The args fill named places in the text, such as {"percent", percent}.
std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

// Words a bare byte count by putting it in an otherwise default ModelOption, so sizes read the
// same as in the model facts. The count need not belong to one model: the downloaded section
// passes a sum.
std::string size_text(const SettingsWindowState& state, std::uint64_t bytes) {
  speech::ModelOption option;
  option.size_bytes = bytes;
  // ui_language indexes the code table, so it is checked against the count first. A value outside
  // the table gives "en" instead of reading past the end.
  const std::string_view code =
      state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language] : "en";
  return speech::model_meta_text(option, code, i18n::translator(state.ui_language));
}

// Fill of the background colour (light) or a faint border colour (dark),
// edged in the border colour.
Element neutral(Element element, const ui::Palette& p) {
  return std::move(element)
      .background(p.dark ? with_alpha(p.border, 0.3f) : p.background)
      .border(p.border, 1);
}

// A row's small buttons and the chooser's larger primary one share one
// builder; only their measures differ.
struct TextButtonSize {
  // The height is fixed, so the line height has to stay below it: 16 in 24 for the row button,
  // 19.2 in 28 for the prominent one.
  float height;
  float padding_x;
  float gap;
  float icon;
  float text;
  float line;
};
// The values follow the order of the fields: 24 high, 8 at the sides, gap 4, icon 12, text 12 on a
// line of 16. Reordering the struct would silently change both constants.
constexpr TextButtonSize kRowButton{24, 8, 4, 12, 12, 16};
constexpr TextButtonSize kProminentButton{28, 10, 10, 14, 12.8f, 19.2f};

// Builds the look only. The result takes no focus and has no press handler until the caller wraps
// it in active() and adds on_press, which is how a dimmed button can stay inert.
Element text_button(const SettingsView& view, const TextButtonSize& size, std::string key,
                    std::string_view label, std::string_view icon, bool primary) {
  const ui::Palette& p = view.palette;
  const oskel::Color ink = primary ? p.on_accent : p.text;
  Element button = Element()
                       .key(std::move(key))
                       .kind_name("button")
                       .row()
                       .height(size.height)
                       .padding_x(size.padding_x)
                       .gap(size.gap)
                       .radius(9.6f)
                       .align_items(AlignKeyword::center)
                       .label(label);
  // Added before the text so that the icon leads it. The use buttons pass an empty name and get
  // the label alone.
  if (!icon.empty())
    button = std::move(button).child(oskel::icon_element(icon, size.icon).color(ink));
  // One truncated line, because the button's height is fixed and a wrapped label would not fit.
  button = std::move(button).child(
      ui::text_line(label, size.text, 500, size.line, ink).single_line().truncate());
  // A primary button is filled with the accent and has no border; the others get the neutral fill
  // and edge. The ink chosen above has to match this choice.
  return primary ? std::move(button).background(p.accent) : neutral(std::move(button), p);
}

// Buttons that act take focus, shrink while pressed and show the hand.
Element active(Element button, const ui::Palette& p) {
  // The handler is not part of this: callers chain on_press onto the result. Wrapping a button
  // here without doing so would make it look pressable while it does nothing.
  return std::move(button)
      .press_scale(0.96f)
      .focusable()
      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
      .cursor(oskel::CursorKind::Pointer);
}

// A track of full width holds a bar whose width is a fraction of it: 40 percent gives 0.4. The
// percent is used as it comes, so callers take it from model_download_percent.
Element progress_bar(const ui::Palette& p, int percent) {
  return ui::width_fraction(Element(), 1)
      .height(4)
      .radius(2)
      .background(p.fill)
      .child(ui::width_fraction(Element(), static_cast<float>(percent) / 100.0f)
                 .height(4)
                 .radius(2)
                 .background(p.accent));
}

// Shared by the catalogue rows and the chooser, both of which call it for a model that is
// downloading or being verified. The same model can be on the page several times, so the prefix
// ("pick", "active" or "suggest") keeps the cancel buttons' keys apart.
Element download_status_block(const SettingsWindowState& state, const SettingsView& view,
                              const speech::LocalModel& model, const LocalDownload& download,
                              std::string_view prefix) {
  const ui::Palette& p = view.palette;
  // Verifying returns early with a plain line: no percent and no cancel button. Whatever passes
  // this test is drawn as a running download.
  if (download.state == speech::ModelFileState::verifying)
    return ui::text_line(t(state, "localModels.verifying"), 11.5f, view.weight, 15.8125f, p.muted);
  // An own copy for the cancel handler, which runs after this function has returned and so must
  // not hold on to the model reference.
  const std::string id = model.id;
  // The progress bars use the same function with the same two values, so the text and the bar
  // agree.
  const int percent = model_download_percent(download.received, model.size);
  return Element()
      .row()
      .gap(4)
      .align_items(AlignKeyword::center)
      .child(ui::text_line(t(state, "localModels.downloading", {{"percent", percent}}), 11.5f,
                           view.weight, 17.25f, p.muted))
      .child(active(Element()
                        .key(std::string(prefix) + "-cancel-" + id)
                        .kind_name("button")
                        .size(24, 24)
                        .radius(9.6f)
                        .centred()
                        .label(t(state, "localModels.cancel") + ": " + model.name)
                        .child(oskel::icon_element("lucide-x", 12).color(p.text)),
                    p)
                 .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                     Point) { cancel_local_download(s, id); }));
}

// The catalogue's mark for the model in use; the chooser above it draws in_use_mark instead.
Element in_use_pill(const SettingsWindowState& state, const SettingsView& view) {
  // Two greens are needed: this one colours the check and the text, while the base one is thinned
  // to 0.1 for the fill and 0.4 for the border.
  const oskel::Color ink = status_inks(view.palette).green;
  const oskel::Color base = status_inks(view.palette).green_base;
  return Element()
      .row()
      .padding_x(8)
      .padding_y(2)
      .gap(4)
      .radius(999)
      .align_items(AlignKeyword::center)
      .background(with_alpha(base, 0.1f))
      .border(with_alpha(base, 0.4f), 1)
      .child(oskel::icon_element("lucide-check", 12).color(ink))
      .child(ui::text_line(t(state, "localModels.inUse"), 10.5f, view.weight, 15.75f, ink));
}

// The right-hand side of a catalogue row. Absent and present models return from inside the switch;
// downloading and verifying ones leave it and share the status block at the end.
Element row_actions(const SettingsWindowState& state, const SettingsView& view,
                    const speech::LocalModel& model, const LocalDownload& download) {
  const ui::Palette& p = view.palette;
  const std::string id = model.id;
  // Copies the saved choices into the type that selected_local_model takes.
  const speech::SpeechModelChoices choices(state.settings.speech_models.begin(),
                                           state.settings.speech_models.end());
  const speech::LocalModel* current = speech::selected_local_model(choices);
  // No local model may be chosen, hence the null test. Ids are compared, not addresses, so it does
  // not matter which list each pointer comes from.
  const bool in_use = current && current->id == model.id;
  Element actions = Element().row().gap(6).align_items(AlignKeyword::center);
  switch (download.state) {
    case speech::ModelFileState::absent: {
      // A failed download is an absent model with the failed flag set. The error text stands
      // beside the download button, so the user can try again from the same row.
      if (download.failed)
        actions = std::move(actions).child(ui::text_line(t(state, "voiceAi.status.error"), 11.5f,
                                                         500, 17.25f, status_inks(p).red));
      // Made without a handler first; the branch below either dims it or brings it to life.
      Element button = text_button(view, kRowButton, "pick-download-" + id,
                                   t(state, "localModels.download"), "lucide-download", false);
      // Until the first states arrive nothing is known to be missing.
      if (state.downloads.empty())
        button = std::move(button).opacity(0.5f);
      else
        button = active(std::move(button), p)
                     .on_press<SettingsWindowState>(
                         [id](SettingsWindowState& s, HandlerContext&, Point) {
                           // The last argument is the "use after download" choice. It is false
                           // here, so a download started from the catalogue does not ask for a
                           // switch to the model.
                           request_model_download(s, id, false);
                         });
      return std::move(actions).child(std::move(button));
    }
    case speech::ModelFileState::present:
      // Being chosen is not enough: the pill also needs "local" as the transcription provider. A
      // chosen model behind another provider goes on to the use button, which is how the user gets
      // back to it.
      if (in_use && state.settings.transcribe_provider == "local")
        return std::move(actions).child(in_use_pill(state, view));
      // The chosen model has no delete button, even while another provider does the transcribing.
      // The icon button shows no text, so its label names the model as well as the action.
      if (!in_use)
        actions = std::move(actions).child(
            active(setting_icon_button(view, "pick-delete-" + id, "lucide-trash-2",
                                       t(state, "localModels.delete") + " " + model.name),
                   p)
                .tooltip(t(state, "localModels.delete"))
                .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                    Point) { delete_local_model(s, id); }));
      // Reached by models that are not chosen, after their delete button, and by the chosen one
      // when the provider is not "local".
      return std::move(actions).child(
          active(text_button(view, kRowButton, "pick-use-" + id, t(state, "localModels.use"), {},
                             true),
                 p)
              .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&, Point) {
                use_local_model(s, id);
              }));
    // Neither state returns here, because both need the switch note and the status block below.
    case speech::ModelFileState::downloading:
    case speech::ModelFileState::verifying:
      break;
  }
  // Shown on the one row whose id is waiting to be used, so the user knows that this download will
  // also change the model.
  if (state.use_when_ready == id)
    actions = std::move(actions).child(ui::text_line(t(state, "localModels.switchesWhenReady"),
                                                     11.5f, view.weight, 17.25f, p.muted));
  return std::move(actions).child(download_status_block(state, view, model, download, "pick"));
}

Element local_model_row(const SettingsWindowState& state, const SettingsView& view,
                        const speech::LocalModel& model) {
  const ui::Palette& p = view.palette;
  // A model without a record is drawn from a default LocalDownload, so the rest of the row needs
  // no separate case for a missing one.
  const auto record = state.downloads.find(model.id);
  const LocalDownload download = record == state.downloads.end() ? LocalDownload{} : record->second;
  Element title = Element()
                      .row()
                      .gap(6)
                      .align_items(AlignKeyword::center)
                      .child(ui::text_line(model.name, 13, 500, 16.25f, p.text));
  if (model.recommended)
    title = std::move(title).child(
        setting_pill(view, t(state, "localModels.recommended"), p.muted, p.fill, p.border)
            .tooltip(t(state, "localModels.recommendedTip")));
  // The text column takes the free width and, with a minimum of 0, may become narrower than its
  // text. The description then wraps instead of pushing the actions out of the row.
  Element texts =
      ui::flex_fill(Element().column())
          .min_width(0)
          .gap(2)
          .child(std::move(title))
          .child(ui::text_line(model.description, 11.5f, view.weight, 15.8125f, p.muted).wrap())
          .child(ui::text_line(local_model_facts(state, model), 11, view.weight, 16.5f, p.muted)
                     .wrap()
                     .margin_top(2));
  // Drawn while bytes arrive but not while verifying. It sits inside the text column, so it ends
  // where the actions begin.
  if (download.state == speech::ModelFileState::downloading)
    texts = std::move(texts).child(
        progress_bar(p, model_download_percent(download.received, model.size)).margin_top(6));
  // The key comes from the model id, not the position, so a row stays the same element when the
  // order or the filters change.
  return Element()
      .key("pick-" + model.id)
      .row()
      .padding_x(12)
      .padding_y(10)
      .gap(12)
      .align_items(AlignKeyword::center)
      .child(std::move(texts))
      .child(row_actions(state, view, model, download));
}

std::vector<SettingsMenuItem> local_sort_items(const SettingsWindowState& state) {
  // The accuracy order is worded for one language: the first in the filter, or English when the
  // filter is empty. With "de" and "fr" chosen, the label names German.
  const std::string language = i18n::language_display_name(
      state.list_languages.empty() ? std::string("en") : state.list_languages.front(),
      state.ui_language);
  std::vector<SettingsMenuItem> items;
  // The menu follows the order of kLocalSortValues. A value that matches none of the three tests
  // gets the accuracy label, so a new order needs its own branch here.
  for (const std::string_view value : kLocalSortValues) {
    const std::string label = value == "recommended" ? t(state, "localModels.recommended")
                              : value == "size"      ? t(state, "localModels.sortSize")
                              : value == "speed"
                                  ? t(state, "localModels.sortSpeed")
                                  : t(state, "localModels.sortAccuracy", {{"language", language}});
    // The value is the fixed name that local_sort_from_value reads back; the label changes with
    // the window's language and is for display only.
    items.push_back({std::string(value), label, true, false});
  }
  return items;
}

// Shows the current filter as its own label and opens the menu that changes it.
Element language_button(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  std::string text;
  for (const std::string& code : state.list_languages) {
    // Put before each name except the first: "de" and "fr" read "German, French" in an English
    // window.
    if (!text.empty()) text += ", ";
    text += i18n::language_display_name(code, state.ui_language);
  }
  // An empty list means no language filter, not that nothing is chosen.
  if (text.empty()) text = t(state, "localModels.allLanguages");
  // language_menu_layer finds this button by the key "pick-languages" to place its menu, so the
  // two must be renamed together. The width is capped at 192 and the text may shrink, so a long
  // list of languages is cut short before the arrow.
  return active(neutral(Element()
                            .key("pick-languages")
                            .kind_name("button")
                            .row()
                            .height(28)
                            .max_width(192)
                            .padding_x(10)
                            .gap(4)
                            .radius(9.6f)
                            .align_items(AlignKeyword::center)
                            .label(text)
                            .child(ui::text_line(text, 12.8f, 500, 19.2f, p.text)
                                       .single_line()
                                       .truncate()
                                       .shrink(1)
                                       .min_width(0))
                            .child(oskel::icon_element("lucide-chevron-down", 14)
                                       .color(with_alpha(p.text, 0.6f))),
                        p),
                p)
      .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&, Point) {
        toggle_language_menu(s, kFilterLanguageMenu);
      });
}

// The whole catalogue's filters: languages, search, order, on disk only.
Element local_list_toolbar(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  // Built here for the labels only; the press handler builds its own list when the menu opens.
  const std::vector<SettingsMenuItem> items = local_sort_items(state);
  std::vector<std::string> labels;
  // Starts as the raw value and is replaced by the matching item's label, so there is something to
  // show even if no item matches.
  std::string shown(local_sort_value(state.local_sort));
  for (const SettingsMenuItem& item : items) {
    labels.push_back(item.label);
    if (item.value == local_sort_value(state.local_sort)) shown = item.label;
  }
  // The combobox draws only the closed control. Its menu opens from the press handler under the
  // same key, "pick-sort".
  Element sort =
      setting_combobox(view, "pick-sort", shown, labels)
          .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&, Point) {
            // Items and current value are read from the state at the moment of the press, so the
            // handler captures nothing that could go stale.
            open_settings_menu(
                s, "pick-sort", local_sort_items(s), local_sort_value(s.local_sort),
                [](SettingsWindowState& st, const std::string& value, oskel::WindowRequests&) {
                  // The menu hands back the item's value, such as "size", and this turns it into
                  // the order kept in the state.
                  st.local_sort = local_sort_from_value(value);
                });
          });
  // The field takes the width left beside the language button, but no less than 112.
  Element search =
      ui::flex_fill(setting_text_field(
                        state, view,
                        TextFieldSpec{.key = std::string(kLocalSearchKey),
                                      .placeholder = t(state, "localModels.searchModels"),
                                      .accessor = oskel::edit_accessor<SettingsWindowState>(
                                          [](SettingsWindowState& s) -> oskel::EditModel& {
                                            // The edit model is looked up by key on each call, so
                                            // the accessor needs no reference into the state.
                                            return s.field_models[std::string(kLocalSearchKey)];
                                          })}))
          .min_width(112);
  Element first = Element()
                      .row()
                      .gap(6)
                      .align_items(AlignKeyword::center)
                      .child(language_button(state, view))
                      .child(std::move(search));
  // The switch and its caption are separate elements, so the switch repeats the caption as its own
  // label.
  Element order =
      Element()
          .row()
          .gap(10)
          .align_items(AlignKeyword::center)
          .child(ui::text_line(t(state, "localModels.sortBy"), 11.5f, view.weight, 17.25f, p.text))
          .child(std::move(sort))
          .child(
              Element()
                  .row()
                  .gap(6)
                  .align_items(AlignKeyword::center)
                  .child(setting_switch(view, "pick-downloaded", state.local_downloaded_only, false,
                                        [](SettingsWindowState& s, bool was_on) {
                                          // Sets the opposite of what the switch showed when it
                                          // was pressed, instead of flipping whatever the state
                                          // holds by then.
                                          s.local_downloaded_only = !was_on;
                                        })
                             .label(t(state, "localModels.downloadedOnly")))
                  .child(ui::text_line(t(state, "localModels.downloadedOnly"), 11.5f, view.weight,
                                       17.25f, p.text)));
  return Element()
      .key("local-toolbar")
      .column()
      .gap(6)
      .padding(10)
      .child(std::move(first))
      .child(std::move(order));
}

Element browse_row(const SettingsWindowState& state, const SettingsView& view) {
  // The count is the size of the whole page catalogue, so it does not change with the filters. It
  // is worked out only when the list is hidden.
  const std::string label = state.show_all_models ? t(state, "localModels.hideAll")
                                                  : t(state, "localModels.browseAll",
                                                      {{"count", page_catalogue(state).size()}});
  // The padding suits a row that stands alone; the chooser's footer sets it back to 0.
  return Element().row().padding(10).child(
      setting_button(view, "local-browse", label, ButtonLook::secondary)
          .on_press<SettingsWindowState>(
              [](SettingsWindowState& s, HandlerContext&, Point) { browse_all_press(s); }));
}

Element no_models(const SettingsWindowState& state, const SettingsView& view) {
  return ui::text_line(t(state, "localModels.noModels"), 11.5f, view.weight, 15.8125f,
                       view.palette.muted)
      .wrap()
      .padding_x(12)
      .padding_y(8);
}

// The whole catalogue: its filters above a scrolling column of rows.
Element local_model_list(const SettingsWindowState& state, const SettingsView& view) {
  // The height is 320 however many rows there are, and only the rows scroll. The filters stay in
  // place above them, and the card does not jump as a search narrows the list.
  Element rows = ui::width_fraction(Element(), 1)
                     .key("local-rows")
                     .column()
                     .height(320)
                     .scroll()
                     .label(t(state, "provider.local.name"));
  // Does two jobs: it keeps a separator from being drawn above the first row, and if it is still
  // true after the loop, the list was empty.
  bool first = true;
  for (const speech::LocalModel* model : listed_local_models(state)) {
    if (!first) rows = std::move(rows).child(setting_separator(view));
    first = false;
    rows = std::move(rows).child(local_model_row(state, view, *model));
  }
  // Filters that match nothing leave a line of text in the scrolling area; the toolbar is still
  // there to loosen them.
  if (first) rows = std::move(rows).child(no_models(state, view));
  // Pushed one at a time so that the elements can be moved; those in a braced list are const and
  // would have to be copied.
  std::vector<Element> parts;
  parts.push_back(local_list_toolbar(state, view));
  parts.push_back(std::move(rows));
  return setting_card(view, std::move(parts)).key("local-picker");
}

}  // namespace

namespace {

// The green of "in use" and the amber of the recommended badge, as the
// chooser draws them on a dark or a light palette.
oskel::Color in_use_green(const ui::Palette& p) {
  // Separate from the status_inks green of the catalogue's pill, so changing one leaves the other
  // as it is. The dark palette gets the brighter shade.
  return p.dark ? oskel::Color{0.1119f, 0.8148f, 0.4621f, 1} : oskel::Color{0, 0.1946f, 0.0908f, 1};
}
oskel::Color badge_amber(const ui::Palette& p) {
  return p.dark ? oskel::Color{1, 0.6445f, 0.0369f, 1} : oskel::Color{0.4969f, 0.0742f, 0, 1};
}

// Gives the model chosen in the settings whatever the provider, or null when there is none.
// Whoever needs to know that it is really doing the work must also test that transcribe_provider
// is "local".
const speech::LocalModel* model_in_use(const SettingsWindowState& state) {
  const speech::SpeechModelChoices choices(state.settings.speech_models.begin(),
                                           state.settings.speech_models.end());
  return speech::selected_local_model(choices);
}

// Returned by value, so an id without a record can yield a default one. The result does not tell
// "no record" from a default record; callers that care test whether state.downloads is empty.
LocalDownload download_of(const SettingsWindowState& state, const std::string& id) {
  const auto found = state.downloads.find(id);
  return found == state.downloads.end() ? LocalDownload{} : found->second;
}

// The words come from the caller: "ready" in the row for the current model, "in use" on the
// suggestion and the downloaded rows.
Element in_use_mark(std::string_view text, const ui::Palette& p) {
  const oskel::Color green = in_use_green(p);
  return Element()
      .row()
      .gap(4)
      .align_items(AlignKeyword::center)
      .child(oskel::icon_element("lucide-check", 14).color(green))
      .child(ui::text_line(text, 11.5f, 500, 17.25f, green).single_line());
}

// What a model offers: its download under way, "in use" or a use button
// once on disk, else a download button (dimmed until the first states
// arrive).
Element local_model_action(const SettingsWindowState& state, const SettingsView& view,
                           const speech::LocalModel& model, std::string_view status, bool use,
                           bool use_after, std::string_view prefix) {
  const ui::Palette& p = view.palette;
  const LocalDownload download = download_of(state, model.id);
  const std::string id = model.id;
  // The two flags apply to different states. The use flag matters once the model is on disk, where
  // it picks the button over the mark; use_after matters while it is absent, where it picks the
  // kind of download.
  switch (download.state) {
    case speech::ModelFileState::downloading:
    case speech::ModelFileState::verifying:
      return download_status_block(state, view, model, download, prefix);
    case speech::ModelFileState::present:
      // The status text is drawn in this case only; the other states have wording of their own.
      if (!use) return in_use_mark(status, p);
      return active(text_button(view, kProminentButton, std::string(prefix) + "-use-" + id,
                                t(state, "localModels.use"), {}, true),
                    p)
          .on_press<SettingsWindowState>(
              [id](SettingsWindowState& s, HandlerContext&, Point) { use_local_model(s, id); });
    case speech::ModelFileState::absent:
      break;
  }
  const std::string key = std::string(prefix) + "-download-" + id;
  // use_after changes the look along with the action: a large accent button for "download and
  // use", a small neutral one for a plain download. The small one widens its gap from 4 to 8.
  Element button =
      use_after ? text_button(view, kProminentButton, key, t(state, "localModels.downloadAndUse"),
                              "lucide-download", true)
                : text_button(view, kRowButton, key, t(state, "localModels.download"),
                              "lucide-download", false)
                      .gap(8);
  // Returned without active() and without a handler, so the dimmed button cannot be focused or
  // pressed.
  if (state.downloads.empty()) return std::move(button).opacity(0.5f);
  return active(std::move(button), p)
      .on_press<SettingsWindowState>(
          [id, use_after](SettingsWindowState& s, HandlerContext&, Point) {
            // The same flag that chose the button's wording is captured here, so the press does
            // what the label says.
            request_model_download(s, id, use_after);
          });
}

// The first row of the chooser, built only when a local model is chosen. The spoken languages are
// needed for the accuracy fact.
Element now_using_row(const SettingsWindowState& state, const SettingsView& view,
                      const speech::LocalModel& model, const std::vector<std::string>& spoken) {
  const ui::Palette& p = view.palette;
  // A model can stay chosen while another provider transcribes. The caption then says "chosen"
  // instead of "now using".
  const bool local = state.settings.transcribe_provider == "local";
  std::string facts;
  for (const std::string& fact : {words_wrong_text(state, model, spoken),
                                  types_up_text(state, model.benchmark.seconds_per_30s)}) {
    // An empty fact is skipped before the separator is added, so one fact alone gets no stray dot.
    // If both are empty, the line is left out altogether.
    if (fact.empty()) continue;
    if (!facts.empty()) facts += " · ";
    facts += fact;
  }
  Element texts =
      ui::flex_fill(Element().column())
          .min_width(0)
          .gap(2)
          .child(ui::text_line(t(state, local ? "localModels.nowUsing" : "localModels.chosen"), 11,
                               view.weight, 16.5f, p.muted))
          .child(ui::text_line(model.name, 13.5f, 600, 17, p.text));
  if (!facts.empty())
    texts =
        std::move(texts).child(ui::text_line(facts, 11.5f, view.weight, 15.8125f, p.muted).wrap());
  Element row = Element()
                    .key("local-now")
                    .row()
                    .padding_x(14)
                    .padding_y(10)
                    .gap(12)
                    .align_items(AlignKeyword::center)
                    .child(std::move(texts));
  // Nothing is offered until the first states arrive; unlike the other places, this row shows no
  // dimmed button. Both flags are false because the model is already chosen: on disk it shows
  // "ready", and when absent it gets a plain download.
  if (!state.downloads.empty())
    row = std::move(row).child(local_model_action(
        state, view, model, t(state, "voiceAi.status.ready"), false, false, "active"));
  return row;
}

// The languages the user speaks, removable while more than one, and the
// menu to add one.
Element spoken_languages_row(const SettingsWindowState& state, const SettingsView& view,
                             const std::vector<std::string>& spoken) {
  const ui::Palette& p = view.palette;
  Element chips = Element().row().gap(6).align_items(AlignKeyword::center);
  // One chip for each language, in the order given, keyed by code so that a chip keeps its
  // identity when the window's language changes.
  for (const std::string& code : spoken) {
    const std::string name = i18n::language_display_name(code, state.ui_language);
    Element chip = Element()
                       .key("lang-" + code)
                       .row()
                       .height(24)
                       .padding_x(8)
                       .gap(4)
                       .radius(999)
                       .align_items(AlignKeyword::center)
                       .background(p.fill)
                       .child(ui::text_line(name, 12, view.weight, 16, p.text));
    // The last language has no remove button, so the list cannot be emptied from here. The right
    // padding drops from 8 to 2 because the round button brings its own space. The handler copies
    // the code, since the loop's reference is gone by the time it runs.
    if (spoken.size() > 1)
      chip = std::move(chip).padding_right(2).child(
          active(Element()
                     .key("lang-remove-" + code)
                     .kind_name("button")
                     .size(20, 20)
                     .radius(9.6f)
                     .centred()
                     .label(t(state, "localModels.removeLanguage", {{"language", name}}))
                     .child(oskel::icon_element("lucide-x", 12).color(p.muted)),
                 p)
              .on_press<SettingsWindowState>([code](SettingsWindowState& s, HandlerContext&,
                                                    Point) { remove_spoken_language(s, code); }));
    chips = std::move(chips).child(std::move(chip));
  }
  // language_menu_layer looks up the key "lang-add" to place its menu below this button, so the
  // two must change together.
  chips = std::move(chips).child(
      active(Element()
                 .key("lang-add")
                 .kind_name("button")
                 .row()
                 .height(24)
                 .padding_x(8)
                 .gap(4)
                 .radius(999)
                 .align_items(AlignKeyword::center)
                 .border(p.border, 1)
                 .label(t(state, "action.add"))
                 .child(oskel::icon_element("lucide-plus", 12).color(p.text))
                 .child(ui::text_line(t(state, "action.add"), 12, 500, 16, p.text)),
             p)
          .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&, Point) {
            // The menu id also decides which list a picked language goes to, so it must not be
            // swapped with the filter's.
            toggle_language_menu(s, kAddLanguageMenu);
          }));
  return Element()
      .key("local-spoken")
      .column()
      .padding_x(14)
      .padding_y(10)
      .gap(8)
      .child(ui::text_line(t(state, "localModels.youSpeak"), 11.5f, view.weight, 17.25f, p.muted))
      .child(std::move(chips));
}

Element section_caption(std::string_view text, const SettingsView& view) {
  return ui::text_line(text, 12, 600, 18, with_alpha(view.palette.text, 0.85f)).padding_x(4);
}

// The label has a fixed width of 72, which lines the values up from row to row. An empty value
// reads "not measured", so callers can pass a missing fact straight through.
Element fact_row(std::string_view label, std::string_view value, const SettingsWindowState& state,
                 const SettingsView& view) {
  const ui::Palette& p = view.palette;
  return Element()
      .row()
      .child(ui::text_line(label, 12, view.weight, 18, p.muted).width(72))
      .child(
          ui::flex_fill(ui::text_line(value.empty() ? t(state, "localModels.notMeasured") : value,
                                      12, view.weight, 18, p.text)
                            .wrap())
              .min_width(0));
}

// Stacks the title, the facts, the progress and the action of one suggested model. The in_use
// pointer may be null, and the model it points to may be chosen without being the one at work.
Element suggestion_card(const SettingsWindowState& state, const SettingsView& view,
                        const speech::LocalModel& model, const std::vector<std::string>& spoken,
                        const speech::LocalModel* in_use) {
  const ui::Palette& p = view.palette;
  Element title = Element()
                      .row()
                      .gap(8)
                      .align_items(AlignKeyword::center)
                      .child(ui::text_line(model.name, 14, 600, 17.5f, p.text));
  // The star is added in code, so translations hold the word alone.
  if (model.recommended)
    title = std::move(title).child(ui::text_line("\u2605 " + t(state, "localModels.recommended"),
                                                 11, view.weight, 16.5f, badge_amber(p))
                                       .key("local-recommended")
                                       .tooltip(t(state, "localModels.recommendedTip")));
  Element card =
      Element()
          .key("local-suggestion")
          .column()
          .padding_x(14)
          .padding_y(12)
          .gap(8)
          .child(Element()
                     .column()
                     .gap(2)
                     .child(std::move(title))
                     .child(ui::text_line(model.description, 11.5f, view.weight, 15.8125f, p.muted)
                                .wrap()))
          .child(Element()
                     .column()
                     .child(fact_row(t(state, "localModels.factAccuracy"),
                                     words_wrong_text(state, model, spoken), state, view))
                     .child(fact_row(t(state, "localModels.factSpeed"),
                                     types_up_text(state, model.benchmark.seconds_per_30s), state,
                                     view))
                     .child(fact_row(t(state, "localModels.factSize"), size_text(state, model.size),
                                     state, view)));
  const LocalDownload download = download_of(state, model.id);
  // The bar spans the whole card here; the percent and the cancel button come with the action
  // below.
  if (download.state == speech::ModelFileState::downloading)
    card = std::move(card).child(
        progress_bar(p, model_download_percent(download.received, model.size)));
  // All three must hold, so a chosen model behind another provider is offered for use again.
  const bool is_in_use =
      state.settings.transcribe_provider == "local" && in_use && in_use->id == model.id;
  Element actions = Element().row().gap(8).align_items(AlignKeyword::center);
  // Either the note or an empty filler takes the free width, which keeps the action at the right
  // edge in both cases.
  if (state.use_when_ready == model.id)
    actions = std::move(actions).child(ui::flex_fill(
        ui::text_line(t(state, "localModels.switchesWhenReady"), 11, view.weight, 16.5f, p.muted)
            .wrap()));
  else
    actions = std::move(actions).child(ui::flex_fill(Element()));
  // The use flag is turned round: the model at work shows the mark, and any other model on disk
  // shows a button. The true after it makes a download from this card switch to the model as well.
  actions = std::move(actions).child(local_model_action(
      state, view, model, t(state, "localModels.inUse"), !is_in_use, true, "suggest"));
  return std::move(card).child(std::move(actions));
}

// A line of text that stands in for a card's rows when there are none, padded like them.
Element card_note(std::string_view text, const SettingsView& view) {
  return ui::text_line(text, 11.5f, view.weight, 15.8125f, view.palette.muted)
      .wrap()
      .padding_x(14)
      .padding_y(10);
}

// Only the look, as with text_button: the caller adds active() and the handler.
Element small_button(const SettingsView& view, std::string key, std::string_view label) {
  const ui::Palette& p = view.palette;
  return neutral(Element()
                     .key(std::move(key))
                     .kind_name("button")
                     .row()
                     .height(24)
                     .padding_x(8)
                     .radius(9.6f)
                     .align_items(AlignKeyword::center)
                     .label(label)
                     .child(ui::text_line(label, 12, 500, 16, p.text).single_line().truncate()),
                 p);
}

// Called only for models that are on disk, so it draws no download state. The "mac-" keys keep it
// apart from the same model's "pick-" row in the catalogue below.
Element downloaded_row(const SettingsWindowState& state, const SettingsView& view,
                       const speech::LocalModel& model, const speech::LocalModel* in_use) {
  const ui::Palette& p = view.palette;
  const std::string id = model.id;
  const bool is_in_use = in_use && in_use->id == model.id;
  // The name and size share one line that is cut short, so the buttons keep their place beside a
  // long name.
  Element row =
      Element()
          .key("mac-" + id)
          .row()
          .min_height(40)
          .padding_x(14)
          .gap(8)
          .align_items(AlignKeyword::center)
          .child(ui::flex_fill(ui::text_line(model.name + " · " + size_text(state, model.size),
                                             12.5f, view.weight, 18.75f, p.text)
                                   .single_line()
                                   .truncate())
                     .min_width(0));
  // The model at work returns here with its mark and gets neither button.
  if (is_in_use && state.settings.transcribe_provider == "local")
    return std::move(row).child(in_use_mark(t(state, "localModels.inUse"), p));
  row = std::move(row).child(
      active(small_button(view, "mac-use-" + id, t(state, "localModels.use")), p)
          .on_press<SettingsWindowState>(
              [id](SettingsWindowState& s, HandlerContext&, Point) { use_local_model(s, id); }));
  // A chosen model behind another provider has a use button but no delete button, the same rule as
  // in the catalogue rows.
  if (!is_in_use)
    row = std::move(row).child(
        active(small_button(view, "mac-delete-" + id, t(state, "localModels.delete")), p)
            .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&, Point) {
              delete_local_model(s, id);
            }));
  return row;
}

}  // namespace

// Puts the chooser together from the state: the current model and the spoken languages, the
// suggestion for the chosen tier, the models on disk, and the footer. The whole catalogue follows
// when it is unfolded.
Element local_models_card(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  // Held by reference, because suggest_local_models is given its address and the suggestion is
  // read further down.
  const std::vector<speech::LocalModel>& catalogue = page_catalogue(state);
  const std::vector<std::string> spoken = spoken_languages(state);
  const speech::ModelTiers tiers = speech::suggest_local_models(spoken, &catalogue);
  // A tier other than accurate or fast counts as balanced. The pointer may be null when no model
  // suits the spoken languages.
  const speech::LocalModel* suggestion = state.local_tier == LocalTier::accurate ? tiers.accurate
                                         : state.local_tier == LocalTier::fast   ? tiers.fast
                                                                                 : tiers.balanced;
  const speech::LocalModel* in_use = model_in_use(state);

  std::vector<Element> top;
  // Left out when no local model is chosen, so the card then opens with the spoken languages.
  if (in_use) top.push_back(now_using_row(state, view, *in_use, spoken));
  top.push_back(spoken_languages_row(state, view, spoken));

  // The first string of each pair is the value passed to local_tier_from_value on a press and
  // compared with local_tier_value for the selected segment, so these names have to agree with
  // both functions.
  const std::vector<SegmentOption> tiers_shown = {
      {"fast", t(state, "localModels.tier.fast")},
      {"balanced", t(state, "localModels.tier.balanced")},
      {"accurate", t(state, "localModels.tier.accurate")}};
  std::vector<Element> suggested;
  // The card gets exactly one child either way: the suggestion, or a note that there is none.
  suggested.push_back(suggestion ? suggestion_card(state, view, *suggestion, spoken, in_use)
                                 : card_note(t(state, "localModels.noSuggestion"), view));
  Element tier_section =
      Element()
          .key("local-tiers")
          .column()
          .gap(8)
          .child(
              Element()
                  .row()
                  .gap(12)
                  .align_items(AlignKeyword::center)
                  .child(ui::flex_fill(section_caption(
                                           t(state, "localModels.suggestedFor",
                                             {{"languages", spoken_languages_text(state, spoken)}}),
                                           view)
                                           .wrap())
                             .min_width(0))
                  .child(setting_segmented(view, "local-tier", tiers_shown,
                                           local_tier_value(state.local_tier),
                                           [](SettingsWindowState& s, std::string_view value) {
                                             // Only the tier is stored. The suggestion is not kept
                                             // in the state but worked out again from the tier
                                             // when the page is next built.
                                             s.local_tier = local_tier_from_value(value);
                                           })))
          .child(setting_card(view, std::move(suggested)));

  std::vector<Element> on_disk;
  // 64 bits, since a few models together can pass the 4 GB that 32 bits would hold.
  std::uint64_t disk_bytes = 0;
  for (const speech::LocalModel& model : catalogue)
    if (download_of(state, model.id).state == speech::ModelFileState::present) {
      // The row and the sum come from the same test, so the caption's total matches the rows below
      // it: models of 500 MB and 1,500 MB add up to 2,000 MB.
      disk_bytes += model.size;
      on_disk.push_back(downloaded_row(state, view, model, in_use));
    }
  // Added after the loop, so the card is never empty.
  if (on_disk.empty()) on_disk.push_back(card_note(t(state, "localModels.noneOnMac"), view));
  // With nothing on disk the size is passed as an empty string, so the caption does not show a
  // size of zero.
  Element disk_section =
      Element()
          .key("local-downloaded")
          .column()
          .gap(8)
          .child(section_caption(
              t(state, "localModels.onThisMac",
                {{"size", disk_bytes ? size_text(state, disk_bytes) : std::string()}}),
              view))
          .child(setting_card(view, std::move(on_disk)));

  // The browse button keeps its own width and the credit line wraps in what is left.
  Element footer =
      Element()
          .key("local-footer")
          .row()
          .gap(12)
          .align_items(AlignKeyword::center)
          .child(browse_row(state, view).padding(0))
          .child(ui::flex_fill(ui::text_line(t(state, "localModels.credit"), 11, view.weight, 16.5f,
                                             with_alpha(p.muted, p.muted.a * 0.8f))
                                   .wrap())
                     .min_width(0));

  Element page = Element()
                     .key("local-chooser")
                     .column()
                     .padding_left(48)
                     .padding_top(6)
                     .gap(16)
                     .child(setting_card(view, std::move(top)))
                     .child(std::move(tier_section))
                     .child(std::move(disk_section))
                     .child(std::move(footer));
  // Added last, so it unfolds below the footer's button and the sections above do not move.
  if (state.show_all_models) page = std::move(page).child(local_model_list(state, view));
  return page;
}

// Draws the question from pending_large_download and nothing else. The buttons and the scrim only
// call functions that change the state; an empty element is returned when nothing is pending.
Element large_download_dialog(const SettingsWindowState& state, const SettingsView& view) {
  if (!state.pending_large_download) return Element();
  const speech::LocalModel* model =
      speech::find_local_model(page_catalogue(state), state.pending_large_download->model_id);
  // The pending request holds an id, not a model, so an id that the catalogue does not know draws
  // no dialog.
  if (!model) return Element();
  const ui::Palette& p = view.palette;
  // Used twice: as the heading and as the dialog's own label.
  const std::string title = t(state, "localModels.largeTitle");
  Element text =
      Element()
          .column()
          .padding(16)
          .gap(8)
          .child(ui::text_line(title, 16, 500, 16, p.text))
          .child(ui::text_line(t(state, "localModels.largeBody",
                                 {{"model", model->name}, {"size", size_text(state, model->size)}}),
                               14, 400, 20, p.muted)
                     .wrap());
  Element footer =
      Element()
          .row()
          .padding(16)
          .gap(8)
          .justify_content(AlignKeyword::end)
          .background(with_alpha(p.fill, 0.5f))
          // The panel's lower corners: the footer's fill stays inside them.
          .radius(oskel::CornerRadii{0, 0, 12, 12})
          .child(setting_button(view, "large-no", t(state, "localModels.notNow"),
                                ButtonLook::secondary, {}, ButtonSize::dialog)
                     .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                       Point) { dismiss_large_download(s); }))
          .child(setting_button(view, "large-yes", t(state, "localModels.download"),
                                ButtonLook::primary, "lucide-download", ButtonSize::dialog)
                     .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                       Point) { confirm_large_download(s); }));
  // The panel takes the available width up to 384. Its press handler is empty on purpose: it keeps
  // a press on the panel from reaching the scrim behind, which would dismiss the dialog.
  Element panel =
      ui::width_fraction(Element().key("large-download").kind_name("dialog"), 1)
          .column()
          .label(title)
          .max_width(384)
          .radius(12)
          .background(p.surface)
          .shadow({.x = 0, .y = 0, .blur = 0, .spread = 1, .color = with_alpha(p.text, 0.1f)})
          .child(std::move(text))
          .child(ui::width_fraction(Element(), 1).height(1).background(p.border))
          .child(std::move(footer))
          .on_press<SettingsWindowState>([](SettingsWindowState&, HandlerContext&, Point) {});
  // Fills the window and centres the panel. A press outside the panel does the same as "not now".
  Element scrim = Element()
                      .key("local-scrim")
                      .fill()
                      .centred()
                      .background(oskel::Color{0, 0, 0, 0.35f})
                      .child(std::move(panel))
                      .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                        Point) { dismiss_large_download(s); });
  // Pinned to all four edges of the window. The language menu's layer has the same key, but the
  // two are never drawn together, because the menu gives way while a large download is pending.
  return Element().key("local-layer").absolute(0.0f, 0.0f, 0.0f, 0.0f).child(std::move(scrim));
}

Element language_menu_layer(const SettingsWindowState& state, const SettingsView& view,
                            oskel::Cx& cx) {
  // The dialog takes precedence: an open menu is not drawn while a large download is waiting for
  // an answer.
  if (!state.language_menu || state.pending_large_download) return Element();
  const std::string_view menu = *state.language_menu;
  // Reads where the button that opened the menu was laid out, found by its key. The keys must
  // match those in spoken_languages_row and language_button.
  const oskel::LayoutAnswer anchor =
      oskel::read_layout(cx, menu == kAddLanguageMenu ? "lang-add" : "pick-languages");
  // Another page is shown: the menu stays open, unseen.
  if (!anchor.known) return Element();
  const ui::Palette& p = view.palette;
  // An owned string, because the handlers below capture it and run after this call has returned.
  const std::string id(menu);

  oskel::TextStyle style;
  style.font_size = 12;
  style.weight = view.weight;
  style.line_height = 18;
  const std::string placeholder = t(state, "localModels.searchLanguages");
  // The box shows state.language_search and writes back to the same model, so the rows and the
  // query test below follow what has been typed. Submitting passes the menu's id, as a press on a
  // row does.
  Element field =
      ui::flex_fill(oskel::text_box_element(state.language_search, style))
          .key("lang-search-" + id)
          .single_line()
          .color(p.text)
          .selection_color(ui::selection_wash(p))
          .label(placeholder)
          .hint(placeholder)
          .edits<SettingsWindowState>(
              [](SettingsWindowState& s) -> oskel::EditModel& { return s.language_search; })
          .on_submit(oskel::edit_notify<SettingsWindowState>(
              [id](SettingsWindowState& s, HandlerContext&) { language_menu_submit(s, id); }));
  // The hint's colour is set on the binding itself, which is tested before use.
  if (field.edit_binding) field.edit_binding->hint_color = p.muted;
  // The border and the ring belong to this box, because the field inside has no frame of its own.
  Element search = Element()
                       .key("lang-search-" + id + "-box")
                       .row()
                       .height(28)
                       .padding_x(10)
                       .radius(12)
                       .align_items(AlignKeyword::center)
                       .border(p.accent, 1)
                       .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
                       .child(std::move(field));

  // Captures by reference, so it may be used only within this call. The press handler is passed in
  // ready-made and owns what it needs.
  const auto menu_row = [&](std::string key, std::string_view label, bool checked,
                            oskel::EventHandler press) {
    Element row = Element()
                      .key(std::move(key))
                      .kind_name("menuitem")
                      .row()
                      .height(24)
                      .padding_x(8)
                      .gap(8)
                      .radius(5)
                      .align_items(AlignKeyword::center)
                      .cursor(oskel::CursorKind::Pointer)
                      .child(ui::flex_fill(
                          ui::text_line(label, 12.5f, checked ? 500 : view.weight, 18.75f, p.text)
                              .single_line()
                              .truncate()));
    // A checked row is marked twice, by the check and by the heavier text above.
    if (checked) row = std::move(row).child(oskel::icon_element("lucide-check", 14).color(p.text));
    return std::move(row).on_press(std::move(press));
  };

  // A query of nothing but white space counts as empty, so typing a space does not hide the "all
  // languages" row.
  const bool query_empty =
      unicode::trim(state.language_search.text, &unicode::is_white_space).empty();
  const std::vector<LanguageMenuRow> rows = language_menu_rows(state, menu);
  // Offered in the filter's menu only, since "all" makes no sense when adding a spoken language,
  // and hidden during a search because it is not a language that could match.
  const bool all_row = menu != kAddLanguageMenu && query_empty;
  // Rows of 24 points, 4 apart: beyond 248 points the list scrolls.
  constexpr float kRowPitch = 28;
  // Each row counts 24 plus its gap of 4, less the gap after the last: 3 rows give 80. 9 rows give
  // exactly 248 and still fit; 10 give 276 and scroll. No rows give -4, which is below the limit,
  // so the list fits itself to the message instead.
  const float height = static_cast<float>(rows.size() + (all_row ? 1 : 0)) * kRowPitch - 4;
  Element list = Element().column().gap(4);
  if (height > 248) list = std::move(list).height(248).scroll();
  // Checked while the filter is empty, and pressing it empties the filter. The handler does not
  // close the menu.
  if (all_row)
    list = std::move(list).child(
        menu_row("lang-all", t(state, "localModels.allLanguages"), state.list_languages.empty(),
                 oskel::on_state<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                         Point) { s.list_languages.clear(); })));
  if (rows.empty())
    list = std::move(list).child(
        ui::text_line(t(state, "localModels.noLanguages"), 11.5f, view.weight, 15.8125f, p.muted)
            .wrap()
            .padding_x(8)
            .padding_y(4));
  // The key carries the menu's id as well as the code, so a row of one menu is not taken for the
  // same language in the other.
  for (const LanguageMenuRow& row : rows)
    list = std::move(list).child(
        menu_row("lang-" + id + "-" + row.code, row.name, row.checked,
                 oskel::on_state<SettingsWindowState>(
                     [id, code = row.code](SettingsWindowState& s, HandlerContext&, Point) {
                       // The id tells toggle_local_language which menu the press came from; both
                       // menus share this loop.
                       toggle_local_language(s, id, code);
                     })));

  // Placed at the button's left edge and 4 below its bottom, which is its top plus its height: a
  // button at 100 and 28 high puts the menu at 132. The empty press handler keeps presses between
  // the rows from reaching the layer, which would close the menu.
  Element panel =
      Element()
          .key("lang-menu-" + id)
          .column()
          .width(224)
          .padding(4)
          .gap(4)
          .radius(8)
          .background(p.surface)
          .shadow({.y = 4, .blur = 6, .spread = -1, .color = with_alpha(kBlack, 0.1f)})
          .shadow({.y = 2, .blur = 4, .spread = -2, .color = with_alpha(kBlack, 0.1f)})
          .shadow({.spread = 1, .color = with_alpha(p.text, 0.1f)})
          .absolute(anchor.rect[0], anchor.rect[1] + anchor.rect[3] + 4, std::nullopt, std::nullopt)
          .child(std::move(search))
          .child(std::move(list))
          .on_press<SettingsWindowState>([](SettingsWindowState&, HandlerContext&, Point) {});
  // Covers the whole window, so a press anywhere outside the panel closes the menu.
  return Element()
      .key("local-layer")
      .absolute(0.0f, 0.0f, 0.0f, 0.0f)
      .on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { close_language_menu(s); })
      .child(std::move(panel));
}

}  // namespace kiv::settings_window
