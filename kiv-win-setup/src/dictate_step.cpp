#include <algorithm>
#include <cctype>
#include <cmath>

#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/setup_tasks.h"
#include "kiv-win-setup/setup_text.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel/edit_binding.h"

namespace kiv::setup {

namespace {

using core::PermissionKind;
using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

struct DictateFacts {
  bool input_ok = true;
  bool permissions_ok = false;
  bool speech_ready = false;
  bool uses_chord = false;
  std::string keys;
};

DictateFacts dictate_facts(const OnboardState& state) {
  DictateFacts facts;
  const core::PermissionRow* input = nullptr;
  const core::PermissionRow* microphone = nullptr;
  for (const core::PermissionRow& row : state.permissions) {
    if (row.kind == PermissionKind::input && !input) input = &row;
    if (row.kind == PermissionKind::microphone && !microphone) microphone = &row;
  }
  facts.input_ok = !input || input->granted;
  facts.permissions_ok = facts.input_ok && microphone && microphone->granted;
  if (state.engine)
    facts.speech_ready = state.engine->kind == EngineKind::cloud ||
                         state.model_download.phase == DownloadPhase::ready;
  facts.uses_chord = !state.settings.fn_dictate && !state.settings.dictate_capture.empty();
  if (facts.uses_chord)
    facts.keys = chord_list_label(state.settings.dictate_capture, interface_language(state));
  return facts;
}

const speech::LocalModel* chosen_model(const core::Settings& settings) {
  speech::SpeechModelChoices choices(settings.speech_models.begin(), settings.speech_models.end());
  return speech::selected_local_model(choices);
}

Element caption(std::string_view text, const OnboardState& state, const ui::Palette& p) {
  return ui::text_line(text, 12, onboard_weight(state), 16.5f, p.muted).wrap();
}

void on_download_speech(OnboardState& state) {
  if (!state.engine || state.engine->kind != EngineKind::on_device) return;
  if (state.model_download_started && state.model_download.phase != DownloadPhase::failed) return;
  state.model_download_started = true;
  start_download_model_task(state);
}

Element engine_section(const OnboardState& state, const ui::Palette& p) {
  if (state.engine->kind == EngineKind::cloud)
    return caption(onboard_text(state, "onboard.engineCloud"), state, p);
  const speech::LocalModel* model = chosen_model(state.settings);
  const std::string size =
      model ? model_size_text(model->size, interface_language(state)) : std::string();
  const ModelDownloadStatus& download = state.model_download;
  std::string text;
  if (!state.model_download_started)
    text = onboard_text(state, "onboard.engineDownload", {{"size", size}});
  else if (download.phase == DownloadPhase::downloading && download.total > 0)
    text = onboard_text(state, "onboard.modelPercent",
                        {{"percent", std::to_string(download_percent(state).value_or(0))}});
  else if (download.phase == DownloadPhase::ready)
    text = onboard_text(state, "onboard.modelReady");
  else if (download.phase == DownloadPhase::failed)
    text = onboard_text(state, "onboard.modelError");
  else
    text = onboard_text(state, "onboard.modelDownloading");
  Element row = Element()
                    .key("engine")
                    .row()
                    .gap(12)
                    .align_items(AlignKeyword::center)
                    .child(ui::flex_fill(caption(text, state, p)).min_width(0));
  if (!state.model_download_started || download.phase == DownloadPhase::failed)
    row = std::move(row).child(onboarding_button("download", onboard_text(state, "common.download"),
                                                 ButtonStyle::outlined, ButtonSize::small, false, p)
                                   .kind_name("button")
                                   .on_press<OnboardState>([](OnboardState& s, HandlerContext&,
                                                              Point) { on_download_speech(s); }));
  Element section = Element().column().child(std::move(row));
  if (const auto percent = download_percent(state); percent && *percent <= 99)
    section = std::move(section).child(onboarding_progress_bar(*percent, p).margin_top(6));
  return section;
}

Element conflict_card(const OnboardState& state, const ui::Palette& p) {
  const ConflictApp* app = state.conflict_apps.empty() ? nullptr : &state.conflict_apps.front();
  const bool uses_chord = !state.settings.fn_dictate && !state.settings.dictate_capture.empty();
  const bool switched = uses_chord && (app || state.previous_dictate_chords);
  const float weight = onboard_weight(state);
  Element lines = Element().column().gap(2);
  if (app)
    lines = std::move(lines).child(
        ui::text_line(onboard_text(state, "fnConflict.app", {{"name", app->display_name}}), 13,
                      weight, 19.5f, p.text)
            .wrap());
  if (switched) {
    const std::string text = onboard_text(
        state, "fnConflict.switched",
        {{"keys", chord_list_label(state.settings.dictate_capture, interface_language(state))}});
    lines =
        std::move(lines).child(app ? ui::text_line(text, 11.5f, weight, 15.8125f, p.muted).wrap()
                                   : ui::text_line(text, 13, weight, 19.5f, p.text).wrap());
  }
  Element actions = Element().key("fn-conflict-actions").row().gap(6).margin_top(8);
  if (switched)
    actions = std::move(actions).child(
        onboarding_button("fn-change", onboard_text(state, "common.change"), ButtonStyle::plain,
                          ButtonSize::small, false, p)
            .kind_name("button")
            .on_press<OnboardState>([](OnboardState& s, HandlerContext&, Point) {
              if (s.host_sink.open_settings_at) s.host_sink.open_settings_at("dictate");
            }));
  else
    actions = std::move(actions).child(
        onboarding_button("fn-other-key", onboard_text(state, "fnConflict.useOther"),
                          ButtonStyle::accent, ButtonSize::small, false, p)
            .kind_name("button")
            .on_press<OnboardState>(
                [](OnboardState& s, HandlerContext&, Point) { switch_dictate_key(s); }));
  actions = std::move(actions).child(
      onboarding_button("fn-keep", onboard_text(state, "fnConflict.keepFn"), ButtonStyle::outlined,
                        ButtonSize::small, false, p)
          .kind_name("button")
          .on_press<OnboardState>(
              [](OnboardState& s, HandlerContext&, Point) { keep_dictate_key(s); }));
  return Element()
      .key("fn-conflict")
      .column()
      .background(p.surface)
      .border(p.border, 1)
      .radius(10.9f)
      .padding_x(12)
      .padding_y(10)
      .child(std::move(lines))
      .child(std::move(actions));
}

oskel::EditModel& try_text_lens(OnboardState& state) {
  return state.try_text;
}

Element try_frame(const OnboardState& state, const DictateFacts& facts, const ui::Palette& p) {
  std::string placeholder;
  bool usable = true;
  if (facts.permissions_ok && facts.speech_ready && facts.uses_chord)
    placeholder = onboard_text(state, "onboard.placeholderKeys", {{"keys", facts.keys}});
  else if (facts.permissions_ok && facts.speech_ready)
    placeholder = onboard_text(state, "onboard.placeholder");
  else if (facts.permissions_ok) {
    placeholder = onboard_text(state, "onboard.placeholderDownload");
    usable = false;
  } else if (state.engine && state.engine->kind == EngineKind::cloud) {
    placeholder = onboard_text(state, "onboard.placeholderAllow");
    usable = false;
  } else {
    placeholder = onboard_text(state, "onboard.placeholderWait");
    usable = false;
  }
  oskel::TextStyle style;
  style.font_size = 13;
  style.weight = onboard_weight(state);
  style.line_height = 19.5f;
  // A box that cannot be used takes no focus or input: only its
  // placeholder is drawn.
  Element box =
      usable ? oskel::text_box_element(state.try_text, style)
                   .key("spoken")
                   .fill_width()
                   .wrap()
                   .color(p.text)
                   .selection_color(ui::selection_wash(p))
                   .hint(placeholder)
                   .edits<OnboardState>(try_text_lens)
             : ui::text_line(placeholder, 13, style.weight, 19.5f, p.muted).key("spoken").wrap();
  if (box.edit_binding) box.edit_binding->hint_color = p.muted;
  Element frame = ui::width_fraction(Element().key("spoken-frame").column(), 1)
                      .min_height(64)
                      .padding_x(11)
                      .padding_y(7)
                      .background(p.surface)
                      .border(p.border, 1)
                      .radius(10.9f)
                      .child(std::move(box));
  return usable ? std::move(frame) : std::move(frame).opacity(0.6f);
}

}  // namespace

void keep_dictate_key(OnboardState& state) {
  state.conflict_dismissed = true;
  std::optional<keys::ChordList> saved = std::move(state.previous_dictate_chords);
  state.previous_dictate_chords.reset();
  state.settings.fn_dictate = false;
  if (saved) state.settings.dictate_capture = std::move(*saved);
  for (const ConflictApp& app : state.conflict_apps) {
    auto& dismissed = state.settings.fn_conflict_dismissed;
    if (std::find(dismissed.begin(), dismissed.end(), app.id) == dismissed.end())
      dismissed.push_back(app.id);
  }
  commit_settings(state);
}

std::string model_size_text(std::uint64_t bytes, i18n::UiLanguage language) {
  speech::ModelOption option;
  option.size_bytes = bytes;
  const std::string_view code =
      language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[language] : "en";
  return speech::model_meta_text(option, code,
                                 [language](std::string_view key, std::span<const i18n::Arg> args) {
                                   return i18n::i18n_translate(language, key, args);
                                 });
}

std::optional<int> download_percent(const OnboardState& state) {
  if (!state.model_download_started) return std::nullopt;
  const ModelDownloadStatus& download = state.model_download;
  if (download.phase == DownloadPhase::ready) return 100;
  if (download.phase != DownloadPhase::downloading || download.total == 0) return std::nullopt;
  const double percent =
      std::round(static_cast<double>(download.done) / static_cast<double>(download.total) * 100.0);
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

Element dictate_step_view(const OnboardState& state, const ui::Palette& p) {
  const DictateFacts facts = dictate_facts(state);
  const float weight = onboard_weight(state);
  Element body = Element().column().margin_top(20).gap(10);
  if (facts.input_ok && state.input_missing_on_entry)
    body = std::move(body).child(restart_row(state, onboard_text(state, "onboard.restartHint"), p));
  const bool has_conflict = !state.conflict_apps.empty();
  const bool switched = facts.uses_chord && (has_conflict || state.previous_dictate_chords);
  if (!state.conflict_dismissed && (has_conflict || switched))
    body = std::move(body).child(conflict_card(state, p));
  body = std::move(body).child(
      microphone_row(state, PermissionKind::microphone, std::nullopt, std::nullopt, false, p));
  if (state.engine) body = std::move(body).child(engine_section(state, p));
  body = std::move(body).child(try_frame(state, facts, p));
  std::string_view tried = state.try_text.text;
  while (!tried.empty() && std::isspace(static_cast<unsigned char>(tried.front())))
    tried.remove_prefix(1);
  if (!tried.empty())
    body = std::move(body).child(onboarding_success_note(onboard_text(state, "onboard.heard"), p));
  const std::string lead =
      facts.uses_chord ? onboard_text(state, "onboard.dictateLeadKeys", {{"keys", facts.keys}})
                       : onboard_text(state, "onboard.dictateLead");
  return Element()
      .column()
      .child(onboarding_step_title(onboard_text(state, "onboard.dictate"), p))
      .child(onboarding_lead_text(lead, p, weight))
      .child(std::move(body));
}

}  // namespace kiv::setup
