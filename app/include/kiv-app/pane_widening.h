#pragma once
// The window grows to the right when a note opens and shrinks back when it
// closes, so the list keeps its width: the step every commit runs, the
// delayed resize it starts, the "inbox-collapsed" file that remembers the
// narrow size across a crash, and the divider between list and note.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

inline constexpr std::chrono::milliseconds kExpandTime{460};
inline constexpr std::chrono::milliseconds kCollapseTime{420};
inline constexpr std::chrono::milliseconds kResizeDelay{40};

// A window size the step asks for, after `delay`.
struct PaneResize {
  float width = 0;
  float height = 0;
  std::chrono::milliseconds delay{0};
  bool snappy = false;
  bool operator==(const PaneResize&) const = default;
};

// What the file should hold afterwards: the narrow size, or removed.
struct CollapsedFileChange {
  std::optional<std::pair<float, float>> size;
};

struct WideningOutcome {
  std::optional<PaneResize> resize;
  std::optional<CollapsedFileChange> file;
};

// Whether a note is open for the pane: it is listed and fewer than two
// notes are marked.
bool note_open_for_pane(const AppState& state);

// The step: `window` is the last laid-out window size (points).
WideningOutcome widening_step(AppState& state, std::optional<std::pair<float, float>> window,
                              Instant now);

// Runs the step and carries it out: the file in the configuration folder
// (only once the application handle exists) and a detached thread that
// posts the resize to the main window after the delay.
void run_widening_step(AppState& state, Instant now);

// The tick's part: clears the deadlines that passed, asks for frames at
// the pending ones. True when one passed.
bool tick_widening(AppState& state, oskel::WindowRequests& requests, Instant now);

// A step of the divider's drag; `dx` in content points.
void divider_drag(AppState& state, oskel::DragPhase phase, float dx, float zoom,
                  std::optional<std::pair<float, float>> window);

// The width and height of an "inbox-collapsed" text: the first two tokens
// (split at white space) that read as numbers; others are skipped.
std::optional<std::pair<float, float>> collapsed_size_from_text(std::string_view text);

// At the first start: a window left widened (the program ended with a note
// open) gets its narrow size back; the file is removed once read.
void restore_collapsed_size(AppState& state);

// "400 700": the two numbers in their shortest form.
std::string collapsed_size_text(float width, float height);

}  // namespace kiv::app
