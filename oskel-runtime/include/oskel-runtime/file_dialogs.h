#pragma once
// The window's one pending file dialog and the answers that come back to
// the callbacks of dialog requests (refusals included) through the input
// queue, never synchronously.

#include <optional>
#include <string>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Drops the pending dialog when it has this id, then holds the result for the
// window's next frame.
void queue_file_dialog_result(WindowRuntimeCore& runtime, uint64_t id, FileDialogResult result);

// A hidden window cannot show its pending dialog: it fails with "cannot open
// a file dialog while the window is hidden".
void fail_hidden_file_dialog(WindowRuntimeCore& runtime);

// The tooling's answer: the chosen paths, or none to cancel; "no file dialog
// is open" when none is.
std::optional<std::string> answer_file_dialog(WindowRuntimeCore& runtime,
                                              std::optional<std::vector<std::string>> paths);

// Runs the callback registered under the id with a fresh request record,
// applies and merges it into `frame`; false when none is registered.
bool file_dialog_result(WindowRuntimeCore& runtime, uint64_t id, const FileDialogResult& result,
                        WindowRequests& frame);

// The window is going away: the pending dialog is cancelled and queued
// results reach their callbacks, at most 64 passes.
void drain_file_dialog_requests(WindowRuntimeCore& runtime);

}  // namespace oskel
