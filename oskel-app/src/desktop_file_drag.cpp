#include "oskel-app/desktop_file_drag.h"

#include "oskel-runtime/drop_targets.h"

namespace oskel {

void window_file_drag(WindowRuntimeCore& runtime, FileDragStep step, std::vector<std::string> paths,
                      std::array<float, 2> at) {
  FileDragState& drag = runtime.pointer.file_drag;
  switch (step) {
    case FileDragStep::hover:
      file_drag_moved(runtime, at, std::move(paths));
      break;
    case FileDragStep::drop:
      drag.position.reset();
      drag.items.clear();
      drag.current_target.reset();
      file_dropped(runtime, at, std::move(paths));
      break;
    case FileDragStep::cancel:
      // A drag that already ended (dropped, or never began) has nothing
      // left to cancel.
      if (drag.in_progress) file_drag_left(runtime);
      break;
  }
  runtime.frame.needs_frame = true;
}

bool window_file_drag_rest(WindowRuntimeCore& runtime,
                           std::optional<std::array<float, 2>> pointer) {
  const FileDragState& drag = runtime.pointer.file_drag;
  if (!drag.in_progress || !drag.position) return false;
  if (!file_drag_reevaluate(runtime, pointer.value_or(*drag.position))) return false;
  runtime.frame.needs_frame = true;
  return true;
}

}  // namespace oskel
