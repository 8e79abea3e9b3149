// The voice page: the two steps, each step's providers (a provider's details
// hold its deployment name and credential form), and for transcription the
// local models with their downloads.

#include <cmath>

#include "kiv-i18n/names.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/local_model_actions.h"
#include "kiv-win-settings/local_model_list.h"
#include "kiv-win-settings/provider_actions.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "kiv-win-settings/voice_chain.h"
#include "kiv-win-settings/voice_text_actions.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

constexpr oskel::Color kErrorRed{0.82f, 0.2f, 0.18f, 1};

std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

std::string provider_name(const SettingsWindowState& state, const speech::ProviderInfo& provider) {
  return provider.name_key ? t(state, *provider.name_key) : provider.name;
}

// A one-line text box over the model stored under `key`, or an empty one
// until the field is first used.
Element text_field(const SettingsWindowState& state, const SettingsView& view,
                   const std::string& key, std::string_view placeholder, bool secret,
                   oskel::EditAccessor accessor, oskel::EditNotify submit = {},
                   std::string_view initial = {}) {
  const ui::Palette& p = view.palette;
  // What the field's model will start from once it is first used.
  oskel::EditModel shown = oskel::edit_model_from_str(secret ? std::string_view{} : initial);
  if (secret) oskel::edit_set_secure(shown, true);
  const auto found = state.field_models.find(key);
  const oskel::EditModel& model = found == state.field_models.end() ? shown : found->second;
  oskel::TextStyle style;
  style.font_size = 12;
  style.weight = view.weight;
  style.line_height = 18;
  Element field = ui::flex_fill(oskel::text_box_element(model, style))
                      .key(key)
                      .single_line()
                      .color(p.text)
                      .label(placeholder)
                      .hint(placeholder)
                      .edit_accessor(std::move(accessor));
  if (submit) field = std::move(field).on_submit(std::move(submit));
  if (field.edit_binding) field.edit_binding->hint_color = p.muted;
  Element box = Element()
                    .key(key + "-box")
                    .row()
                    .width(280)
                    .height(28)
                    .padding_x(10)
                    .radius(12)
                    .align_items(AlignKeyword::center)
                    .border(model.focused ? p.accent : p.border, 1)
                    .child(std::move(field));
  if (p.dark) box = std::move(box).background(with_alpha(p.border, 0.3f));
  if (model.focused) box = std::move(box).focus_ring(with_alpha(p.accent, 0.5f), 3, 0);
  return box;
}

Element small_text(std::string_view text, const SettingsView& view, oskel::Color color) {
  return ui::text_line(text, 11.5f, view.weight, 17.25f, color).wrap();
}

Element step_tabs(const SettingsWindowState& state, const SettingsView& view) {
  Element tabs = Element().key("steps").row().gap(6);
  for (const auto& [step, key] : {std::pair{VoiceStep::transcribe, "voiceAi.tab.transcribe"},
                                  std::pair{VoiceStep::cleanup, "voiceAi.tab.cleanup"}}) {
    const bool current = state.voice_step == step;
    tabs = std::move(tabs).child(
        setting_button(view, current ? "step-current" : "step-other", t(state, key),
                       current ? ButtonLook::primary : ButtonLook::secondary)
            .on_press<SettingsWindowState>([step](SettingsWindowState& s, HandlerContext&, Point) {
              if (s.voice_step == step) return;
              s.voice_step = step;
              s.expanded_provider.reset();
            }));
  }
  return std::move(tabs).padding_bottom(16);
}

// Deployment name, credential fields, the form's buttons and its message.
Element provider_details(const SettingsWindowState& state, const SettingsView& view,
                         const speech::ProviderInfo& provider) {
  const ui::Palette& p = view.palette;
  const std::string id = provider.id;
  Element details = Element().key("details-" + id).column().gap(8).padding_x(14).padding_bottom(12);
  if (provider.uses_deployments) {
    const std::string key = "deploy-" + id;
    const auto found = state.field_models.find(key);
    const std::string typed = found == state.field_models.end()
                                  ? current_model(state, state.voice_step, id)
                                  : found->second.text;
    Element field = text_field(
        state, view, key, t(state, "voiceAi.deployment"), false,
        oskel::edit_accessor<SettingsWindowState>(
            [id](SettingsWindowState& s) -> oskel::EditModel& {
              return deployment_field_model(s, id);
            }),
        oskel::edit_notify<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&) {
          commit_deployment(s, s.voice_step, id);
        }),
        typed);
    details = std::move(details).child(
        ui::text_line(t(state, "voiceAi.deployment"), 12, 500, 18, p.text));
    details = std::move(details).child(std::move(field));
    const std::string_view trimmed = unicode::trim(typed, &unicode::is_white_space);
    if (!trimmed.empty() && !speech::is_valid_deployment_name(trimmed))
      details = std::move(details).child(
          small_text(t(state, "voiceAi.deploymentInvalid"), view, kErrorRed));
  }
  const auto check_again = [&] {
    return setting_button(view, "check-" + id, t(state, "voiceAi.checkAgain"),
                          ButtonLook::secondary)
        .on_press<SettingsWindowState>(
            [](SettingsWindowState& s, HandlerContext&, Point) { refresh_provider_statuses(s); });
  };
  if (provider.is_local) return std::move(details).child(Element().row().child(check_again()));

  for (const speech::CredentialField& field : speech::credential_fields(provider)) {
    const std::string name(speech::credential_key_name(field.key));
    const bool secret = field.key == speech::CredentialKey::ApiKey || field.secret;
    const std::string key = credential_field_key(id, name);
    details =
        std::move(details).child(ui::text_line(t(state, field.label_key), 12, 500, 18, p.text));
    details = std::move(details).child(
        text_field(state, view, key, t(state, field.label_key), secret,
                   oskel::edit_accessor<SettingsWindowState>(
                       [key, secret](SettingsWindowState& s) -> oskel::EditModel& {
                         return credential_field_model(s, key, secret);
                       })));
  }
  const bool testing = state.provider_under_test == id;
  Element buttons =
      Element()
          .row()
          .gap(6)
          .child(setting_button(view, "save-" + id, t(state, "voiceAi.save"), ButtonLook::primary)
                     .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                         Point) { save_credentials(s, id); }))
          .child(setting_button(view, "test-" + id,
                                t(state, testing ? "voiceAi.testing" : "voiceAi.test"),
                                ButtonLook::secondary)
                     .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                         Point) { test_credentials(s, id); }))
          .child(setting_button(view, "forget-" + id, t(state, "voiceAi.forget"),
                                ButtonLook::secondary)
                     .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                         Point) { forget_credentials(s, id); }))
          .child(check_again());
  details = std::move(details).child(std::move(buttons));
  if (const auto message = state.provider_messages.find(id);
      message != state.provider_messages.end()) {
    std::string text = message->second.text;
    if (!message->second.detail.empty()) text += " " + message->second.detail;
    details = std::move(details).child(
        small_text(text, view, message->second.is_error ? kErrorRed : p.muted)
            .key("message-" + id));
  }
  return std::move(details).child(small_text(t(state, "voiceAi.keychain"), view, p.muted));
}

// The provider's readiness from the last refresh; nothing until one came.
Element status_badge(const SettingsWindowState& state, const SettingsView& view,
                     const std::string& id) {
  const auto found = state.provider_statuses.find(id);
  if (found == state.provider_statuses.end()) return Element();
  const bool ready = found->second.state == speech::ReadinessState::Ready;
  return ui::text_line(
             t(state, speech::readiness_badge_key(static_cast<std::uint8_t>(found->second.state))),
             11, 500, 16.5f, ready ? view.palette.accent : view.palette.muted)
      .key("status-" + id);
}

Element provider_entry(const SettingsWindowState& state, const SettingsView& view,
                       const speech::ProviderInfo& provider, bool selected) {
  const ui::Palette& p = view.palette;
  const std::string id = provider.id;
  Element dot = Element()
                    .size(14, 14)
                    .radius(7)
                    .border(selected ? p.accent : p.border, selected ? 4.0f : 1.0f)
                    .background(p.background);
  Element line = Element()
                     .key("provider-" + id)
                     .kind_name("radio")
                     .row()
                     .min_height(28)
                     .gap(10)
                     .padding_x(14)
                     .padding_y(8)
                     .align_items(AlignKeyword::center)
                     .cursor(oskel::CursorKind::Pointer)
                     .label(provider_name(state, provider))
                     .child(std::move(dot))
                     .child(ui::flex_fill(ui::text_line(provider_name(state, provider), 13,
                                                        view.weight, 16, p.text)))
                     .child(status_badge(state, view, id))
                     .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                         Point) { choose_voice_provider(s, id); });
  Element entry = Element().column().child(std::move(line));
  if (selected && state.expanded_provider == id)
    entry = std::move(entry).child(provider_details(state, view, provider));
  return entry;
}

std::string shown_provider(const SettingsWindowState& state) {
  const std::string& chosen = state.voice_step == VoiceStep::transcribe
                                  ? state.settings.transcribe_provider
                                  : state.settings.cleanup_provider;
  const speech::Step step = state.voice_step == VoiceStep::transcribe ? speech::Step::transcription
                                                                      : speech::Step::cleanup;
  for (const speech::ProviderInfo* provider :
       speech::providers_for_step(speech::provider_catalog(), step))
    if (provider->id == chosen && !provider->unavailable) return chosen;
  return state.voice_step == VoiceStep::transcribe ? "auto" : "";
}

Element provider_groups(const SettingsWindowState& state, const SettingsView& view) {
  const speech::Step step = state.voice_step == VoiceStep::transcribe ? speech::Step::transcription
                                                                      : speech::Step::cleanup;
  const std::string shown = shown_provider(state);
  Element list = Element().kind_name("radiogroup").column();
  for (const bool local : {true, false}) {
    std::vector<Element> rows;
    for (const speech::ProviderInfo* provider :
         speech::providers_for_step(speech::provider_catalog(), step))
      if (provider->is_local == local && !provider->unavailable)
        rows.push_back(provider_entry(state, view, *provider, provider->id == shown));
    if (!rows.empty())
      list = std::move(list).child(setting_row_wide(
          view, t(state, local ? "voiceAi.group.local.win" : "voiceAi.group.cloud"), std::nullopt,
          false, std::move(rows)));
  }
  std::vector<const speech::ProviderInfo*> soon;
  for (const speech::ProviderInfo* provider :
       speech::providers_for_step(speech::provider_catalog(), step))
    if (provider->unavailable) soon.push_back(provider);
  if (soon.empty()) return list;
  const std::string header = std::string(state.soon_expanded ? "\u25BE " : "\u25B8 ") +
                             t(state, "voiceAi.group.soon") + " (" + std::to_string(soon.size()) +
                             ")";
  list = std::move(list).child(
      Element()
          .key("voice-soon")
          .kind_name("button")
          .row()
          .padding_x(4)
          .margin_top(12)
          .padding_bottom(8)
          .cursor(oskel::CursorKind::Pointer)
          .child(ui::text_line(header, 12, 600, 18, with_alpha(view.palette.text, 0.85f)))
          .on_press<SettingsWindowState>(
              [](SettingsWindowState& s, HandlerContext&, Point) { soon_toggle_press(s); }));
  if (!state.soon_expanded) return list;
  std::vector<Element> rows;
  for (const speech::ProviderInfo* provider : soon)
    rows.push_back(provider_entry(state, view, *provider, provider->id == shown));
  return std::move(list).child(
      setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows)));
}

// A user can always turn suggestions off, even when they cannot run now.
Element tag_suggestion_card(const SettingsWindowState& state, const SettingsView& view) {
  const bool available = tag_suggestions_available(state);
  const bool on = state.settings.suggest_tags;
  std::string hint = t(state, "voiceAi.suggestTagsHint.win");
  if (!available) hint += " " + t(state, "voiceAi.suggestTagsNeedsLocal");
  SettingRow row = setting_row("suggest-tags", t(state, "voiceAi.suggestTags"), view);
  row = setting_row_place(std::move(row), view, hint, false);
  row.controls.push_back(
      setting_switch(view, "suggest-tags-switch", on, !(available || on), &suggest_tags_press)
          .label(t(state, "voiceAi.suggestTags")));
  std::vector<Element> rows;
  rows.push_back(setting_row_finish(std::move(row), state, view));
  return setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows));
}

// The providers dictation tries in order, then what happens when all fail.
Element chain_card(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  const std::string title = t(state, "voiceAi.chain");
  Element line = Element()
                     .key("voice-chain")
                     .kind_name("list")
                     .label(title)
                     .row()
                     .gap(6)
                     .padding(12)
                     .align_items(AlignKeyword::center);
  const auto pill = [&](std::string text) {
    return Element()
        .row()
        .padding_x(8)
        .height(22)
        .radius(999)
        .align_items(AlignKeyword::center)
        .background(p.fill)
        .border(p.border, 1)
        .child(ui::text_line(text, 11.5f, view.weight, 17.25f, p.muted));
  };
  for (const std::string& id : voice_step_chain(state.settings, state.voice_step)) {
    const speech::ProviderInfo* provider = speech::find_provider(id);
    line = std::move(line)
               .child(pill(provider ? provider_name(state, *provider) : id))
               .child(ui::text_line("\u2192", 11.5f, view.weight, 17.25f, p.muted));
  }
  line = std::move(line).child(pill(t(
      state, state.voice_step == VoiceStep::transcribe ? "voiceAi.end.error" : "voiceAi.end.raw")));
  std::vector<Element> rows;
  rows.push_back(std::move(line));
  return setting_row_wide(view, title, std::nullopt, false, std::move(rows));
}

std::string size_text(const SettingsWindowState& state, std::uint64_t bytes) {
  speech::ModelOption option;
  option.size_bytes = bytes;
  const std::string_view code =
      state.ui_language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[state.ui_language] : "en";
  return speech::model_meta_text(option, code, i18n::translator(state.ui_language));
}

std::vector<Element> model_controls(const SettingsWindowState& state, const SettingsView& view,
                                    const speech::LocalModel& model, bool in_use) {
  const ui::Palette& p = view.palette;
  const std::string id = model.id;
  const auto record = state.downloads.find(id);
  const LocalDownload download = record == state.downloads.end() ? LocalDownload{} : record->second;
  std::vector<Element> controls;
  switch (download.state) {
    case speech::ModelFileState::downloading: {
      const double percent =
          model.size == 0
              ? 0
              : std::min(100.0, std::round(100.0 * static_cast<double>(download.received) /
                                           static_cast<double>(model.size)));
      if (state.use_when_ready == id)
        controls.push_back(ui::text_line(t(state, "localModels.switchesWhenReady"), 11.5f,
                                         view.weight, 17.25f, p.muted));
      controls.push_back(ui::text_line(t(state, "localModels.downloading",
                                         {{"percent", std::to_string(static_cast<int>(percent))}}),
                                       11.5f, view.weight, 17.25f, p.muted));
      controls.push_back(
          setting_icon_button(view, "cancel-" + id, "lucide-x", t(state, "localModels.cancel"))
              .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&, Point) {
                cancel_local_download(s, id);
              }));
      return controls;
    }
    case speech::ModelFileState::verifying:
      controls.push_back(
          ui::text_line(t(state, "localModels.verifying"), 11.5f, view.weight, 17.25f, p.muted));
      return controls;
    case speech::ModelFileState::present:
      if (in_use) {
        controls.push_back(
            Element()
                .row()
                .gap(4)
                .align_items(AlignKeyword::center)
                .child(oskel::icon_element("lucide-check", 14).color(p.accent))
                .child(ui::text_line(t(state, "localModels.inUse"), 11.5f, 500, 17.25f, p.accent)));
      } else {
        controls.push_back(
            setting_button(view, "pick-use-" + id, t(state, "localModels.use"), ButtonLook::primary)
                .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&,
                                                    Point) { use_local_model(s, id); }));
      }
      controls.push_back(
          setting_icon_button(view, "delete-" + id, "lucide-trash-2",
                              t(state, "localModels.delete") + " " + model.name)
              .tooltip(t(state, "localModels.delete"))
              .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&, Point) {
                delete_local_model(s, id);
              }));
      return controls;
    case speech::ModelFileState::absent:
      break;
  }
  if (download.failed)
    controls.push_back(
        ui::text_line(t(state, "voiceAi.status.error"), 11.5f, 500, 17.25f, kErrorRed));
  controls.push_back(
      setting_button(view, "download-" + id, t(state, "localModels.download"),
                     ButtonLook::secondary, "lucide-download")
          .on_press<SettingsWindowState>([id](SettingsWindowState& s, HandlerContext&, Point) {
            request_model_download(s, id, false);
          }));
  return controls;
}

// The languages the user speaks, each removable, and a menu to add one.
Element spoken_row(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  Element chips = Element().row().gap(6).align_items(AlignKeyword::center);
  for (const std::string& code : spoken_languages(state)) {
    const std::string name = i18n::language_display_name(code, state.ui_language);
    chips = std::move(chips).child(
        Element()
            .key("spoken-" + code)
            .row()
            .height(24)
            .padding_x(8)
            .gap(4)
            .radius(999)
            .align_items(AlignKeyword::center)
            .background(p.fill)
            .child(ui::text_line(name, 12, 500, 18, p.text))
            .child(Element()
                       .key("spoken-remove-" + code)
                       .kind_name("button")
                       .size(16, 16)
                       .radius(8)
                       .centred()
                       .cursor(oskel::CursorKind::Pointer)
                       .label(t(state, "localModels.removeLanguage", {{"language", name}}))
                       .child(oskel::icon_element("lucide-x", 12).color(p.muted))
                       .on_press<SettingsWindowState>(
                           [code](SettingsWindowState& s, HandlerContext&, Point) {
                             remove_spoken_language(s, code);
                           })));
  }
  chips = std::move(chips).child(
      setting_icon_button(view, "spoken-add", "lucide-plus", t(state, "localModels.addLanguage"))
          .radius(999)
          .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&, Point) {
            std::vector<SettingsMenuItem> items;
            for (const std::string& code : speech::local_model_languages())
              items.push_back(
                  {code, i18n::language_display_name(code, s.ui_language), true, false});
            open_settings_menu(s, "spoken-add", std::move(items), "",
                               [](SettingsWindowState& st, const std::string& code,
                                  oskel::WindowRequests&) { add_spoken_language(st, code); });
          }));
  SettingRow row = setting_row("spoken", t(state, "localModels.youSpeak"), view);
  row.below = std::move(chips).padding_top(8);
  return setting_row_finish(std::move(row), state, view);
}

// The whole catalogue's order and the on-disk-only switch.
Element local_list_toolbar(const SettingsWindowState& state, const SettingsView& view) {
  const std::vector<std::string>& languages = state.list_languages;
  const std::string accuracy_language = i18n::language_display_name(
      languages.empty() ? std::string("en") : languages.front(), state.ui_language);
  const auto sort_items = [](const SettingsWindowState& s, const std::string& language) {
    std::vector<SettingsMenuItem> items;
    for (const std::string_view value : kLocalSortValues) {
      const std::string label = value == "recommended" ? t(s, "localModels.recommended")
                                : value == "size"      ? t(s, "localModels.sortSize")
                                : value == "speed"
                                    ? t(s, "localModels.sortSpeed")
                                    : t(s, "localModels.sortAccuracy", {{"language", language}});
      items.push_back({std::string(value), label, true, false});
    }
    return items;
  };
  const std::vector<SettingsMenuItem> items = sort_items(state, accuracy_language);
  std::vector<std::string> labels;
  std::string shown;
  for (const SettingsMenuItem& item : items) {
    labels.push_back(item.label);
    if (item.value == local_sort_value(state.local_sort)) shown = item.label;
  }
  Element sort =
      setting_combobox(view, "pick-sort", shown, labels)
          .on_press<SettingsWindowState>([sort_items, accuracy_language](SettingsWindowState& s,
                                                                         HandlerContext&, Point) {
            open_settings_menu(
                s, "pick-sort", sort_items(s, accuracy_language), local_sort_value(s.local_sort),
                [](SettingsWindowState& st, const std::string& value, oskel::WindowRequests&) {
                  st.local_sort = local_sort_from_value(value);
                });
          });
  const ui::Palette& p = view.palette;
  Element search = text_field(
      state, view, std::string(kLocalSearchKey), t(state, "localModels.searchModels"), false,
      oskel::edit_accessor<SettingsWindowState>([](SettingsWindowState& s) -> oskel::EditModel& {
        return s.field_models[std::string(kLocalSearchKey)];
      }));
  Element order =
      Element()
          .row()
          .gap(10)
          .align_items(AlignKeyword::center)
          .child(ui::text_line(t(state, "localModels.sortBy"), 11.5f, view.weight, 17.25f, p.text))
          .child(std::move(sort))
          .child(setting_switch(
              view, "pick-downloaded", state.local_downloaded_only, false,
              [](SettingsWindowState& s, bool was_on) { s.local_downloaded_only = !was_on; }))
          .child(ui::text_line(t(state, "localModels.downloadedOnly"), 11.5f, view.weight, 17.25f,
                               p.text));
  return Element()
      .key("local-toolbar")
      .column()
      .gap(6)
      .padding(10)
      .child(std::move(search))
      .child(std::move(order));
}

Element browse_row(const SettingsWindowState& state, const SettingsView& view) {
  const std::string label = state.show_all_models ? t(state, "localModels.hideAll")
                                                  : t(state, "localModels.browseAll",
                                                      {{"count", page_catalogue(state).size()}});
  return Element().row().padding(10).child(
      setting_button(view, "local-browse", label, ButtonLook::secondary)
          .on_press<SettingsWindowState>(
              [](SettingsWindowState& s, HandlerContext&, Point) { browse_all_press(s); }));
}

Element local_models(const SettingsWindowState& state, const SettingsView& view) {
  const speech::SpeechModelChoices choices(state.settings.speech_models.begin(),
                                           state.settings.speech_models.end());
  const speech::LocalModel* current = speech::selected_local_model(choices);
  const bool local_chosen = state.settings.transcribe_provider == "local";
  std::vector<Element> rows;
  for (const speech::LocalModel* listed : listed_local_models(state)) {
    const speech::LocalModel& model = *listed;
    const bool in_use = local_chosen && current && current->id == model.id;
    speech::ModelOption option;
    option.size_bytes = model.size;
    option.languages = model.languages;
    const std::string_view code = state.ui_language < i18n::kUiLanguageCount
                                      ? i18n::kUiLanguageCodes[state.ui_language]
                                      : "en";
    const std::string meta =
        speech::model_meta_text(option, code, i18n::translator(state.ui_language));
    SettingRow row = setting_row("model-" + model.id, model.name, view);
    row = setting_row_place(std::move(row), view, meta, true);
    row.controls = model_controls(state, view, model, in_use);
    rows.push_back(setting_row_finish(std::move(row), state, view));
  }
  if (rows.empty())
    rows.push_back(ui::text_line(t(state, "localModels.noModels"), 11.5f, view.weight, 15.8125f,
                                 view.palette.muted)
                       .wrap()
                       .padding_x(12)
                       .padding_y(8));
  if (state.show_all_models) rows.insert(rows.begin(), local_list_toolbar(state, view));
  rows.insert(rows.begin(), spoken_row(state, view));
  rows.push_back(browse_row(state, view));
  return setting_row_wide(view, t(state, "voiceAi.group.local.win"), std::nullopt, false,
                          std::move(rows));
}

Element vocabulary_card(const SettingsWindowState& state, const SettingsView& view) {
  std::vector<Element> rows;
  {
    SettingRow row = setting_row("dictionary", t(state, "voiceAi.dictionary"), view);
    row = setting_row_place(std::move(row), view, t(state, "voiceAi.dictionaryHint"), false);
    row.controls.push_back(text_field(
        state, view, "dictionary", t(state, "voiceAi.dictionaryPlaceholder"), false,
        oskel::edit_accessor<SettingsWindowState>(
            [](SettingsWindowState& s) -> oskel::EditModel& { return dictionary_model(s); }),
        oskel::edit_notify<SettingsWindowState>(
            [](SettingsWindowState& s, HandlerContext&) { dictionary_submit(s); }),
        state.settings.dictionary));
    rows.push_back(setting_row_finish(std::move(row), state, view));
  }
  {
    SettingRow row = setting_row("snippets", t(state, "voiceAi.snippets"), view);
    row = setting_row_place(std::move(row), view, t(state, "voiceAi.snippetsHint"), false);
    row.controls.push_back(text_field(
        state, view, "snippets", t(state, "voiceAi.snippetsPlaceholder"), false,
        oskel::edit_accessor<SettingsWindowState>(
            [](SettingsWindowState& s) -> oskel::EditModel& { return snippets_model(s); }),
        {}, state.settings.snippets));
    Element save =
        setting_button(view, "save-snippets", t(state, "action.save"), ButtonLook::primary);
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
  Element page =
      Element()
          .key("row-speech")
          .column()
          .child(ui::text_line(t(state, "voiceAi.lede"), 12.5f, view.weight, 17.1875f, p.muted)
                     .wrap()
                     .max_width(403)
                     .padding_bottom(8))
          .child(step_tabs(state, view));
  if (state.voice_step == VoiceStep::cleanup) {
    SettingRow row = setting_row("speech-cleanup-clean", t(state, "voiceAi.clean"), view);
    row = setting_row_place(std::move(row), view, t(state, "voiceAi.cleanHint"), false);
    row.controls.push_back(setting_switch(view, "clean-switch", state.settings.clean_transcripts,
                                          false, [](SettingsWindowState& s, bool was_on) {
                                            core::Settings edited = s.settings;
                                            edited.clean_transcripts = !was_on;
                                            commit_settings(s, std::move(edited));
                                          }));
    std::vector<Element> rows;
    rows.push_back(setting_row_finish(std::move(row), state, view));
    page = std::move(page).child(
        setting_row_wide(view, std::nullopt, std::nullopt, false, std::move(rows)));
  }
  page = std::move(page).child(provider_groups(state, view));
  if (state.voice_step == VoiceStep::transcribe || state.settings.clean_transcripts)
    page = std::move(page).child(chain_card(state, view));
  if (state.voice_step == VoiceStep::transcribe) {
    page = std::move(page).child(local_models(state, view));
    page = std::move(page).child(vocabulary_card(state, view));
  }
  return std::move(page).child(tag_suggestion_card(state, view));
}

Element large_download_dialog(const SettingsWindowState& state, const SettingsView& view) {
  if (!state.pending_large_download) return Element();
  const speech::LocalModel* model =
      speech::find_local_model(page_catalogue(state), state.pending_large_download->model_id);
  if (!model) return Element();
  const ui::Palette& p = view.palette;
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
          .child(setting_button(view, "large-no", t(state, "localModels.notNow"),
                                ButtonLook::secondary)
                     .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                       Point) { dismiss_large_download(s); }))
          .child(setting_button(view, "large-yes", t(state, "localModels.download"),
                                ButtonLook::primary, "lucide-download")
                     .on_press<SettingsWindowState>([](SettingsWindowState& s, HandlerContext&,
                                                       Point) { confirm_large_download(s); }));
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
  return Element()
      .key("local-scrim")
      .fill()
      .absolute(0.0f, 0.0f, std::nullopt, std::nullopt)
      .centred()
      .background(oskel::Color{0, 0, 0, 0.35f})
      .child(std::move(panel))
      .on_press<SettingsWindowState>(
          [](SettingsWindowState& s, HandlerContext&, Point) { dismiss_large_download(s); });
}

}  // namespace kiv::settings_window
