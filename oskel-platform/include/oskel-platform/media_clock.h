#pragma once
// The media clock of the calling UI thread: the frame time in seconds that
// players and recorders that follow it read. Each frame's step of the
// players sets it; a window run restarts it from 0. None until then.
//
// `native_windows` holds once a window kind of the process runs as an OS
// window (not headless); audio players then move only with what a person
// hears, not with the frame driver.

#include <optional>

namespace oskel {

std::optional<double> media_clock();
void set_media_clock(std::optional<double> seconds);

void set_native_windows();
bool native_windows();

}  // namespace oskel
