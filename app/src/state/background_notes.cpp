/*
 * Runs note summaries and recording transcriptions on detached threads and brings their results
 * back to the main state. A job copies what it needs, starts its worker, shows a long-lived toast
 * and fills its slot on the state; the worker posts an outcome to a handler that clears slot and
 * toast, then writes a note or reports the failure. A filled slot keeps a second job of the same
 * kind from starting. The stop functions cancel the job's token and free the slot at once, without
 * waiting for the worker.
 */
#include "kiv-app/background_notes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "http/fetch.h"
#include "kiv-app/capture_commands.h"
#include "kiv-app/main_post.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/toasts.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-core/ids.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/dictation/note_summary.h"
#include "kiv-speech/dictation/service_backends.h"

namespace kiv::app {

namespace {

// What the file dialog offers and a drop on the card transcribes.
constexpr std::array<std::string_view, 11> kRecordingExtensions = {
    "aif", "aiff", "caf", "flac", "m4a", "m4v", "mov", "mp3", "mp4", "ogg", "wav"};

// A progress toast stays until its job's result replaces it.
constexpr std::chrono::seconds kProgressToast{86'400};

// The thread is detached and never joined, so body must own or share whatever it uses: the
// caller's locals may be gone while it runs. If no thread can be created, the process aborts.
template <class F>
void start_worker(F body) {
  // The worker may still be asking a provider when the program ends.
  http::prepare_transfers();
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("kiv: failed to spawn thread\n", stderr);
    std::abort();
  }
}

void show_progress_toast(AppState& state, std::string text, oskel::WindowRequests& requests) {
  show_toast(state, std::move(text), requests);
  // Moves the end of the toast just shown a full day ahead (86,400 seconds); the result handlers
  // and stop functions clear it much sooner.
  state.toast->until = std::chrono::steady_clock::now() + kProgressToast;
}

std::string translated(const AppState& state, std::string_view key, const std::string& name) {
  return i18n::i18n_translate(state.language, key, {{"name", name}});
}

}  // namespace

void summarize_selected_note(AppState& state, oskel::WindowRequests& requests) {
  // With no selection there is nothing to summarize, but the open edit is still saved.
  if (!state.selected_id) return save_edited_note(state);
  summarize_note(state, *state.selected_id, requests);
}

void summarize_note(AppState& state, const std::string& id, oskel::WindowRequests& requests) {
  save_edited_note(state);
  if (!state.services || !state.services->speech) return;
  // Looked up after the save, because the pointer leads into state.notes and lasts only as long as
  // the list holds that record.
  const core::NoteRecord* note = listed_note(state, id);
  if (!note || state.summary_job) return;
  std::optional<std::string> text = summary_source(note->body);
  // A body that gives no source text ends here, before a worker, toast or slot exists.
  if (!text) return;

  speech::CancelToken cancel;
  // Backends and preferences are captured here, so the worker does not read the state, which the
  // main thread goes on changing.
  Summarize summarize = [backends = speech::speech_backends(*state.services->speech),
                         prefs = dictation_prefs(state.settings, false)](
                            std::string_view body, const speech::CancelToken& token) {
    return speech::summarize_note(backends, prefs, body, token);
  };
  start_worker([summarize = std::move(summarize), text = std::move(*text), id = note->note.id,
                cancel, app = state.app]() mutable {
    summaries_thread(
        summarize, std::move(text), std::move(id), cancel, [&app](SummaryOutcome outcome) {
          post_to_main(
              app, [outcome = std::move(outcome)](AppState& s, oskel::WindowRequests& r) mutable {
                on_summary_finished(s, std::move(outcome), r);
              });
        });
  });
  show_progress_toast(state, i18n::i18n_translate(state.language, "toast.summarizing"), requests);
  state.summary_job = std::make_shared<SummaryJob>(SummaryJob{note->note.id, cancel});
}

void on_summary_finished(AppState& state, SummaryOutcome outcome, oskel::WindowRequests& requests) {
  // Cleared before the outcome is looked at, so a failed summary also leaves room for the next
  // one.
  state.summary_job.reset();
  state.toast.reset();
  if (outcome.error) {
    // On failure outcome.text holds the error message; on success the same field holds the
    // summary.
    std::cerr << "kiv: could not summarize " << outcome.note_id << ": " << outcome.text << '\n';
    show_toast_key(state, "toast.summarizeFailed", requests);
    return;
  }
  // If the note is still selected, its edit is saved before the body is read below, so the summary
  // joins the current text. The note is looked up only after that, and may have left the list
  // while the worker ran.
  if (state.selected_id == outcome.note_id) save_edited_note(state);
  const core::NoteRecord* note = listed_note(state, outcome.note_id);
  if (!note) return;
  core::NoteRecord changed = *note;
  changed.body = summarized_body(outcome.text, note->body);
  changed.note.updated = core::now_timestamp();
  // The undo record copies the old note before the write starts, while note still points at the
  // unchanged record.
  Undo undo{i18n::i18n_translate(state.language, "toast.summarized"), {*note}, {}, {}};
  write_notes_in_background(state, {std::move(changed)});
  set_undo(state, std::move(undo), requests);
}

void stop_summarizing(AppState& state) {
  if (!state.summary_job) return;
  speech::cancel_token_cancel(state.summary_job->cancel);
  state.summary_job.reset();
  state.toast.reset();
}

void transcribe_file(AppState& state, const std::filesystem::path& file,
                     oskel::WindowRequests& requests) {
  if (!state.services || !state.services->speech || state.transcription_job) return;
  const std::string name = decode_utf8_lossy(file.filename().native());
  speech::CancelToken cancel;
  TranscribePiece piece = [backends = speech::speech_backends(*state.services->speech),
                           prefs = dictation_prefs(state.settings, false),
                           cancel](std::string_view wav) {
    // The dictation job takes a status callback; a file job reports through its toast alone, so
    // this one ignores what it is told.
    const speech::StatusCallback quiet =
        std::make_shared<const std::function<void(const speech::DictationStatus&)>>(
            [](const speech::DictationStatus&) {});
    return speech::run_dictation_job(backends, prefs, wav, quiet, cancel);
  };
  start_worker([piece = std::move(piece), file, name, cancel, app = state.app] {
    FileTranscriptionOutcome outcome = transcribe_audio_file(file, piece, cancel);
    // A stopped job reports nothing: a new one may already be running.
    if (speech::cancel_token_is_cancelled(cancel)) return;
    post_to_main(
        app, [outcome = std::move(outcome), name](AppState& s, oskel::WindowRequests& r) mutable {
          on_file_transcribed(s, std::move(outcome), name, r);
        });
  });
  show_progress_toast(state, translated(state, "toast.transcribing", name), requests);
  state.transcription_job = std::make_shared<TranscriptionJob>(TranscriptionJob{name, cancel});
}

void on_file_transcribed(AppState& state, FileTranscriptionOutcome outcome,
                         const std::string& file_name, oskel::WindowRequests& requests) {
  state.transcription_job.reset();
  state.toast.reset();
  if (std::holds_alternative<NoSpeech>(outcome)) {
    show_toast(state, translated(state, "toast.noSpeech", file_name), requests);
    return;
  }
  if (auto* failure = std::get_if<FileTranscriptionFailure>(&outcome)) {
    std::cerr << "kiv: could not transcribe " << file_name << ": " << failure->message << '\n';
    show_toast(state, translated(state, "toast.transcribeFailed", file_name), requests);
    return;
  }
  // The two branches above have returned, so the text is what remains. std::get throws on any
  // other alternative, so a new kind of outcome needs its own branch before this line.
  auto& text = std::get<FileTranscriptionText>(outcome);
  core::NewNote note;
  note.body = std::move(text.text);
  note.source = "voice";
  note.page = file_name;
  note.transcript = std::move(text.transcript);
  note.cost = voice_note_cost(text.figures);
  add_note(state, std::move(note), requests);
}

void stop_transcribing(AppState& state) {
  if (!state.transcription_job) return;
  speech::cancel_token_cancel(state.transcription_job->cancel);
  state.transcription_job.reset();
  state.toast.reset();
}

// Judges by the name alone and does not open the file. "Talk.MP3" gives ".MP3", loses its dot,
// becomes "mp3" and is found; "notes.txt" and a name without an extension give false.
bool is_recording_file(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::find(kRecordingExtensions, extension) != kRecordingExtensions.end();
}

void choose_file_to_transcribe(AppState& state, oskel::WindowRequests& requests) {
  if (!state.services || state.transcription_job) return;
  oskel::FileDialogCall call;
  call.request.title = i18n::i18n_translate(state.language, "palette.transcribeFile");
  call.request.filters.push_back(
      {"Audio and video", {kRecordingExtensions.begin(), kRecordingExtensions.end()}});
  call.request.kind = oskel::FileDialogKind::open;
  // Runs once the dialog has closed and works on the state it is handed, not on a captured one.
  // transcribe_file checks the job slot again, since another job may have started while the dialog
  // was open.
  call.callback = oskel::completion<AppState>(
      [](AppState& s, const oskel::FileDialogResult& result, oskel::WindowRequests& r) {
        // One recording is transcribed at a time: the first chosen.
        if (result.outcome != oskel::FileDialogOutcome::chosen || result.paths.empty()) return;
        transcribe_file(s, result.paths.front(), r);
      });
  requests.file_dialogs.push_back(
      std::make_shared<std::optional<oskel::FileDialogCall>>(std::move(call)));
}

}  // namespace kiv::app
