#pragma once
// The runtime of one of the four small panels (quick note, voice, reminder,
// preview): the same text families for all of them, the interface face
// before the built-in Inter and the desktop's own monospace face.

#include <memory>
#include <utility>

#include "oskel-app/runtime_frames.h"

namespace kiv::app {

inline constexpr const char* kPanelFamily = "System Font, Inter";
inline constexpr const char* kPanelMonospaceFamily = "ui-monospace";

template <class State>
std::unique_ptr<oskel::RuntimeFrames<State>> make_panel_frames(
    State state, typename oskel::RuntimeFrames<State>::View view) {
  oskel::WindowRuntime<State> runtime{
      oskel::window_runtime_core_make({}, kPanelFamily, kPanelMonospaceFamily, 0, 0, 1),
      std::move(state)};
  return std::make_unique<oskel::RuntimeFrames<State>>(std::move(runtime), std::move(view));
}

}  // namespace kiv::app
