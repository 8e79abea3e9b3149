#include "kiv-win-panels/voice_panel_state.h"

#include <algorithm>
#include <cmath>

#include "kiv-i18n/translate.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::panels {
namespace {

bool blank(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space).empty();
}

}  // namespace

std::string status_text(const DictationStatus& status, i18n::UiLanguage language) {
  switch (status.kind) {
    case DictationStatusKind::Downloading: {
      if (status.total == 0) return i18n::i18n_translate(language, "voice.downloading");
      const double share = static_cast<double>(status.done) / static_cast<double>(status.total);
      const auto percent = static_cast<std::uint64_t>(std::min(std::round(share * 100.0), 100.0));
      return i18n::i18n_translate(language, "voice.model", {{"percent", percent}});
    }
    case DictationStatusKind::Message:
      if (status.text.empty()) return i18n::i18n_translate(language, "voice.transcribeFailed");
      if (auto key = i18n::message_translation_key(status.text))
        return i18n::i18n_translate(language, *key);
      return status.text;
    case DictationStatusKind::Transcribing:
      return i18n::i18n_translate(language, "voice.transcribing");
    case DictationStatusKind::CleaningUp:
      break;
  }
  return i18n::i18n_translate(language, "voice.cleaning");
}

void VoicePanelState::stop_running() {
  if (m_recording) {
    m_recording->stop();
    m_recording.reset();
  }
  if (m_cancel) {
    speech::cancel_token_cancel(*m_cancel);
    m_cancel.reset();
  }
}

void VoicePanelState::settle() {
  m_flags->active.exchange(1);
  m_flags->settled.exchange(1);
  m_flags->mode_plus_one.exchange(static_cast<std::uint8_t>(m_mode) + 1);
}

void VoicePanelState::show_error(std::string text) {
  m_phase = VoicePhase::Error;
  m_status = std::move(text);
  settle();
}

void VoicePanelState::start_dictation_job() {
  if (!m_samples) return;
  m_phase = VoicePhase::Working;
  m_status = i18n::i18n_translate(m_host.language(), "voice.transcribing");
  m_flags->active.exchange(1);
  m_flags->settled.exchange(0);
  m_flags->mode_plus_one.exchange(static_cast<std::uint8_t>(m_mode) + 1);
  if (m_cancel) speech::cancel_token_cancel(*m_cancel);
  m_cancel.emplace();
  m_host.start_dictation_job(m_take, *m_cancel);
}

void VoicePanelState::start_take(VoiceMode mode) {
  stop_running();
  ++m_take;
  m_mode = mode;
  m_phase = VoicePhase::Asking;
  m_levels.fill(kRestLevel);
  m_elapsed = 0;
  m_samples.reset();
  m_context = {};
  m_finishing = false;
  m_finish_pending = false;
  m_flags->active.exchange(1);
  m_flags->settled.exchange(0);
  m_flags->mode_plus_one.exchange(static_cast<std::uint8_t>(mode) + 1);
  m_host.show(mode != VoiceMode::VoiceNote, kPanelWidth);
  m_host.start_take_threads(m_take, mode);
}

void VoicePanelState::finish_take() {
  if (m_finishing) return;
  if (m_recording) {
    m_finishing = true;
    m_host.start_finish_thread(m_take, std::move(m_recording));
  } else if (m_phase != VoicePhase::Asking) {
    end_take();
  } else {
    m_finish_pending = true;
  }
}

void VoicePanelState::end_take() {
  stop_running();
  ++m_take;
  m_finishing = false;
  m_finish_pending = false;
  m_flags->active.exchange(0);
  m_flags->settled.exchange(0);
  m_flags->mode_plus_one.exchange(0);
  m_host.hide();
}

void VoicePanelState::on_denied(std::uint64_t take) {
  on_start_failed(take, {RecordStartFault::not_allowed, {}});
}

void VoicePanelState::on_start_failed(std::uint64_t take, RecordStartFailure failure) {
  if (!current(take)) return;
  m_phase =
      failure.fault == RecordStartFault::not_allowed ? VoicePhase::Denied : VoicePhase::Failed;
  m_status = std::move(failure.reason);
  settle();
  // The reason needs the notice's width to be read at all.
  if (m_phase == VoicePhase::Failed && !m_status.empty())
    m_host.show(m_mode != VoiceMode::VoiceNote, kNoticeWidth);
  if (m_finish_pending) {
    m_finish_pending = false;
    end_take();
  }
}

void VoicePanelState::on_recording_started(std::uint64_t take,
                                           std::unique_ptr<RecordingHandle> recording) {
  // A recording of an ended take stops as its handle goes.
  if (!current(take)) {
    if (recording) recording->stop();
    return;
  }
  if (m_recording) m_recording->stop();
  m_recording = std::move(recording);
  m_phase = VoicePhase::Recording;
  if (m_finish_pending) {
    m_finish_pending = false;
    finish_take();
  }
}

void VoicePanelState::on_levels(std::uint64_t take, const std::array<float, kLevelBars>& levels,
                                std::chrono::steady_clock::time_point started) {
  if (!current(take) || m_phase != VoicePhase::Recording || m_finishing) return;
  m_levels = levels;
  const auto now = std::chrono::steady_clock::now();
  m_elapsed = now < started
                  ? 0
                  : static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::seconds>(now - started).count());
}

void VoicePanelState::on_recorder_stopped(std::uint64_t take) {
  if (current(take)) finish_take();
}

void VoicePanelState::on_window_context(std::uint64_t take, WindowContext context) {
  if (current(take)) m_context = std::move(context);
}

void VoicePanelState::on_samples(std::uint64_t take, VoiceSamples samples) {
  if (!current(take)) return;
  m_samples = std::move(samples);
  start_dictation_job();
}

void VoicePanelState::on_no_samples(std::uint64_t take, bool microphone_lost) {
  if (!current(take)) return;
  if (!microphone_lost) {
    end_take();
    return;
  }
  m_phase = VoicePhase::Failed;
  m_status = "the microphone went away";
  settle();
  m_host.show(m_mode != VoiceMode::VoiceNote, kNoticeWidth);
  if (m_finish_pending) {
    m_finish_pending = false;
    end_take();
  }
}

void VoicePanelState::on_status(std::uint64_t take, const DictationStatus& status) {
  if (!current(take)) return;
  m_phase = status.kind == DictationStatusKind::Message ? VoicePhase::Error : VoicePhase::Working;
  m_status = status_text(status, m_host.language());
}

void VoicePanelState::on_failed(std::uint64_t take, std::string text) {
  if (current(take)) show_error(std::move(text));
}

void VoicePanelState::on_failed_key(std::uint64_t take, std::string_view key) {
  if (current(take)) show_error(i18n::i18n_translate(m_host.language(), key));
}

void VoicePanelState::on_editing(std::uint64_t take) {
  if (current(take)) m_status = i18n::i18n_translate(m_host.language(), "voice.editing");
}

void VoicePanelState::on_edit_result(std::uint64_t take, VoiceInsertResult result) {
  if (!current(take)) return;
  if (std::holds_alternative<CopiedOnly>(result))
    show_copied_notice(std::nullopt);
  else if (auto* failed = std::get_if<InsertFailed>(&result))
    show_error(std::move(failed->text));
  else
    end_take();
}

void VoicePanelState::on_ended(std::uint64_t take) {
  if (current(take)) end_take();
}

void VoicePanelState::on_note_result(std::uint64_t take, std::string text,
                                     const VoiceNoteFacts& facts) {
  if (!current(take)) return;
  m_host.hand_over_voice_note(std::move(text), facts);
  end_take();
}

void VoicePanelState::on_delayed_end(std::uint64_t take) {
  if (current(take)) end_take();
}

void VoicePanelState::show_copied_notice(const std::optional<std::string>& total_cost) {
  m_status = i18n::i18n_translate(m_host.language(), "voice.copiedNotice");
  if (total_cost) m_status += " \u00B7 " + *total_cost;
  m_phase = VoicePhase::Notice;
  settle();
  m_host.show(true, kNoticeWidth);
  m_host.end_take_later(m_take, kNoticeTime);
}

void VoicePanelState::on_dictation_result(std::uint64_t take, const std::string& final_text,
                                          const std::optional<std::string>& total_cost,
                                          VoiceInsertResult result, const VoiceNoteFacts& facts) {
  if (!current(take)) return;
  const bool has_text = !blank(final_text);
  if (has_text) m_host.send_recent_dictation(final_text);
  if (has_text && m_host.keep_dictations()) m_host.hand_over_voice_note(final_text, facts);
  if (std::holds_alternative<NothingInserted>(result)) {
    end_take();
  } else if (std::holds_alternative<Inserted>(result)) {
    if (!total_cost) {
      end_take();
      return;
    }
    m_phase = VoicePhase::Working;
    m_status = *total_cost;
    m_host.end_take_later(m_take, kCostTime);
  } else if (std::holds_alternative<CopiedOnly>(result)) {
    show_copied_notice(total_cost);
  } else {
    show_error(std::get<InsertFailed>(std::move(result)).text);
  }
}

void VoicePanelState::on_download_progress(std::uint64_t take, std::string text) {
  if (current(take)) m_status = std::move(text);
}

void VoicePanelState::on_download_result(std::uint64_t take, bool in_place, std::string text,
                                         VoiceSamples samples) {
  if (!current(take)) return;
  if (in_place) {
    if (samples) m_samples = std::move(samples);
    return start_dictation_job();
  }
  show_error(std::move(text));
}

void VoicePanelState::primary_action() {
  if (m_phase == VoicePhase::Denied) return m_host.open_settings_pane(SettingsPane::microphone);
  if (m_samples && m_phase == VoicePhase::Error) {
    bool model_needed = m_status == kSpeechModelNeeded;
    if (auto key = i18n::message_translation_key(kSpeechModelNeeded))
      model_needed = model_needed || m_status == i18n::i18n_translate(m_host.language(), *key);
    if (!model_needed) return start_dictation_job();
    m_phase = VoicePhase::Working;
    m_status = i18n::i18n_translate(m_host.language(), "voice.downloading");
    m_flags->active.exchange(1);
    m_flags->settled.exchange(0);
    m_flags->mode_plus_one.exchange(static_cast<std::uint8_t>(m_mode) + 1);
    return m_host.start_model_download(m_take);
  }
  start_take(m_mode);
}

}  // namespace kiv::panels
