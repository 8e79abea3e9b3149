/*
 * Holds one file dialog answer until it is queued as an input record.
 */
#include "oskel-runtime/pending_result.h"

#include <utility>

namespace oskel {

void hold_pending_result(WindowRuntimeCore& runtime, input::FileDialogAnswer answer) {
  // An answer still held is queued first, or the assignment would overwrite it.
  queue_pending_result_event(runtime);
  runtime.pending_result = std::move(answer);
}

void queue_pending_result_event(WindowRuntimeCore& runtime) {
  if (!runtime.pending_result) return;
  input::FileDialogAnswer answer = std::move(*runtime.pending_result);
  // A moved-from optional still holds a value, so it has to be emptied explicitly.
  runtime.pending_result.reset();
  push_input_record(runtime.pending_input, std::move(answer));
}

}  // namespace oskel
