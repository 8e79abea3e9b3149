#pragma once
// The voice panel's state: one take at a time, from the start of the
// recording to the typed text, the saved voice note or the failure. It
// lives on the UI thread; worker threads reach it only through posted
// callbacks that carry the take they belong to, and a callback of an older
// take is dropped. What the state needs from the window and the rest of
// the program (show and hide, timers, threads, messages) goes through
// `VoicePanelHost`, so the take logic stands on its own.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kiv-i18n/ui_language.h"
#include "kiv-speech/cancel.h"
#include "kiv-speech/dictation/dictation_cost.h"

namespace kiv::panels {

enum class VoiceMode : std::uint8_t { VoiceNote = 0, Dictate = 1, VoiceEdit = 2 };

enum class VoicePhase : std::uint8_t {
  Asking = 0,
  Denied = 1,
  Error = 2,
  Failed = 3,
  Recording = 4,
  Notice = 5,
  Working = 6,
};

inline constexpr std::size_t kLevelBars = 28;
inline constexpr float kRestLevel = 0.06f;
inline constexpr float kPanelWidth = 280.0f;
inline constexpr float kNoticeWidth = 520.0f;
inline constexpr std::chrono::milliseconds kNoticeTime{6000};
inline constexpr std::chrono::milliseconds kCostTime{900};

// Read by the main application to decide which command to send.
struct VoiceSharedFlags {
  std::atomic<std::uint8_t> active{0};
  std::atomic<std::uint8_t> settled{0};
  std::atomic<std::uint8_t> mode_plus_one{0};
};

// A finished recording as the speech layer takes it (16 kHz WAV bytes),
// kept for a retry or after a model download.
using VoiceSamples = std::shared_ptr<const std::string>;

// Why a recording did not start. The byte values are the ones the panel's
// phase is computed from (0 gives `Denied`, 1 gives `Failed`).
enum class RecordStartFault : std::uint8_t { not_allowed = 0, microphone_failed = 1 };

struct RecordStartFailure {
  RecordStartFault fault = RecordStartFault::microphone_failed;
  // The audio system's own words ("no input device", "audio thread died",
  // ALSA's error text), shown after "Couldn't record" so that the person
  // knows what to mend; empty when there is nothing to add.
  std::string reason;
};

// A running recording; dropping it without `stop` also ends it.
class RecordingHandle {
 public:
  virtual ~RecordingHandle() = default;
  // Ends the recording and drops what it heard.
  virtual void stop() = 0;
  // Ends the recording and hands over what it heard; none when nothing.
  virtual std::optional<std::string> finish() = 0;
  // The microphone went away during the recording.
  virtual bool device_lost() = 0;
};

struct WindowContext {
  std::string app;
  std::string title;
  std::string url;
};

// What became of the dictated text.
struct NothingInserted {};
struct CopiedOnly {};
struct Inserted {};
struct InsertFailed {
  std::string text;
};
using VoiceInsertResult = std::variant<NothingInserted, CopiedOnly, Inserted, InsertFailed>;

// A status of the dictation job.
enum class DictationStatusKind : std::uint8_t {
  CleaningUp = 0,
  Downloading = 1,
  Message = 2,
  Transcribing = 3
};
struct DictationStatus {
  DictationStatusKind kind = DictationStatusKind::CleaningUp;
  std::string text;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
std::string status_text(const DictationStatus& status, i18n::UiLanguage language);

// What a voice note keeps of the speech work besides its text.
struct VoiceNoteFacts {
  std::string transcript;
  speech::DictationFigures figures;
};

// The settings panes the panel's buttons ask for.
enum class SettingsPane : std::uint8_t { access = 0, input = 1, microphone = 2, screen = 3 };

// The text of an error that stands for a missing local speech model.
inline constexpr std::string_view kSpeechModelNeeded = "speech-model-needed";

// How the panel's window looks, changed by the show, reveal and hide steps.
struct VoicePanelLook {
  float width = kPanelWidth;
  bool expanded = false;
  bool content_shown = false;
  // A cut-out in the display's top edge the expanded notch covers.
  std::optional<std::pair<float, float>> housing;
};

// A state to show without a take, for the window's sample scenes.
struct VoicePanelSample {
  VoicePhase phase = VoicePhase::Asking;
  VoiceMode mode = VoiceMode::VoiceNote;
  std::string status;
  std::optional<std::array<float, kLevelBars>> levels;
  std::uint64_t elapsed_seconds = 0;
};

class VoicePanelHost {
 public:
  virtual ~VoicePanelHost() = default;
  virtual void show(bool expanded, float width) = 0;
  virtual void hide() = 0;
  // Posts the delayed end of `take` after `delay`.
  virtual void end_take_later(std::uint64_t take, std::chrono::milliseconds delay) = 0;
  // The prepare, recorder and context threads of a new take.
  virtual void start_take_threads(std::uint64_t take, VoiceMode mode) = 0;
  // The finish thread: stops the recording and posts its samples.
  virtual void start_finish_thread(std::uint64_t take,
                                   std::unique_ptr<RecordingHandle> recording) = 0;
  // The dictation job over the take's kept samples (`samples()`), with
  // `cancel` as its token.
  virtual void start_dictation_job(std::uint64_t take, speech::CancelToken cancel) = 0;
  virtual void send_recent_dictation(std::string text) = 0;
  virtual bool keep_dictations() = 0;
  virtual void hand_over_voice_note(std::string text, const VoiceNoteFacts& facts) = 0;
  virtual i18n::UiLanguage language() = 0;
  virtual void open_settings_pane(SettingsPane pane) = 0;
  // Downloads the selected speech model for `take`; its progress and result
  // come back as `on_download_progress` and `on_download_result`.
  virtual void start_model_download(std::uint64_t take) = 0;
};

class VoicePanelState {
 public:
  VoicePanelState(VoicePanelHost& host, std::shared_ptr<VoiceSharedFlags> flags)
      : m_host(host), m_flags(std::move(flags)) {
    m_levels.fill(kRestLevel);
  }

  // The main application's three commands.
  void start_take(VoiceMode mode);
  void finish_take();
  void end_take();

  // Posted by the take's worker threads; each is dropped unless `take` is
  // the current one.
  void on_denied(std::uint64_t take);
  // A `Failed` take keeps the failure's reason as its status text.
  void on_start_failed(std::uint64_t take, RecordStartFailure failure);
  void on_recording_started(std::uint64_t take, std::unique_ptr<RecordingHandle> recording);
  void on_levels(std::uint64_t take, const std::array<float, kLevelBars>& levels,
                 std::chrono::steady_clock::time_point started);
  void on_recorder_stopped(std::uint64_t take);
  void on_window_context(std::uint64_t take, WindowContext context);
  void on_samples(std::uint64_t take, VoiceSamples samples);
  void on_no_samples(std::uint64_t take, bool microphone_lost);
  void on_status(std::uint64_t take, const DictationStatus& status);
  void on_failed(std::uint64_t take, std::string text);
  void on_failed_key(std::uint64_t take, std::string_view key);
  void on_editing(std::uint64_t take);
  void on_edit_result(std::uint64_t take, VoiceInsertResult result);
  void on_ended(std::uint64_t take);
  void on_note_result(std::uint64_t take, std::string text, const VoiceNoteFacts& facts = {});
  void on_dictation_result(std::uint64_t take, const std::string& final_text,
                           const std::optional<std::string>& total_cost, VoiceInsertResult result,
                           const VoiceNoteFacts& facts = {});
  void on_download_progress(std::uint64_t take, std::string text);
  // `in_place` when the model is ready, and the dictation then runs on the
  // take's `samples` that waited for it; otherwise `text` says what failed.
  void on_download_result(std::uint64_t take, bool in_place, std::string text,
                          VoiceSamples samples = nullptr);

  // The panel's primary button: the microphone settings when recording was
  // refused, a model download or the dictation again after an error with
  // kept samples, a new take otherwise.
  void primary_action();
  void on_delayed_end(std::uint64_t take);

  void show_sample(VoicePanelSample sample) {
    m_phase = sample.phase;
    m_mode = sample.mode;
    m_status = std::move(sample.status);
    if (sample.levels) m_levels = *sample.levels;
    m_elapsed = sample.elapsed_seconds;
  }

  // Runs the dictation job again on the kept samples (after an error, or
  // once a speech model is in place).
  void start_dictation_job();

  VoicePhase phase() const { return m_phase; }
  VoiceMode mode() const { return m_mode; }
  const std::string& status() const { return m_status; }
  std::uint64_t take() const { return m_take; }
  std::uint64_t elapsed_seconds() const { return m_elapsed; }
  const std::array<float, kLevelBars>& levels() const { return m_levels; }
  bool finishing() const { return m_finishing; }
  bool finish_pending() const { return m_finish_pending; }
  const WindowContext& window_context() const { return m_context; }
  const VoiceSamples& samples() const { return m_samples; }
  VoicePanelLook& look() { return m_look; }

 private:
  bool current(std::uint64_t take) const { return take == m_take; }
  void settle();
  void show_error(std::string text);
  void show_copied_notice(const std::optional<std::string>& total_cost);
  void stop_running();

  VoicePanelHost& m_host;
  std::shared_ptr<VoiceSharedFlags> m_flags;
  std::string m_status;
  std::array<float, kLevelBars> m_levels{};
  std::uint64_t m_elapsed = 0;
  std::uint64_t m_take = 0;
  std::unique_ptr<RecordingHandle> m_recording;
  WindowContext m_context;
  VoicePanelLook m_look;
  VoiceSamples m_samples;
  std::optional<speech::CancelToken> m_cancel;
  bool m_finishing = false;
  bool m_finish_pending = false;
  VoiceMode m_mode = VoiceMode::VoiceNote;
  VoicePhase m_phase = VoicePhase::Asking;
};

}  // namespace kiv::panels
