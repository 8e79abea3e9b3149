#pragma once
// The playground run mode: with --playground the chosen window shows the
// playground around its own view, its scenes listed as entries; a name
// after the flag opens that scene. The column widths come from the
// framework's preferences.

#include <optional>
#include <string>

#include "oskel-app/runtime_frames.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/window_spec.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

// The entries of a window (its scenes with their variants and triggers)
// and the one a name asks for, on the variant asked for: a number from 1 or
// a variant's name. An unknown name or variant is an error that lists what
// there is. Variants and triggers of a scene the window does not have are
// dropped with a warning.
kiv::Result<PlaygroundState> playground_state_for(const WindowSpec& spec,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string>& variant = {});

// The variant of `entry` that `text` names, as `--variant` reads it.
kiv::Result<std::size_t> find_variant(const PlaygroundEntry& entry, std::string_view text);

// What the playground runs of a window: its scenes, their variants and
// their triggers.
struct PlaygroundScenes {
  std::vector<WindowScene> scenes;
  std::vector<SceneVariant> variants;
  std::vector<SceneTrigger> triggers;
  std::vector<SceneControls> controls;
  std::vector<PlaygroundStory> stories;
  std::function<void(WindowFrames& scene, StateRef own)> scene_leave;
};
PlaygroundScenes playground_scenes(const WindowSpec& spec);

// A playground window is its own size: the window's stage between the two
// columns, at least as tall as a comfortable list.
inline constexpr LogicalSize kPlaygroundMinimumSize{532, 400};
LogicalSize playground_window_size(LogicalSize stage, const PanelWidths& widths);

// Wraps the window's view so every commit builds the playground around it,
// and gives the playground the window's keys first. Choosing another scene
// or replaying one applies that scene (and its chosen variant) to a fresh
// state; a trigger's key or button fires it on the scene's state.
// The returned notice tells the scene on the stage, now, that it is being
// left (the window closes or the run ends); it does nothing once the window
// is gone. With `stage_when_opened` the stage's record waits for the first
// opening, so a window whose playground stays closed commits as it would
// without one (relayouts and row remounts included).
using PlaygroundLeaveNotice = std::function<void()>;
PlaygroundLeaveNotice install_playground(RuntimeFramesBase& frames, PlaygroundState state,
                                         PlaygroundScenes scenes, bool stage_when_opened = false);

// Whether the window's specification declares a playground of its own
// (stories, scene extras, stage sizes or playground hooks).
bool declares_playground(const WindowSpec& spec);

// An on-screen window's declared playground, installed closed (the window
// looks and acts as it would without one until the chord opens it) unless
// OSKEL_PLAYGROUND is "0" or `--playground` already gave it one; the
// window's close tells the scene on the stage first.
void install_declared_playground(WindowFrames& frames, WindowSpec& spec,
                                 const ToolingOptions& options);

}  // namespace oskel
