#pragma once
// One window kind run offscreen on a virtual clock: frame i stands at
// i / fps, every frame up to the plan's last is drawn (so animations have the
// history they would have on screen), and the frames the options ask for are
// written as PNG files. Two runs with the same options draw the same frames.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "oskel-app/spawner.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/window_handle.h"
#include "oskel-app/window_spec.h"

namespace oskel {

// Points to whole pixels: rounded, halves away from zero, saturated into u32.
std::uint32_t pixels_from_points(double points, double scale);

// How long a run waits before anything else (OSKEL_HEADLESS_WAIT, decimal
// seconds, so a tool can attach first): none when unset, zero, negative or
// not a finite number.
std::optional<std::chrono::nanoseconds> headless_wait(const char* value);

// Runs to completion; input and output errors end the program through
// `exit_with_message`. The application's resizes through `handle` (the one
// its code kept to the window, if any) move the window's size, at once or
// along a spring. `spawner_flags` is the window kind's own flag byte
// (SpawnerFlag), kept unchanged in the window's runtime.
void run_headless(WindowSpec spec, ToolingOptions options,
                  std::shared_ptr<WindowHandle> handle = nullptr, std::uint8_t spawner_flags = 0);

}  // namespace oskel
