// The voice panel's element tree: a black notch hanging from the top of the
// display (dictation, voice edit, the copied notice) or a pill (voice
// notes), holding the row of the take's phase: the meter while recording,
// the status while working, the problem with its button, or the notice.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "kiv-app/main_window_view.h"
#include "kiv-app/notch_surface.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/model_labels.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/palette.h"
#include "kiv-ui/text_utilities.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::Color;
using oskel::Element;
using panels::VoicePhase;

// What the view reads of the shared model, under one lock.
struct ViewSettings {
  i18n::UiLanguage language = i18n::kEnglish;
  float weight = 400;
  core::Settings settings;
};

ViewSettings read_settings(const VoiceWindowState& state) {
  ViewSettings read;
  if (!state.model) return read;
  auto model = state.model->lock();
  read.language = model->language;
  read.settings = model->settings;
  read.weight = text_weight(model->settings);
  return read;
}

// The handler keeps its own copy of `body` and passes it the state at press time, so a body needs
// no captures that could outlive the tree it was built in.
template <class F>
Element on_panel_press(Element element, F body) {
  return std::move(element).on_press<VoiceWindowState>(
      [body](VoiceWindowState& state, oskel::HandlerContext&, oskel::Point) { body(state); });
}

// Serves as the x of each row, whatever its key and label say: discarding a take and dismissing a
// notice both go through end_take.
Element discard_button(const ui::Palette& palette, i18n::UiLanguage language, std::string_view key,
                       std::string_view label_key) {
  return on_panel_press(
      notch_icon_button(key, "lucide-x", false, i18n::i18n_translate(language, label_key), palette),
      [](VoiceWindowState& state) {
        if (state.panel) state.panel->end_take();
      });
}

// The zero minimum width lets the line shrink below its text's natural width; without it a long
// text could push the buttons aside instead of truncating.
Element message_line(std::string_view text, float weight, const ui::Palette& palette) {
  return ui::flex_fill(ui::text_line(text, 12, weight, 18, palette.muted).single_line().truncate())
      .min_width(0);
}

// The status may hold the marker itself or its text already translated, so both are compared. The
// second test works only in the language passed in.
bool model_needed(const std::string& status, i18n::UiLanguage language) {
  if (status == panels::kSpeechModelNeeded) return true;
  auto key = i18n::message_translation_key(panels::kSpeechModelNeeded);
  return key && status == i18n::i18n_translate(language, *key);
}

// Picks the text by phase first: Denied ignores the status, and Failed adds it after a colon, as
// in the translated message followed by ": no input device". Any other phase, which through `body`
// means Error, goes by the status itself.
std::string problem_text(const panels::VoicePanelState& panel, const ViewSettings& read) {
  const auto language = read.language;
  if (panel.phase() == VoicePhase::Denied) return i18n::i18n_translate(language, "voice.micOff");
  if (panel.phase() == VoicePhase::Failed) {
    std::string text = i18n::i18n_translate(language, "voice.recordFailed");
    if (!panel.status().empty()) text += ": " + panel.status();
    return text;
  }
  const std::string& status = panel.status();
  // Tested before the general lookup below, because the marker may have a translation key too and
  // would then get the plain message instead of one that depends on the chosen speech models.
  if (status == panels::kSpeechModelNeeded) {
    speech::SpeechModelChoices choices(read.settings.speech_models.begin(),
                                       read.settings.speech_models.end());
    const std::string_view code =
        language < i18n::kUiLanguageCount ? i18n::kUiLanguageCodes[language] : "en";
    return speech::model_needed_text(choices, code, i18n::translator(language));
  }
  if (status.empty()) return i18n::i18n_translate(language, "voice.transcribeFailed");
  if (auto key = i18n::message_translation_key(status)) return i18n::i18n_translate(language, *key);
  return status;
}

// The button's label follows the phase, but its press runs voice_primary_action with nothing but
// the state. That function has to reach the same verdict as the label: settings, download or
// another try.
Element problem_row(const panels::VoicePanelState& panel, const ViewSettings& read,
                    const ui::Palette& palette) {
  const auto language = read.language;
  std::string_view button = "common.retry";
  if (panel.phase() == VoicePhase::Denied)
    button = "voice.settings";
  else if (panel.phase() == VoicePhase::Error && model_needed(panel.status(), language))
    button = "common.download";
  // The row may be narrower than its message, which then truncates rather
  // than pushing the buttons out of the pill.
  return ui::flex_fill(
      Element()
          .key("problem")
          .row()
          .min_width(0)
          .gap(8)
          .align_items(oskel::AlignKeyword::center)
          .child(message_line(problem_text(panel, read), read.weight, palette))
          .child(on_panel_press(
              notch_text_button("retry", i18n::i18n_translate(language, button), palette),
              [](VoiceWindowState& state) { voice_primary_action(state); }))
          .child(discard_button(palette, language, "discard", "voice.discard")));
}

Element notice_row(const panels::VoicePanelState& panel, const ViewSettings& read,
                   const ui::Palette& palette) {
  const auto language = read.language;
  return ui::flex_fill(
      Element()
          .key("notice")
          .row()
          .min_width(0)
          .gap(8)
          .align_items(oskel::AlignKeyword::center)
          .child(message_line(panel.status(), read.weight, palette))
          .child(on_panel_press(
              notch_text_button("open-settings",
                                i18n::i18n_translate(language, "status.openSettings"), palette),
              [](VoiceWindowState& state) {
                voice_open_settings(state, panels::SettingsPane::access);
              }))
          .child(discard_button(palette, language, "dismiss", "voice.dismiss")));
}

// A level of 0..1 as the bar's height in the 28-point row.
float bar_height(float level) {
  // Rounds to whole percent, 14 to 100, then scales to 28 points: level 0 gives 3.92, 0.5 gives
  // 15.96 and 1 gives 28. Nothing caps a level above 1, so callers have to keep within the range.
  return std::max(1.0f, std::round(level * 86.0f + 14.0f) * 28.0f / 100.0f);
}

// Bound to the live meter, each bar is moved by the levels between builds;
// a build places it where the same levels would.
Element level_meter(const panels::VoicePanelState& panel, const VoiceMeter* live,
                    const ui::Palette& palette) {
  const bool recording = panel.phase() == VoicePhase::Recording;
  const Color color = recording ? palette.accent : with_alpha(palette.muted, 0.35f);
  Element meter =
      ui::flex_fill(Element().key("wave").row().height(28).min_width(0).gap(1).align_items(
          oskel::AlignKeyword::center));
  // The handles in live->bars are read only once the meter is bound. Otherwise the bars are plain
  // elements that change height with each build.
  const bool bound = live && live->bound;
  for (std::size_t i = 0; i < panel.levels().size(); ++i) {
    Element bar =
        ui::flex_fill(Element().height(bar_height(panel.levels()[i])).radius(99).background(color));
    if (bound)
      bar = std::move(bar).live(oskel::live_binding(oskel::LiveKind::frame, live->bars[i]));
    meter = std::move(meter).child(std::move(bar));
  }
  return meter;
}

// Minutes are not folded into hours: 65 gives "1:05" and 3600 gives "60:00".
std::string elapsed_text(std::uint64_t seconds) {
  std::string text = std::to_string(seconds / 60) + ":";
  const std::uint64_t rest = seconds % 60;
  if (rest < 10) text += "0";
  return text + std::to_string(rest);
}

// Only voice notes show a timer; other modes show the key name. The timer's cell stays 32 wide and
// keeps its place, empty, while Working, so the row does not shift as digits change or the phase
// moves on.
Element side_text(const panels::VoicePanelState& panel, const ViewSettings& read,
                  const ui::Palette& palette) {
  if (panel.mode() != panels::VoiceMode::VoiceNote)
    return ui::text_line("Esc", 11, read.weight, 16.5f, palette.muted).key("side");
  const bool timer = panel.phase() != VoicePhase::Working;
  Element text = ui::text_line(timer ? elapsed_text(panel.elapsed_seconds()) : std::string(), 11,
                               read.weight, 16.5f, palette.muted);
  if (text.text) {
    // Tabular figures give all digits one width, so the time does not jitter. The style is copied
    // and only its feature text replaced, which keeps the rest as set above.
    oskel::TextStyle style = text.text->style;
    style.feature_text = "\"tnum\" 1";
    text = std::move(text).font(std::move(style));
  }
  return Element()
      .key("side")
      .row()
      .width(32)
      .justify_content(oskel::AlignKeyword::end)
      .child(std::move(text));
}

// Children go in from left to right, so the order of calls is the order on screen: dot, status or
// meter, side text, x, and a save button that is there only while recording.
Element main_row(Element pill, const panels::VoicePanelState& panel, const VoiceMeter* live,
                 const ViewSettings& read, const ui::Palette& palette) {
  const bool recording = panel.phase() == VoicePhase::Recording;
  Element dot = Element().key("dot").size(6, 6).radius(3).background(
      recording ? palette.accent : with_alpha(palette.muted, 0.4f));
  // While recording the dot breathes: half to full opacity and back every 2 s.
  if (recording) dot = std::move(dot).loop(oskel::LoopSpec{oskel::Oscillate{0.5f, 1.0f}, 2.0, 0.0});
  pill = std::move(pill).child(std::move(dot));
  // The status takes the meter's place while Working. The tree then has no "wave" node, so
  // voice_meter_move finds nothing to move and returns false.
  if (panel.phase() == VoicePhase::Working)
    pill = std::move(pill).child(
        ui::flex_fill(ui::text_line(panel.status(), 12, read.weight, 18, palette.muted)
                          .single_line()
                          .truncate()
                          .key("label"))
            .min_width(0));
  else
    pill = std::move(pill).child(level_meter(panel, live, palette));
  pill = std::move(pill)
             .child(side_text(panel, read, palette))
             .child(discard_button(palette, read.language, "discard", "voice.discard"));
  if (recording)
    pill = std::move(pill).child(on_panel_press(
        notch_icon_button("save", "lucide-circle-check", true,
                          i18n::i18n_translate(read.language, "voice.save"), palette),
        [](VoiceWindowState& state) {
          if (state.panel) state.panel->finish_take();
        }));
  return pill;
}

// Asking, Recording and Working share main_row through the default case, so a phase added later
// lands there too unless it gets a case of its own.
Element body(Element pill, const panels::VoicePanelState& panel, const VoiceMeter* live,
             const ViewSettings& read, const ui::Palette& palette) {
  switch (panel.phase()) {
    case VoicePhase::Denied:
    case VoicePhase::Error:
    case VoicePhase::Failed:
      return std::move(pill).child(problem_row(panel, read, palette));
    case VoicePhase::Notice:
      return std::move(pill).child(notice_row(panel, read, palette));
    default:
      return main_row(std::move(pill), panel, live, read, palette);
  }
}

// The meter of the sample scenes: three waves.
constexpr std::array<float, panels::kLevelBars> kSampleLevels = {
    0.06f,   0.1715f, 0.2869f, 0.3905f, 0.4670f, 0.5026f, 0.4879f, 0.4190f, 0.2989f, 0.1374f,
    0.1694f, 0.3609f, 0.5338f, 0.6658f, 0.7373f, 0.7275f, 0.6051f, 0.4325f, 0.2328f, 0.0897f,
    0.2720f, 0.4151f, 0.5064f, 0.5402f, 0.5179f, 0.4476f, 0.3425f, 0.2187f};

// Samples are written as positional initializers, so the order of these fields matters: "", false,
// true, true, false in `notch-rest` means no status, not literal, meter on, notch on, content
// hidden.
struct SceneSample {
  const char* name;
  VoicePhase phase;
  panels::VoiceMode mode;
  // A translation key, or the status text itself when `literal`.
  const char* status = "";
  bool literal = false;
  bool meter = false;
  // The notch around a 185 by 32 housing.
  bool notch = false;
  bool content_shown = true;
};

// Two scenes need more than a key: one fills in a percentage, the other appends a cost. They are
// picked by name, so renaming them in the table breaks that link.
std::string sample_status(const SceneSample& sample, i18n::UiLanguage language) {
  const std::string_view name = sample.name;
  if (name == "downloading")
    return i18n::i18n_translate(language, "voice.model", {{"percent", 42}});
  if (name == "notice")
    return i18n::i18n_translate(language, "voice.copiedNotice") + " \u00B7 $0.0012";
  // An empty status is returned as it is, so the `error` scene reaches problem_text's fallback for
  // a missing message.
  if (sample.literal || !*sample.status) return sample.status;
  return i18n::i18n_translate(language, sample.status);
}

// The sample is captured by value, since the table it comes from is gone by the time a scene runs.
oskel::WindowScene voice_scene(SceneSample sample) {
  return {sample.name, [sample](oskel::WindowFrames& frames) {
            auto* voice = oskel::frames_as<oskel::RuntimeFrames<VoiceWindowState>>(frames);
            if (!voice || !voice->state().panel) return;
            VoiceWindowState& state = voice->state();
            const i18n::UiLanguage language =
                state.model ? state.model->lock()->language : i18n::kEnglish;
            panels::VoicePanelSample shown{sample.phase, sample.mode,
                                           sample_status(sample, language), std::nullopt,
                                           sample.meter ? 7u : 0u};
            if (sample.meter) shown.levels = kSampleLevels;
            state.panel->show_sample(std::move(shown));
            panels::VoicePanelLook& look = state.panel->look();
            if (sample.notch) {
              look.expanded = true;
              look.content_shown = sample.content_shown;
              // With this housing voice_panel_view works out a notch 377 wide and 84 high, unless
              // look.width asks for more.
              look.housing = std::pair{185.0f, 32.0f};
            }
            voice->mark_dirty();
          }};
}

}  // namespace

std::vector<oskel::WindowScene> voice_panel_scenes() {
  using panels::VoiceMode;
  const SceneSample samples[] = {
      {"notch-dictating", VoicePhase::Recording, VoiceMode::Dictate, "", false, true, true},
      {"notch-transcribing", VoicePhase::Working, VoiceMode::Dictate, "voice.transcribing", false,
       false, true},
      {"notch-error", VoicePhase::Error, VoiceMode::Dictate, "", false, false, true},
      {"notch-rest", VoicePhase::Recording, VoiceMode::Dictate, "", false, true, true, false},
      {"asking", VoicePhase::Asking, VoiceMode::VoiceNote},
      {"recording", VoicePhase::Recording, VoiceMode::VoiceNote, "", false, true},
      {"dictating", VoicePhase::Recording, VoiceMode::Dictate, "", false, true},
      {"transcribing", VoicePhase::Working, VoiceMode::VoiceNote, "voice.transcribing"},
      {"cleaning", VoicePhase::Working, VoiceMode::VoiceNote, "voice.cleaning"},
      {"downloading", VoicePhase::Working, VoiceMode::VoiceNote},
      {"cost", VoicePhase::Working, VoiceMode::Dictate, "$0.0012", true},
      {"model-needed", VoicePhase::Error, VoiceMode::VoiceNote, "speech-model-needed", true},
      {"error", VoicePhase::Error, VoiceMode::VoiceNote},
      {"denied", VoicePhase::Denied, VoiceMode::VoiceNote},
      {"failed", VoicePhase::Failed, VoiceMode::VoiceNote, "no input device", true},
      {"notice", VoicePhase::Notice, VoiceMode::Dictate},
  };
  std::vector<oskel::WindowScene> scenes;
  for (const SceneSample& sample : samples) scenes.push_back(voice_scene(sample));
  return scenes;
}

// Sets new bar heights on the tree already laid out, without a rebuild. False means the tree does
// not hold the meter as level_meter builds it, and no bar has been touched.
bool voice_meter_move(const oskel::WindowRuntimeCore& core, const VoiceMeter& meter,
                      const std::array<float, panels::kLevelBars>& levels) {
  const std::optional<std::uint32_t> row = oskel::find_live_node_by_key(core, "wave");
  const oskel::NodeList& nodes = core.tree.nodes;
  // The last bar sits at row + count: with 28 bars and the row at node 10 that is node 38, so at
  // least 39 nodes are needed.
  if (!row || *row + levels.size() >= nodes.size()) return false;
  // The bars follow their row in tree order; a bar keeps the place and
  // width the layout gave it and takes its level's height, centred.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Counting on from the row works because the bars have no children; one inside a bar would
    // shift those after it and fail the parent test. All bars are checked before the first is
    // moved, so the meter is never left half updated.
    const oskel::RetainedNode& bar = nodes[*row + 1 + i];
    if (bar.parent != row || bar.taken) return false;
  }
  const float row_height = nodes[*row].rect[3];
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // At level 0.5 a bar is 15.96 high, which in a 28-point row puts its top at 6.02.
    const std::array<float, 4>& place = nodes[*row + 1 + i].rect;
    const float height = bar_height(levels[i]);
    oskel::live_set(*meter.bars[i],
                    oskel::LiveValue{{place[0], (row_height - height) / 2, place[2], height}});
  }
  return true;
}

Element voice_panel_view(oskel::Cx&, const VoiceWindowState& state,
                         oskel::WindowAppearance appearance) {
  if (!state.panel) return Element().key("root").fill();
  panels::VoicePanelState& panel = *state.panel;
  const ViewSettings read = read_settings(state);
  const VoiceMeter* live = state.meter.get();
  const panels::VoicePanelLook& look = panel.look();
  if (look.expanded) {
    // The notch palette takes no appearance, so it does not follow the system's light or dark mode
    // as the pill below does.
    const ui::Palette palette = notch_palette(read.settings);
    float width = 372, height = 84;
    if (look.housing) {
      // The housing's height plus the 52 of the row leaves the row just below it: 32 + 52 = 84,
      // the height used without a housing too.
      width = look.housing->first + 192;
      height = look.housing->second + 52;
    }
    // NaN means no width was set; a real one may widen the notch but not narrow it below the width
    // worked out above.
    if (!std::isnan(look.width)) width = std::max(width, look.width);
    // The 52 here is the same one added to the housing's height and taken off again for the spacer
    // above the row, so the three have to change together.
    Element pill = ui::width_fraction(
        Element().key("pill").row().height(52).gap(6).padding_x(14).padding_bottom(4).align_items(
            oskel::AlignKeyword::center),
        1);
    Element content = ui::height_fraction(
        ui::width_fraction(Element()
                               .column()
                               .child(Element().height(height - 52))
                               .child(body(std::move(pill), panel, live, read, palette)),
                           1),
        1);
    return notch_frame(look.content_shown, look.housing, std::move(content), width, height);
  }
  ui::Palette palette =
      ui::settings_palette(read.settings, appearance == oskel::WindowAppearance::dark);
  Element pill = Element()
                     .key("pill")
                     .row()
                     .fill()
                     .gap(6)
                     .padding_x(8)
                     .align_items(oskel::AlignKeyword::center)
                     .background(palette.background);
  return body(std::move(pill), panel, live, read, palette);
}

}  // namespace kiv::app
