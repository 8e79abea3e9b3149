#pragma once
// A scripted file drag reaching a window of the virtual desktop: the
// runtime's drag state follows it and the window's next frame gets the
// matching file-drag record.

#include <array>
#include <string>
#include <vector>

#include "oskel-app/virtual_desktop.h"

namespace oskel {

struct WindowRuntimeCore;

// Hover and drop queue their paths at `at` (window points); a cancel
// queues a record only while a drag is under way.
void window_file_drag(WindowRuntimeCore& runtime, FileDragStep step, std::vector<std::string> paths,
                      std::array<float, 2> at);

}  // namespace oskel
