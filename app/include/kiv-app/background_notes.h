#pragma once
// The main window's two long jobs on notes: a summary of the selected note
// by the clean-up model, and a voice note made from an audio or video file.
// At most one of each runs; a progress toast stays up meanwhile, and the
// palette's stop commands cancel them. A cancelled job reports nothing.

#include <filesystem>
#include <string>

#include "app-jobs/file_transcription.h"
#include "app-jobs/summary_job.h"
#include "kiv-app/app_state.h"
#include "kiv-speech/cancel.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

struct SummaryJob {
  std::string note_id;
  speech::CancelToken cancel;
};

struct TranscriptionJob {
  std::string file_name;
  speech::CancelToken cancel;
};

void summarize_selected_note(AppState& state, oskel::WindowRequests& requests);
// The same for the note with `id` (the card menu's pressed note).
void summarize_note(AppState& state, const std::string& id, oskel::WindowRequests& requests);
void on_summary_finished(AppState& state, SummaryOutcome outcome, oskel::WindowRequests& requests);
// Cancels the running summary and takes its toast down.
void stop_summarizing(AppState& state);

void transcribe_file(AppState& state, const std::filesystem::path& file,
                     oskel::WindowRequests& requests);
void on_file_transcribed(AppState& state, FileTranscriptionOutcome outcome,
                         const std::string& file_name, oskel::WindowRequests& requests);
// Cancels the running transcription and takes its toast down.
void stop_transcribing(AppState& state);
// Whether the file's name says audio or video the job can transcribe.
bool is_recording_file(const std::filesystem::path& file);
// Asks for an audio or video file and transcribes the chosen one.
void choose_file_to_transcribe(AppState& state, oskel::WindowRequests& requests);

}  // namespace kiv::app
