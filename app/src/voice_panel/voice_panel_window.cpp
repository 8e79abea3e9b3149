#include "kiv-app/voice_panel_window.h"
#include "kiv-app/panel_frames.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "audio/audio_input.h"
#include "kiv-app/host_messages.h"
#include "kiv-app/window_init_stops.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/dictation/ask_model.h"
#include "kiv-speech/dictation/dictation_job.h"
#include "kiv-speech/dictation/service_backends.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/local/env_languages.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/model_downloads.h"
#include "kiv-speech/snippets.h"
#include "kiv-ui/text_utilities.h"
#include "kiv-win-panels/voice_output.h"
#include "kiv-win-panels/voice_recorder.h"
#include "oskel-app/displays.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/state_access.h"

namespace kiv::app {

using VoiceFrames = oskel::RuntimeFrames<VoiceWindowState>;

namespace {

constexpr const char* kNoSpeechEngine = "Speech engine is missing";

// What the view shows of the panel. A change of the place may move the
// meter; the texts and the levels are drawn where it stands.
struct PanelShown {
  struct Place {
    panels::VoicePhase phase = panels::VoicePhase::Asking;
    panels::VoiceMode mode = panels::VoiceMode::VoiceNote;
    std::uint64_t take = 0;
    std::uint32_t width_bits = 0;  // a width that is not a number stays itself
    bool expanded = false;
    bool content_shown = false;
    std::optional<std::pair<float, float>> housing;
    bool operator==(const Place&) const = default;
  };
  Place place;
  std::string status;
  std::uint64_t elapsed = 0;
  std::array<float, panels::kLevelBars> levels{};
};

PanelShown panel_shown(panels::VoicePanelState& panel) {
  const panels::VoicePanelLook& look = panel.look();
  PanelShown shown;
  shown.place.phase = panel.phase();
  shown.place.mode = panel.mode();
  shown.place.take = panel.take();
  shown.place.width_bits = std::bit_cast<std::uint32_t>(look.width);
  shown.place.expanded = look.expanded;
  shown.place.content_shown = look.content_shown;
  shown.place.housing = look.housing;
  shown.status = panel.status();
  // Only a voice note shows its timer.
  if (panel.mode() == panels::VoiceMode::VoiceNote) shown.elapsed = panel.elapsed_seconds();
  shown.levels = panel.levels();
  return shown;
}

// A post that moves only the levels of a bound meter needs no view build:
// its bars take their new frames as live values. The first such post after
// the meter was placed binds it, with one build; anything that may move the
// meter unbinds it until then.
bool view_needs_build(const oskel::WindowRuntimeCore& core, VoiceWindowState& state,
                      const PanelShown& before) {
  const PanelShown after = panel_shown(*state.panel);
  VoiceMeter& meter = *state.meter;
  if (after.place != before.place) {
    meter.bound = false;
    return true;
  }
  // A build places the bars itself; the tree must be the last build's for
  // its layout to say where they stand.
  if (after.status != before.status || after.elapsed != before.elapsed ||
      after.levels == before.levels || core.tree.dirty ||
      !voice_meter_move(core, meter, after.levels))
    return true;
  return !std::exchange(meter.bound, true);
}

// The voice window as the panel's handle sees it: posts reach the panel
// state through the framework's queue; size, place and visibility go
// through the window's handles, from any thread.
class FrameworkVoiceWindow : public panels::VoiceWindow,
                             public std::enable_shared_from_this<FrameworkVoiceWindow> {
 public:
  FrameworkVoiceWindow(std::shared_ptr<oskel::WindowAppHandle> app,
                       std::shared_ptr<oskel::WindowHandle> window)
      : m_app(std::move(app)), m_window(std::move(window)) {}

  void post(std::move_only_function<void(panels::VoicePanelState&)> callback) override {
    auto action = [callback = std::move(callback), weak = weak_from_this()](
                      VoiceFrames& frames, oskel::WindowRequests&) mutable {
      VoiceWindowState& state = frames.state();
      if (!state.panel) return false;
      const PanelShown before = panel_shown(*state.panel);
      callback(*state.panel);
      if (auto self = weak.lock()) self->flush();
      return view_needs_build(frames.core(), state, before);
    };
    oskel::post_to_window<VoiceFrames>(*m_app, std::move(action));
  }
  void request_hide() override { m_app->hide(); }
  void later(std::chrono::milliseconds delay, std::move_only_function<void()> action) override {
    std::thread([delay, action = std::move(action)]() mutable {
      std::this_thread::sleep_for(delay);
      action();
    }).detach();
  }
  void resize(float width, float height) override {
    m_window->send(oskel::ResizeRequest{std::array<float, 2>{width, height}, false, false});
  }
  void place(bool expanded) override {
    // The notch hangs from the top edge of the display the pointer is on;
    // the pill sits centred 56 points above its bottom edge.
    oskel::AnchoredPlacement anchored;
    anchored.h_anchor = oskel::HorizontalAnchor::centre;
    anchored.from_bottom = !expanded;
    anchored.v_offset = expanded ? 0.0f : 56.0f;
    m_placement = oskel::make_placement(oskel::OutputUnderPointer{}, anchored);
  }
  void show_inactive() override { m_show = true; }

  // The show step's placement and show go out on the loop's next turn,
  // after the resize it asked for: the window is then created, or anchored,
  // at its new size.
  void flush() {
    if (!m_placement && !m_show) return;
    m_app->post([app = m_app, placement = std::exchange(m_placement, std::nullopt),
                 show = std::exchange(m_show, false)](oskel::WindowFrames&,
                                                      oskel::WindowRequests&) mutable {
      if (placement) app->place(std::move(*placement));
      if (show) app->show();
      return false;
    });
  }

 private:
  std::shared_ptr<oskel::WindowAppHandle> m_app;
  std::shared_ptr<oskel::WindowHandle> m_window;
  // Set by the show step on the UI thread, sent by `flush` right after it.
  std::optional<oskel::Placement> m_placement;
  bool m_show = false;
};

panels::DictationStatus panel_status(const speech::DictationStatus& status) {
  return {static_cast<panels::DictationStatusKind>(status.kind), status.text, status.done,
          status.total};
}

speech::StatusCallback status_callback(std::function<void(const panels::DictationStatus&)> to) {
  return std::make_shared<const std::function<void(const speech::DictationStatus&)>>(
      [to = std::move(to)](const speech::DictationStatus& status) { to(panel_status(status)); });
}

// Plain decimals for the amounts a note shows ("0.0002"), exponents only
// for the far ends.
std::string cost_number(double value) {
  char buffer[400];
  const double size = std::fabs(value);
  const bool plain = size >= 1e-6 && size < 1e15;
  const auto [end, error] =
      plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

yaml::Node cost_value(double cost) {
  if (!std::isfinite(cost)) return yaml::Node::null();
  if (cost == std::trunc(cost) && std::fabs(cost) < 9007199254740992.0)
    return yaml::Node::plain(std::to_string(static_cast<std::int64_t>(cost)));
  std::string text = cost_number(cost);
  // A float that prints without a point or exponent would read back as an
  // integer; only whole numbers do, and those beyond 2^53 keep their exponent.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return yaml::Node::plain(std::move(text));
}

void add_step_cost(yaml::Node& mapping, std::string key,
                   const std::optional<speech::StepCost>& step) {
  if (!step) return;
  mapping.entries.push_back(
      {yaml::Node::string(std::move(key)),
       yaml::Node::mapping({{yaml::Node::string("cost"), cost_value(step->cost)},
                            {yaml::Node::string("model"), yaml::Node::string(step->model)}})});
}

}  // namespace

// The panel's way to the rest of the program; every call comes from the UI
// thread, inside the panel state.
class AppVoiceHost : public panels::VoicePanelHost {
 public:
  AppVoiceHost(HostSender sender, VoiceServices services,
               std::shared_ptr<panels::VoicePanelHandle> handle)
      : m_sender(std::move(sender)), m_services(std::move(services)), m_handle(std::move(handle)) {}

  void attach(const panels::VoicePanelState* panel) { m_panel = panel; }

  void show(bool expanded, float width) override { m_handle->show(expanded, width); }
  void hide() override { m_handle->hide(); }
  void end_take_later(std::uint64_t take, std::chrono::milliseconds delay) override {
    panels::end_take_later(post(), take, delay);
  }
  void start_take_threads(std::uint64_t take, panels::VoiceMode) override {
    if (m_services.speech) {
      std::thread([voice = m_services.speech, prefs = prefs(false)] {
        voice->prepare(prefs);
      }).detach();
    }
    if (m_services.recorder) {
      panels::start_recorder_thread(post(), m_services.recorder, take);
    } else {
      post()([take](panels::VoicePanelState& state) {
        state.on_start_failed(take,
                              {panels::RecordStartFault::microphone_failed, "no input device"});
      });
    }
    if (m_services.output) {
      panels::start_context_thread(
          post(), [output = m_services.output] { return output->active_window(); }, take);
    }
  }
  void start_finish_thread(std::uint64_t take,
                           std::unique_ptr<panels::RecordingHandle> recording) override {
    panels::start_finish_thread(post(), std::move(recording), take);
  }
  void start_dictation_job(std::uint64_t take, speech::CancelToken cancel) override {
    if (!m_panel || !m_panel->samples()) return;
    const panels::VoiceMode mode = m_panel->mode();
    const speech::DictationPrefs settings = prefs(mode == panels::VoiceMode::VoiceEdit);
    std::vector<speech::Snippet> snippets;
    if (m_sender.model)
      snippets = speech::parse_snippets(m_sender.model->lock()->settings.snippets);
    panels::DictationJobIo io = job_io(settings, std::move(snippets));
    std::thread([post = post(), io = std::move(io), samples = m_panel->samples(),
                 cancel = std::move(cancel), take, mode] {
      panels::run_dictation_thread(post, io, samples, cancel, take, mode);
    }).detach();
  }
  void send_recent_dictation(std::string text) override {
    send_host_message(m_sender, {HostMessageKind::dictation, 0, std::move(text)});
  }
  bool keep_dictations() override {
    return m_sender.model && m_sender.model->lock()->settings.keep_dictations;
  }
  void hand_over_voice_note(std::string text, const panels::VoiceNoteFacts& facts) override {
    core::NewNote note;
    note.body = std::move(text);
    note.source = "voice";
    if (m_panel) {
      note.page = m_panel->window_context().title;
      note.url = m_panel->window_context().url;
    }
    note.transcript = facts.transcript;
    note.cost = voice_note_cost(facts.figures);
    send_host_message(m_sender, {HostMessageKind::add_note, 0, std::move(note)});
  }
  i18n::UiLanguage language() override {
    return m_sender.model ? m_sender.model->lock()->language : i18n::kEnglish;
  }
  void open_settings_pane(panels::SettingsPane pane) override {
    if (m_services.output) m_services.output->open_settings_pane(pane);
  }
  void start_model_download(std::uint64_t take) override {
    ModelDownloadJob job{.settings = prefs(false),
                         .panel = m_handle,
                         .speech = m_services.speech,
                         .samples = m_panel ? m_panel->samples() : nullptr,
                         .take = take,
                         .language = language()};
    std::thread([job = std::move(job)]() mutable {
      run_model_download_thread(std::move(job));
    }).detach();
  }

 private:
  panels::VoicePost post() const {
    return [handle = m_handle](std::move_only_function<void(panels::VoicePanelState&)> callback) {
      handle->post(std::move(callback));
    };
  }

  speech::DictationPrefs prefs(bool voice_edit) const {
    if (!m_sender.model) return {};
    return dictation_prefs(m_sender.model->lock()->settings, voice_edit);
  }

  panels::DictationJobIo job_io(speech::DictationPrefs settings,
                                std::vector<speech::Snippet> snippets) const {
    panels::DictationJobIo io;
    std::shared_ptr<VoiceSpeech> voice = m_services.speech;
    io.dictate = [voice, settings](
                     const std::string& recording,
                     const std::function<void(const panels::DictationStatus&)>& status,
                     const speech::CancelToken& cancel) {
      if (voice) return voice->dictate(settings, recording, status, cancel);
      panels::DictationResult result;
      result.kind = panels::DictationResult::Kind::failed;
      result.text = speech::speech_error_message(speech::SpeechError::message(kNoSpeechEngine));
      return result;
    };
    io.expand_snippets = [snippets = std::move(snippets)](const std::string& text) {
      return speech::expand_snippets(text, snippets);
    };
    std::shared_ptr<panels::VoiceOutput> output = m_services.output;
    io.insert_text = [output](const std::string& text) {
      return output ? output->insert_text(text) : panels::VoiceInsertResult(panels::CopiedOnly{});
    };
    io.edit.read_selection = [output]() -> Result<std::optional<std::string>> {
      if (!output) return std::optional<std::string>();
      return output->read_selection();
    };
    io.edit.edit_text = [voice, settings](
                            const std::string& selection, const std::string& instruction,
                            const speech::CancelToken& cancel) -> Result<std::string> {
      if (!voice)
        return fail(ErrorKind::unsupported,
                    speech::speech_error_message(speech::SpeechError::message(kNoSpeechEngine)));
      return voice->edit_text(settings, selection, instruction, cancel);
    };
    io.edit.type_text = [output](const std::string& text) -> Result<bool> {
      const panels::VoiceInsertResult typed =
          output ? output->type_text(text) : panels::VoiceInsertResult(panels::CopiedOnly{});
      if (const auto* failed = std::get_if<panels::InsertFailed>(&typed))
        return fail(ErrorKind::internal, failed->text);
      return std::holds_alternative<panels::Inserted>(typed);
    };
    return io;
  }

  HostSender m_sender;
  VoiceServices m_services;
  std::shared_ptr<panels::VoicePanelHandle> m_handle;
  const panels::VoicePanelState* m_panel = nullptr;
};

namespace {

class ServiceVoiceSpeech : public VoiceSpeech {
 public:
  ServiceVoiceSpeech(std::optional<speech::SpeechService> service,
                     std::optional<speech::SpeechBackends> backends)
      : m_service(std::move(service)), m_backends(std::move(backends)) {}

  panels::DictationResult dictate(const speech::DictationPrefs& settings,
                                  const std::string& samples,
                                  const std::function<void(const panels::DictationStatus&)>& status,
                                  const speech::CancelToken& cancel) override {
    panels::DictationResult result;
    if (!m_backends) {
      result.kind = panels::DictationResult::Kind::failed;
      result.text = speech::speech_error_message(speech::SpeechError::message(kNoSpeechEngine));
      return result;
    }
    speech::DictationOutcome outcome =
        speech::run_dictation_job(*m_backends, settings, samples, status_callback(status), cancel);
    switch (outcome.kind) {
      case speech::DictationOutcome::Kind::nothing:
        result.kind = panels::DictationResult::Kind::cancelled;
        break;
      case speech::DictationOutcome::Kind::failed:
        result.kind = panels::DictationResult::Kind::failed;
        result.text = speech::speech_error_message(outcome.error);
        break;
      case speech::DictationOutcome::Kind::done:
        result.text = std::move(outcome.text);
        if (!outcome.cost_text.empty()) result.total_cost = std::move(outcome.cost_text);
        result.facts = {std::move(outcome.transcript), outcome.figures};
        break;
    }
    return result;
  }

  void prepare(const speech::DictationPrefs& settings) override {
    if (!m_service || !m_service->local) return;
    speech::prepare_speech_engine(
        *m_service, settings,
        speech::resolve_speech_language(settings.language, speech::speech_languages_from_env()));
  }

  speech::DownloadProgress download_model(const speech::DictationPrefs& settings,
                                          speech::ProgressListener progress) override {
    const speech::LocalModel* model = speech::selected_local_model(settings.speech_models);
    std::shared_ptr<speech::ModelDownloads> downloads = this->downloads();
    if (!model || !downloads) {
      speech::DownloadProgress failed;
      failed.kind = speech::ProgressKind::failed;
      return failed;
    }
    return speech::download_speech_model(downloads, *model, std::move(progress));
  }

  void cancel_model_download(const speech::DictationPrefs& settings) override {
    const speech::LocalModel* model = speech::selected_local_model(settings.speech_models);
    std::shared_ptr<speech::ModelDownloads> downloads = this->downloads();
    if (model && downloads) speech::cancel_current_model_download(*downloads, *model);
  }

  Result<std::string> edit_text(const speech::DictationPrefs& settings,
                                const std::string& selection, const std::string& instruction,
                                const speech::CancelToken& cancel) override {
    if (!m_backends)
      return fail(ErrorKind::unsupported,
                  speech::speech_error_message(speech::SpeechError::message(kNoSpeechEngine)));
    auto edited = speech::voice_edit(*m_backends, settings, selection, instruction, cancel);
    if (!edited) return fail(ErrorKind::internal, speech::speech_error_message(edited.error()));
    return std::move(*edited);
  }

 private:
  std::shared_ptr<speech::ModelDownloads> downloads() const {
    if (m_backends && m_backends->local) return m_backends->local->downloads;
    return nullptr;
  }

  std::optional<speech::SpeechService> m_service;
  std::optional<speech::SpeechBackends> m_backends;
};

}  // namespace

std::shared_ptr<VoiceSpeech> voice_speech(std::optional<speech::SpeechService> service,
                                          std::optional<speech::SpeechBackends> backends) {
  return std::make_shared<ServiceVoiceSpeech>(std::move(service), std::move(backends));
}

VoiceServices voice_services(const std::optional<speech::SpeechService>& speech) {
  VoiceServices services;
  services.recorder = panels::speech_voice_recorder(audio::alsa_audio_input());
  std::optional<speech::SpeechBackends> backends;
  if (speech) backends = speech::speech_backends(*speech);
  services.speech = voice_speech(speech, std::move(backends));
  services.output = panels::desktop_voice_output();
  return services;
}

void run_model_download_thread(ModelDownloadJob job) {
  const std::shared_ptr<panels::VoicePanelHandle> panel = job.panel;
  const std::uint64_t take = job.take;
  if (!job.speech) {
    panel->post(
        [take](panels::VoicePanelState& state) { state.on_download_result(take, false, ""); });
    return;
  }
  auto progress = std::make_shared<const std::function<void(const speech::DownloadProgress&)>>(
      [panel, take, language = job.language](const speech::DownloadProgress& event) {
        if (event.kind != speech::ProgressKind::downloading || event.total == 0) return;
        std::string text = panels::status_text(
            {panels::DictationStatusKind::Downloading, "", event.done, event.total}, language);
        panel->post([take, text = std::move(text)](panels::VoicePanelState& state) mutable {
          state.on_download_progress(take, std::move(text));
        });
      });
  const speech::DownloadProgress end = job.speech->download_model(job.settings, progress);
  panel->post([take, ready = end.kind == speech::ProgressKind::ready, text = end.text,
               samples = std::move(job.samples)](panels::VoicePanelState& state) mutable {
    state.on_download_result(take, ready, std::move(text), std::move(samples));
  });
}

speech::DictationPrefs dictation_prefs(const core::Settings& settings, bool voice_edit) {
  speech::DictationPrefs prefs;
  prefs.cleanup_provider = settings.cleanup_provider;
  prefs.transcribe_provider = settings.transcribe_provider;
  prefs.speech_models.insert(settings.speech_models.begin(), settings.speech_models.end());
  prefs.language = settings.locale;
  prefs.clean_transcripts = voice_edit ? false : settings.clean_transcripts;
  return prefs;
}

yaml::Node voice_note_cost(const speech::DictationFigures& figures) {
  yaml::Node mapping = yaml::Node::mapping();
  mapping.entries.push_back({yaml::Node::string("total"), cost_value(figures.cost)});
  add_step_cost(mapping, "transcription", figures.transcription);
  add_step_cost(mapping, "cleanup", figures.cleanup);
  return mapping;
}

VoicePanelSlot voice_panel_slot(HostSender host, VoiceServices services) {
  VoicePanelSlot voice;
  oskel::WindowSlot& slot = voice.slot;
  slot.key = "voice";
  slot.spec.title = host.model ? ui::ui_text(*host.model, "window.voice") : std::string("Voice");
  slot.spec.default_size = {280, 52};
  oskel::set_opened_on_demand(slot);
  slot.spec.activate_on_show = false;
  // A small floating window over other programs: no frame, above the
  // rest. It stays opaque: a see-through window draws nothing on an X
  // server without a compositor, and the notch is black at the display's
  // edge anyway.
  slot.options.min_size = oskel::LogicalSize{0, 0};
  slot.options.undecorated = true;
  slot.options.transparent = false;
  slot.options.always_on_top = true;
  slot.options.resizable = false;
  slot.options.type = kiv::window::WindowType::utility;
  slot.spec.options = slot.options;
  slot.handle = std::make_shared<oskel::WindowHandle>();

  auto window = std::make_shared<FrameworkVoiceWindow>(slot.spec.app, slot.handle);
  voice.link = std::make_shared<VoicePanelLink>();
  voice.link->handle = std::make_shared<panels::VoicePanelHandle>(window);
  voice.link->flags = std::make_shared<panels::VoiceSharedFlags>();

  // The state is built once, from the parts prepared here.
  struct InitParts {
    HostSender host;
    VoiceServices services;
    std::shared_ptr<VoicePanelLink> link;
  };
  auto parts = std::make_shared<std::optional<InitParts>>(
      InitParts{std::move(host), std::move(services), voice.link});
  auto lock = std::make_shared<std::mutex>();
  slot.spec.plain_init = &state_comes_from_init;
  slot.spec.make_frames = [parts, lock]() -> std::unique_ptr<oskel::WindowFrames> {
    std::optional<InitParts> taken;
    {
      std::lock_guard guard(*lock);
      if (!*parts) init_runs_once();
      taken = std::move(*parts);
      parts->reset();
    }
    VoiceWindowState state;
    state.model = taken->host.model;
    state.host = std::make_shared<AppVoiceHost>(taken->host, std::move(taken->services),
                                                taken->link->handle);
    state.panel = std::make_shared<panels::VoicePanelState>(*state.host, taken->link->flags);
    state.host->attach(state.panel.get());
    auto frames = make_panel_frames<VoiceWindowState>(std::move(state), &voice_panel_view);
    frames->core().keys.window_key_handler =
        oskel::KeyHandler([](const oskel::StateAccess& access, const oskel::KeyInput& key) {
          return voice_panel_key(oskel::resolve_state<VoiceWindowState>(access), key);
        });
    // The content is revealed once a frame has been drawn at the new size.
    frames->core().frame.tick = [handle = taken->link->handle](oskel::WindowRuntimeCore&,
                                                               oskel::WindowRequests&, double) {
      handle->reveal_hook();
      return false;
    };
    return frames;
  };
  slot.spec.scenes = voice_panel_scenes();
  return voice;
}

bool voice_panel_key(VoiceWindowState& state, const oskel::KeyInput& key) {
  if (key.value.kind != oskel::KeyKind::escape || !state.panel) return false;
  state.panel->end_take();
  return true;
}

void voice_primary_action(VoiceWindowState& state) {
  if (state.panel) state.panel->primary_action();
}

void voice_open_settings(VoiceWindowState& state, panels::SettingsPane pane) {
  if (state.host) state.host->open_settings_pane(pane);
}

void post_voice_start(const VoicePanelLink& link, panels::VoiceMode mode) {
  link.handle->post([mode](panels::VoicePanelState& state) { state.start_take(mode); });
}

void post_voice_finish(const VoicePanelLink& link) {
  link.handle->post([](panels::VoicePanelState& state) { state.finish_take(); });
}

void post_voice_cancel(const VoicePanelLink& link) {
  link.handle->post([](panels::VoicePanelState& state) { state.end_take(); });
}

}  // namespace kiv::app
