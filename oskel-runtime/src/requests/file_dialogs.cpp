/*
 * Carries the answer to a file dialog back to the callback that asked for it. An answer is first
 * held as an input record tagged with the dialog's id; file_dialog_result later finds the callback
 * by that id, runs it once and applies the requests it made. The drain does both halves in a loop
 * without waiting for a frame, and goes on until no answer record is left or its limit is reached.
 */
#include "oskel-runtime/file_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/frame_traces.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/pending_result.h"

namespace oskel {

namespace {
// Each pass of the drain delivers one answer, so this also bounds how many answers are delivered.
constexpr int kDrainLimit = 64;
}

// The open slot is cleared only when the ids agree, so a late answer to an earlier dialog leaves a
// newer one pending. The answer is held either way; whether a callback still waits for it is
// settled in file_dialog_result.
void queue_file_dialog_result(WindowRuntimeCore& runtime, uint64_t id, FileDialogResult result) {
  if (runtime.hub.pending_dialog && runtime.hub.pending_dialog->id == id) {
    runtime.hub.pending_dialog.reset();
  }
  hold_pending_result(runtime, input::FileDialogAnswer{std::move(result), id});
}

// A dialog already marked started is left alone and keeps waiting for its own answer.
void fail_hidden_file_dialog(WindowRuntimeCore& runtime) {
  auto& pending = runtime.hub.pending_dialog;
  if (!pending || pending->started) return;
  pending->started = true;
  FileDialogResult failed;
  failed.outcome = FileDialogOutcome::failed;
  failed.error = "cannot open a file dialog while the window is hidden";
  // The id goes by value, which matters because the call resets the very slot `pending` refers to.
  queue_file_dialog_result(runtime, pending->id, std::move(failed));
}

// Returns the reason for a refusal, or nothing on success. Without paths the result keeps its
// default outcome; a list that is present but empty still counts as chosen.
std::optional<std::string> answer_file_dialog(WindowRuntimeCore& runtime,
                                              std::optional<std::vector<std::string>> paths) {
  if (!runtime.hub.pending_dialog) return "no file dialog is open";
  FileDialogResult result;
  if (paths) {
    result.outcome = FileDialogOutcome::chosen;
    result.paths = std::move(*paths);
  }
  queue_file_dialog_result(runtime, runtime.hub.pending_dialog->id, std::move(result));
  return std::nullopt;
}

// False means no callback waits under this id, as when the same dialog is answered twice.
bool file_dialog_result(WindowRuntimeCore& runtime, uint64_t id, const FileDialogResult& result,
                        WindowRequests& frame) {
  auto& callbacks = runtime.hub.dialog_callbacks;
  const auto it = std::find_if(callbacks.begin(), callbacks.end(),
                               [&](const auto& e) { return e.first == id; });
  if (it == callbacks.end()) return false;
  // The callback is taken out and its entry erased before it runs, so it can add entries to the
  // list without disturbing a live iterator, and a repeated answer finds nothing to call.
  auto callback = std::move(it->second);
  callbacks.erase(it);
  const char* word = result.outcome == FileDialogOutcome::failed      ? "error"
                     : result.outcome == FileDialogOutcome::cancelled ? "cancel"
                                                                      : "path";
  runtime_note(runtime, "file-dialog:answer:{}", {word});
  WindowRequests requests = window_requests_new(runtime);
  const StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, nullptr};
  if (callback) callback(access, result, requests);
  apply_handler_requests(runtime, requests);
  merge_window_requests(frame, std::move(requests));
  return true;
}

// A callback run here may ask for another dialog; the next pass answers that one with a default
// result too, so asking again cannot stall the drain.
void drain_file_dialog_requests(WindowRuntimeCore& runtime) {
  for (int pass = 0; pass < kDrainLimit; ++pass) {
    if (runtime.hub.pending_dialog) {
      queue_file_dialog_result(runtime, runtime.hub.pending_dialog->id, {});
    }
    // No frame follows: the waiting answer is heard now.
    queue_pending_result_event(runtime);
    auto& queue = runtime.pending_input;
    const auto it = std::find_if(queue.begin(), queue.end(), [](const InputRecord& r) {
      return r.kind() == InputKind::file_dialog_answer;
    });
    if (it == queue.end()) return;
    // Moved out first because the erase destroys the record.
    input::FileDialogAnswer answer = std::get<input::FileDialogAnswer>(std::move(it->payload));
    queue.erase(it);
    file_dialog_result(runtime, answer.dialog_id, answer.result, runtime.requests);
    runtime.tree.dirty = 1;
  }
  // Callbacks that keep asking for dialogs would keep the window alive
  // forever: the rest are dropped uncalled.
  std::fprintf(stderr,
               "oskel: file dialog callbacks kept asking for dialogs while their window went "
               "away; dropping %zu\n",
               runtime.hub.dialog_callbacks.size());
  runtime.hub.pending_dialog.reset();
  runtime.hub.dialog_callbacks.clear();
  runtime.pending_result.reset();
  std::erase_if(runtime.pending_input,
                [](const InputRecord& r) { return r.kind() == InputKind::file_dialog_answer; });
}

}  // namespace oskel
