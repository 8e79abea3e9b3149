#pragma once
// A scripted file drag reaching a window of the virtual desktop: the
// runtime's drag state follows it and the window's next frame gets the
// matching file-drag record.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "oskel-app/virtual_desktop.h"

namespace oskel {

struct WindowRuntimeCore;

// Hover and drop queue their paths at `at` (window points); a cancel
// queues a record only while a drag is under way.
void window_file_drag(WindowRuntimeCore& runtime, FileDragStep step, std::vector<std::string> paths,
                      std::array<float, 2> at);

// A step without drag events: a drag over the window looks again at what
// lies under it, at `pointer` when the caller knows where the pointer went
// (else where the drag last was), since the content or the pointer may have
// moved. True when a record was queued.
bool window_file_drag_rest(WindowRuntimeCore& runtime,
                           std::optional<std::array<float, 2>> pointer = std::nullopt);

}  // namespace oskel
