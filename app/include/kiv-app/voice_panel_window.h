#pragma once
// The voice panel's window: the framework side of kiv-win-panels' take
// logic. It owns the panel state, the window behind the panel's handle
// (posting, sizing, placing, showing without focus), the host through which
// a take reaches the speech service, the microphone, the desktop and the
// main application, and the view (a pill for voice notes, a notch at the
// top of the display for dictation, voice edit and the copied notice).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kiv-app/app_state.h"
#include "kiv-speech/dictation/dictation_cost.h"
#include "kiv-speech/dictation/speech_backends.h"
#include "kiv-speech/local/model_store.h"
#include "kiv-speech/local/speech_service.h"
#include "kiv-win-panels/dictation_job.h"
#include "kiv-win-panels/voice_output.h"
#include "kiv-win-panels/voice_panel_handle.h"
#include "kiv-win-panels/voice_take_threads.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"
#include "oskel-runtime/view_context.h"
#include "oskel/key_input.h"
#include "oskel/live_signal.h"
#include "yaml/node.h"

namespace oskel {
struct WindowRuntimeCore;
}

namespace kiv::app {

// The speech work of a take: dictation, the engine's warm-up, the local
// model's download and voice edits. Each call blocks its caller until done
// and may come from any thread.
class VoiceSpeech {
 public:
  virtual ~VoiceSpeech() = default;
  // The dictation job's speech work; a failure comes back as its user text.
  virtual panels::DictationResult dictate(
      const speech::DictationPrefs& settings, const std::string& samples,
      const std::function<void(const panels::DictationStatus&)>& status,
      const speech::CancelToken& cancel) = 0;
  // Warms the chosen engine for the language the settings resolve to.
  virtual void prepare(const speech::DictationPrefs& settings) = 0;
  // Downloads the selected local model; a failure with an empty text when
  // the settings select none.
  virtual speech::DownloadProgress download_model(const speech::DictationPrefs& settings,
                                                  speech::ProgressListener progress) = 0;
  virtual void cancel_model_download(const speech::DictationPrefs& settings) = 0;
  virtual Result<std::string> edit_text(const speech::DictationPrefs& settings,
                                        const std::string& selection,
                                        const std::string& instruction,
                                        const speech::CancelToken& cancel) = 0;
};

// Over the program's speech service (for the warm-up and the downloads)
// and its backends; without backends dictation fails with the speech
// layer's "no engine" text.
std::shared_ptr<VoiceSpeech> voice_speech(std::optional<speech::SpeechService> service,
                                          std::optional<speech::SpeechBackends> backends);

// What the panel's take threads and dictation job use: the microphone, the
// speech work and where text goes out. `voice_services` fills it with the
// real ones; tests replace single members, and one left empty does nothing
// (no speech fails the dictation, no output leaves the text copied).
struct VoiceServices {
  std::shared_ptr<panels::VoiceRecorder> recorder;
  std::shared_ptr<VoiceSpeech> speech;
  std::shared_ptr<panels::VoiceOutput> output;
};

// What the model download's worker thread owns: the settings snapshot the
// speech service finds the model from, the panel that hears of progress and
// the result, and the take whose samples wait for the model.
struct ModelDownloadJob {
  speech::DictationPrefs settings;
  std::shared_ptr<panels::VoicePanelHandle> panel;
  std::shared_ptr<VoiceSpeech> speech;
  panels::VoiceSamples samples;
  std::uint64_t take = 0;
  i18n::UiLanguage language = i18n::kEnglish;
};

// Blocks until the model is in place or has failed. Progress with a known
// total reaches the panel as "voice.model" with its percentage; the result
// goes on into the dictation of the waiting samples, or shows its failure.
void run_model_download_thread(ModelDownloadJob job);

// The microphone of the default ALSA input, the speech service's backends
// and kiv-os' text insertion.
VoiceServices voice_services(const std::optional<speech::SpeechService>& speech);

// The speech settings a dictation reads, copied from the app model.
speech::DictationPrefs dictation_prefs(const core::Settings& settings, bool voice_edit);

// The cost mapping of a voice note: "total", then "transcription" and
// "cleanup" (each "cost" and "model") when the step has figures. A cost
// that is not finite is null, a whole number below 2^53 an integer.
yaml::Node voice_note_cost(const speech::DictationFigures& figures);

class AppVoiceHost;

// The level meter's bars as live values: while the view binds them, a new
// level moves the bars without a view build.
struct VoiceMeter {
  // Each bar's frame in the meter's row.
  std::array<std::shared_ptr<oskel::LiveSignal>, panels::kLevelBars> bars;
  // The view binds its bars to `bars`. Cleared whenever the meter may have
  // moved, until the bars' frames are taken from the layout again.
  bool bound = false;
  VoiceMeter() {
    for (auto& bar : bars) bar = oskel::LiveSignal::make();
  }
};

// The voice window's state in the framework.
struct VoiceWindowState {
  std::shared_ptr<AppVoiceHost> host;
  std::shared_ptr<panels::VoicePanelState> panel;
  ui::SharedAppModel model;
  std::shared_ptr<VoiceMeter> meter = std::make_shared<VoiceMeter>();
};

// Gives the meter's bars the frames of `levels` in the laid-out row, as a
// view build with those levels would place them; false (nothing set) when
// the window shows no meter of that many bars.
bool voice_meter_move(const oskel::WindowRuntimeCore& core, const VoiceMeter& meter,
                      const std::array<float, panels::kLevelBars>& levels);

// What the main application keeps to reach the panel.
struct VoicePanelLink {
  std::shared_ptr<panels::VoicePanelHandle> handle;
  std::shared_ptr<panels::VoiceSharedFlags> flags;
  // The take a hold chord's press started, until the hold's confirmation
  // or its tap keeps it or the press is discarded. The UI thread's own.
  std::optional<panels::VoiceMode> provisional_take{};
};

struct VoicePanelSlot {
  oskel::WindowSlot slot;
  std::shared_ptr<VoicePanelLink> link;
};

// The voice window ("voice"): 280 by 52, hidden until a take shows it.
VoicePanelSlot voice_panel_slot(HostSender host, VoiceServices services);

// The sixteen sample states `--scene` opens, from "notch-dictating" to
// "notice".
std::vector<oskel::WindowScene> voice_panel_scenes();

oskel::Element voice_panel_view(oskel::Cx& cx, const VoiceWindowState& state,
                                oskel::WindowAppearance appearance);

// Escape ends the take and hides the panel; other keys are not ours.
bool voice_panel_key(VoiceWindowState& state, const oskel::KeyInput& key);

// The panel's button that does what the take's state offers: the
// microphone settings, a model download, the dictation again, or a new take.
void voice_primary_action(VoiceWindowState& state);

// The desktop's settings pane (this desktop has none: a line on standard
// error).
void voice_open_settings(VoiceWindowState& state, panels::SettingsPane pane);

// The three commands of the main application, posted to the panel.
void post_voice_start(const VoicePanelLink& link, panels::VoiceMode mode);
void post_voice_finish(const VoicePanelLink& link);
void post_voice_cancel(const VoicePanelLink& link);

}  // namespace kiv::app
