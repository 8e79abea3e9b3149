// The voice page: the two steps behind tabs, the order model lists are
// shown in, each step's providers (on the device, in the cloud, coming
// soon, the local provider holding the local models), the chain the step
// tries, the vocabulary for transcription, and tag suggestions.

#include "kiv-i18n/translate.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "kiv-win-settings/voice_chain.h"
#include "kiv-win-settings/voice_models.h"
#include "kiv-win-settings/voice_text_actions.h"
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

// Turns the window state into the voice page's element tree, with the selected step deciding which
// cards appear. The builders only read the state they are given, and changes happen later in press
// and edit handlers that receive a mutable one. voice_page works out the language warning once and
// hands it to both the provider groups and the chain card, so the two show the same text. A
// provider row is marked as selected only when its id equals the result of shown_provider, which
// checks the saved choice against the catalogue first. Texts come from translation keys, some of
// them put together from a value at run time.
std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

// Maps the page's step to the speech library's own enum. Anything other than transcribe becomes
// cleanup, so a third page step would need its own case here.
speech::Step speech_step(VoiceStep step) {
  return step == VoiceStep::transcribe ? speech::Step::transcription : speech::Step::cleanup;
}

Element step_tabs(const SettingsWindowState& state, const SettingsView& view) {
  // The first string of a pair is the value handed to select_voice_step, the second is only its
  // label. The current value passed below has to be spelled like one of these two, or no tab would
  // match it.
  const std::vector<SegmentOption> options = {{"transcribe", t(state, "voiceAi.tab.transcribe")},
                                              {"cleanup", t(state, "voiceAi.tab.cleanup")}};
  return setting_segmented(
      view, "steps", options, state.voice_step == VoiceStep::transcribe ? "transcribe" : "cleanup",
      [](SettingsWindowState& s, std::string_view value) { select_voice_step(s, value); });
}

std::vector<SettingsMenuItem> sort_items(const SettingsWindowState& state) {
  // The label key is built from the value itself, so a new entry in kModelSortValues also needs a
  // text under "voiceAi.sort." plus that value.
  std::vector<SettingsMenuItem> items;
  for (const std::string_view value : kModelSortValues)
    items.push_back(
        {std::string(value), t(state, "voiceAi.sort." + std::string(value)), true, false});
  return items;
}

Element sort_row(const SettingsWindowState& state, const SettingsView& view) {
  const std::vector<SettingsMenuItem> items = sort_items(state);
  const std::string_view value = model_sort_value(state.model_sort);
  // Starts as the raw sort value and is replaced by the translated label when an item matches, so
  // the box still shows something if none does.
  std::string shown(value);
  std::vector<std::string> labels;
  for (const SettingsMenuItem& item : items) {
    labels.push_back(item.label);
    if (item.value == value) shown = item.label;
  }
  // The side margin of -6 cancels the padding of 6: the content keeps its horizontal place while
  // the highlight background below reaches 6 units further out on both sides.
  Element row =
      Element()
          .key("row-speech-sort")
          .row()
          .gap(6)
          .padding(6)
          .margin_x(-6)
          .radius(16)
          .align_items(AlignKeyword::center)
          .child(ui::text_line(t(state, "voiceAi.sort"), 11.5f, view.weight, 17.25f,
                               view.palette.muted))
          .child(setting_combobox(view, "sort-select", shown, labels)
                     .label(shown)
                     .on_press<SettingsWindowState>(
                         [](SettingsWindowState& s, HandlerContext&, Point) {
                           // The items are built again from the state at the time of the press,
                           // not captured from this build, so the menu follows the language and
                           // order that hold when it opens.
                           open_settings_menu(
                               s, "sort-select", sort_items(s), model_sort_value(s.model_sort),
                               [](SettingsWindowState& st, const std::string& picked,
                                  oskel::WindowRequests&) { choose_model_sort(st, picked); });
                         }));
  // The highlight is a search hit that landed on this row. Hits for the whole page use "speech"
  // instead and are handled in voice_page.
  if (state.highlight == "speech-sort")
    row = std::move(row).background(with_alpha(view.palette.accent, 0.1f));
  return row;
}

// The shown step's provider when the catalogue offers it there; else the
// automatic choice for transcription and none for clean-up.
std::string shown_provider(const SettingsWindowState& state) {
  // The steps save their providers in separate settings, so choosing one for clean-up leaves the
  // one for transcription alone.
  const std::string& chosen = state.voice_step == VoiceStep::transcribe
                                  ? state.settings.transcribe_provider
                                  : state.settings.cleanup_provider;
  for (const speech::ProviderInfo* provider :
       speech::providers_for_step(speech::provider_catalog(), speech_step(state.voice_step)))
    if (provider->id == chosen && !provider->unavailable) return chosen;
  // Reached when the saved id is empty, unknown, not offered for this step or marked unavailable.
  // The setting itself is not changed, so the saved choice shows again once the catalogue offers
  // it.
  return state.voice_step == VoiceStep::transcribe ? "auto" : "";
}

Element provider_groups(const SettingsWindowState& state, const SettingsView& view,
                        const std::optional<std::string>& warning) {
  const std::string shown = shown_provider(state);
  // Builds a row for both the available and the coming-soon lists. The warning goes only to the
  // selected row; others get an empty note, which voice_step_picker leaves out. It captures by
  // reference, so it must not be kept beyond this call.
  const auto entry = [&](const speech::ProviderInfo& provider) {
    const bool selected = provider.id == shown;
    return voice_step_picker(state, view, provider, selected,
                             selected && warning ? std::string_view(*warning) : "");
  };
  const std::vector<const speech::ProviderInfo*> providers =
      speech::providers_for_step(speech::provider_catalog(), speech_step(state.voice_step));
  Element list =
      Element()
          .kind_name("radiogroup")
          .label(t(state, state.voice_step == VoiceStep::transcribe ? "voiceAi.tab.transcribe"
                                                                    : "voiceAi.tab.cleanup"))
          .column();
  // Two passes over the same list put the on-device group before the cloud group and keep the
  // catalogue's order within both. A group with no available provider is skipped, so no heading
  // stands over an empty card.
  for (const bool local : {true, false}) {
    std::vector<Element> rows;
    for (const speech::ProviderInfo* provider : providers)
      if (provider->is_local == local && !provider->unavailable) rows.push_back(entry(*provider));
    if (!rows.empty())
      list = std::move(list).child(setting_row_wide(
          view, t(state, local ? "voiceAi.group.local.win" : "voiceAi.group.cloud"), std::nullopt,
          false, std::move(rows)));
  }
  // Unavailable providers were left out of both groups above and are gathered here whether they
  // are local or not.
  std::vector<const speech::ProviderInfo*> soon;
  for (const speech::ProviderInfo* provider : providers)
    if (provider->unavailable) soon.push_back(provider);
  if (soon.empty()) return list;
  // The count is visible even while the list is folded. With three such providers and the list
  // closed, the header is the right-pointing triangle, the translated name and "(3)".
  const std::string header = std::string(state.soon_expanded ? "\u25BE " : "\u25B8 ") +
                             t(state, "voiceAi.group.soon") + " (" + std::to_string(soon.size()) +
                             ")";
  list = std::move(list).child(
      Element()
          .key("voice-soon")
          .kind_name("button")
          .row()
          .padding_x(4)
          .margin_x(4)
          .margin_top(12)
          .padding_bottom(8)
          .cursor(oskel::CursorKind::Pointer)
          .child(ui::text_line(header, 12, 600, 18, with_alpha(view.palette.text, 0.85f)))
          .on_press<SettingsWindowState>(
              [](SettingsWindowState& s, HandlerContext&, Point) { soon_toggle_press(s); }));
  // Folded, the header above is still part of the list, so the user can open it again; only the
  // rows are left out.
  if (!state.soon_expanded) return list;
  std::vector<Element> rows;
  for (const speech::ProviderInfo* provider : soon) rows.push_back(entry(*provider));
  return std::move(list).child(
      setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows)));
}

// A user can always turn suggestions off, even when they cannot run now.
Element tag_suggestion_card(const SettingsWindowState& state, const SettingsView& view) {
  // Two separate facts: whether suggestions can run now, and whether the user has them switched
  // on. The hint depends on the first, the switch on both.
  const bool available = tag_suggestions_available(state);
  const bool on = state.settings.suggest_tags;
  std::string hint = t(state, "voiceAi.suggestTagsHint.win");
  if (!available) hint += " " + t(state, "voiceAi.suggestTagsNeedsLocal");
  SettingRow row = setting_row("suggest-tags", t(state, "voiceAi.suggestTags"), view);
  row = setting_row_place(std::move(row), view, hint, false);
  // The switch is blocked only when suggestions cannot run and are also off. Unavailable but on
  // gives !(false || true), which is false, so it can still be turned off; unavailable and off
  // gives true.
  row.controls.push_back(
      setting_switch(view, "suggest-tags-switch", on, !(available || on), &suggest_tags_press)
          .label(t(state, "voiceAi.suggestTags")));
  std::vector<Element> rows;
  rows.push_back(setting_row_finish(std::move(row), state, view));
  return setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows));
}

// The providers dictation tries in order, then what happens when all fail.
Element chain_card(const SettingsWindowState& state, const SettingsView& view,
                   const std::optional<std::string>& warning) {
  const ui::Palette& p = view.palette;
  const std::string title = t(state, "voiceAi.chain");
  Element line = Element()
                     .key("voice-chain")
                     .kind_name("list")
                     .label(title)
                     .row()
                     .gap(6)
                     .align_items(AlignKeyword::center);
  // One look for providers and for the closing pill, so the chain reads as a single line.
  const auto pill = [&](std::string_view text) {
    return setting_pill(view, text, p.muted, p.fill, p.border);
  };
  // An arrow follows each provider, so the closing pill added after the loop always has one before
  // it. Two providers A and B give A, arrow, B, arrow, end; an empty chain gives just the end
  // pill.
  for (const std::string& id : voice_step_chain(state.settings, state.voice_step)) {
    // The lookup can give null for an id the catalogue does not know. The raw id is shown then, so
    // the step in the chain stays visible.
    const speech::ProviderInfo* provider = speech::find_provider(id);
    line = std::move(line)
               .child(pill(provider ? provider_label(state, *provider) : id))
               .child(ui::text_line("\u2192", 11.5f, view.weight, 17.25f, p.muted));
  }
  // The ending depends on the step: transcription closes with the error text, clean-up with the
  // raw one.
  line = std::move(line).child(pill(t(
      state, state.voice_step == VoiceStep::transcribe ? "voiceAi.end.error" : "voiceAi.end.raw")));
  Element group =
      Element()
          .column()
          .gap(6)
          .padding(12)
          .child(std::move(line))
          .child(ui::text_line(t(state, "voiceAi.chainNote"), 11.5f, view.weight, 17.25f, p.muted)
                     .wrap());
  // The selected provider row shows the same warning. This copy is still there when no listed row
  // is selected, for example when the choice fell back to an id without a row.
  if (warning)
    group = std::move(group).child(
        ui::width_fraction(
            ui::text_line(*warning, 11.5f, view.weight, 17.25f, status_inks(p).amber).wrap(), 1)
            .key("voice-warning"));
  std::vector<Element> rows;
  rows.push_back(std::move(group));
  return setting_row_wide(view, title, std::nullopt, false, std::move(rows));
}

Element vocabulary_card(const SettingsWindowState& state, const SettingsView& view) {
  std::vector<Element> rows;
  {
    SettingRow row = setting_row("dictionary", t(state, "voiceAi.dictionary"), view);
    row = setting_row_place(std::move(row), view, t(state, "voiceAi.dictionaryHint"), false);
    // The dictionary has no button of its own: its text reaches dictionary_submit through the
    // field's submit event. The accessor fetches the edit model from the live state on each call
    // instead of holding a reference from this build.
    row.controls.push_back(setting_text_field(
        state, view,
        TextFieldSpec{
            .key = "dictionary",
            .placeholder = t(state, "voiceAi.dictionaryPlaceholder"),
            .accessor = oskel::edit_accessor<SettingsWindowState>(
                [](SettingsWindowState& s) -> oskel::EditModel& { return dictionary_model(s); }),
            .submit = oskel::edit_notify<SettingsWindowState>(
                [](SettingsWindowState& s, HandlerContext&) { dictionary_submit(s); }),
            .initial = state.settings.dictionary}));
    rows.push_back(setting_row_finish(std::move(row), state, view));
  }
  {
    SettingRow row = setting_row("snippets", t(state, "voiceAi.snippets"), view);
    row = setting_row_place(std::move(row), view, t(state, "voiceAi.snippetsHint"), false);
    // Unlike the dictionary, this field has no submit handler, so the text is stored through the
    // Save button below.
    row.controls.push_back(setting_text_field(
        state, view,
        TextFieldSpec{
            .key = "snippets",
            .placeholder = t(state, "voiceAi.snippetsPlaceholder"),
            .accessor = oskel::edit_accessor<SettingsWindowState>(
                [](SettingsWindowState& s) -> oskel::EditModel& { return snippets_model(s); }),
            .initial = state.settings.snippets}));
    Element save =
        setting_button(view, "save-snippets", t(state, "action.save"), ButtonLook::primary);
    // Save gets its press handler only when the typed snippets differ from the stored ones.
    // Otherwise it is drawn at half opacity and a press does nothing.
    if (snippets_changed(state))
      save = std::move(save).on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { save_snippets(s); });
    else
      save = std::move(save).opacity(0.5f);
    row.controls.push_back(std::move(save));
    rows.push_back(setting_row_finish(std::move(row), state, view));
  }
  return setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows));
}

}  // namespace

Element voice_page(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  // Empty when there is nothing to warn about; the cards below test it before they add any text.
  const std::optional<std::string> warning = language_warning(state);
  // The page's own search hits ("speech") land on the tabs and sort row.
  Element header = Element()
                       .key("row-speech")
                       .row()
                       .gap(8)
                       .padding_bottom(8)
                       .align_items(AlignKeyword::center)
                       .justify_content(AlignKeyword::space_between)
                       .child(step_tabs(state, view))
                       .child(sort_row(state, view));
  // The highlight is optional and is tested before it is read. Only the exact word "speech" lights
  // the header, since more specific hits belong to the sort row or to a provider row.
  if (state.highlight && *state.highlight == "speech")
    header = std::move(header).radius(10).background(with_alpha(p.accent, 0.1f));
  Element page =
      Element()
          .key("voice-page")
          .column()
          .child(ui::text_line(t(state, "voiceAi.lede"), 12.5f, view.weight, 17.1875f, p.muted)
                     .wrap()
                     .max_width(403)
                     .padding_bottom(8))
          .child(std::move(header));
  // The clean-up switch stands above the providers because it governs the step as a whole. The
  // provider list stays visible when it is off, so a provider can be chosen beforehand.
  if (state.voice_step == VoiceStep::cleanup) {
    SettingRow row = setting_row("speech-cleanup-clean", t(state, "voiceAi.clean"), view);
    row = setting_row_place(std::move(row), view, t(state, "voiceAi.cleanHint"), false);
    row.controls.push_back(setting_switch(view, "clean-switch", state.settings.clean_transcripts,
                                          false,
                                          [](SettingsWindowState& s, bool was_on) {
                                            // The change is made on a copy taken at the time of
                                            // the press and goes through commit_settings, so the
                                            // other settings keep their current values and
                                            // s.settings is not edited directly here.
                                            core::Settings edited = s.settings;
                                            edited.clean_transcripts = !was_on;
                                            commit_settings(s, std::move(edited));
                                          })
                               .label(t(state, "voiceAi.clean")));
    std::vector<Element> rows;
    rows.push_back(setting_row_finish(std::move(row), state, view));
    page = std::move(page).child(
        setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows)));
  }
  page = std::move(page).child(provider_groups(state, view, warning));
  // Transcription always shows its chain. Clean-up shows one only while cleaning is switched on,
  // since otherwise there is no attempt for the chain to describe.
  if (state.voice_step == VoiceStep::transcribe || state.settings.clean_transcripts)
    page = std::move(page).child(chain_card(state, view, warning));
  if (state.voice_step == VoiceStep::transcribe) {
    page = std::move(page).child(vocabulary_card(state, view));
  }
  // Tag suggestions belong to neither step, so the card closes the page under both tabs.
  return std::move(page).child(tag_suggestion_card(state, view));
}

}  // namespace kiv::settings_window
