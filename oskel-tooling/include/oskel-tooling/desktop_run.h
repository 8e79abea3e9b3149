#pragma once
// "--desktop BACKDROP.png": every window of the application at once on a
// virtual desktop, stepped frame by frame in virtual time with the script's
// input, composited over the backdrop and written to the same outputs as a
// headless run (frames, snapshot, video, strip, tree dump, first pixels).
// Every failure ends the process with status 2 and a message.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "oskel-app/spawner.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/virtual_desktop.h"
#include "oskel-tooling/script_events.h"

namespace oskel {

// The scripted event as the desktop routes it; none for marks.
std::optional<ScriptedEvent> desktop_event(const ScriptEvent& event);

// `selected` is the window "--window" chose (0 without it). With
// `reopen_handled_by_app` a reopen that no window handled shows none.
void run_desktop(std::vector<std::unique_ptr<WindowSpawner>> spawners, std::size_t selected,
                 ToolingOptions options, bool reopen_handled_by_app = false);

}  // namespace oskel
