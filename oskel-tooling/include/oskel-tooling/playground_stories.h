#pragma once
// The stories of a playground run: each story object's live state, made
// when the story first opens and kept across entry switches until a replay,
// a new variant or the playground's close drops it; and what the stage and
// the side column show of the current entry.

#include <cstddef>
#include <optional>
#include <vector>

#include "oskel-app/window_spec.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

class PlaygroundStories {
 public:
  // Stories take the entries after the window's `scene_count` scenes.
  PlaygroundStories(std::vector<PlaygroundStory> stories, std::size_t scene_count);

  // The story at `entry`, none for a scene or past the stories.
  const PlaygroundStory* at(std::size_t entry) const;
  StoryLiveState* live(std::size_t entry);

  // Opens the story at `entry`: a story object without a live state makes
  // one from `own` on the chosen variant and replays it at the thread's
  // motion clock. True when it made one.
  bool open(PlaygroundState& state, std::size_t entry, StateRef own);
  // The story at `entry` leaves the stage (another entry opens).
  void leave(std::size_t entry);
  // Drops the live state of the story at `entry` (replay, a new variant), or
  // of every story (close); its triggers go with it.
  void drop(PlaygroundState& state, std::size_t entry);
  void drop_all(PlaygroundState& state);
  // Hands the story's trigger `key` to it; false when `entry` is no story
  // with a live state.
  bool fire_trigger(std::size_t entry, char32_t key, double clock);

  // The stage of the story at `entry`, built against its live state (a
  // plain view against the window's), with its size, mode and controls.
  StageContent stage(std::size_t entry, StateRef own, bool slot_focused, Cx& cx, Cx& controls_cx);
  // The state the story's handlers reach; none without a live state.
  StateRef handler_state(std::size_t entry);
  // The state its lazily built rows are handed; none without a live state.
  StateRef row_state(std::size_t entry);

  // The frame's stage step for the story at `entry`.
  bool tick(std::size_t entry, WindowRequests& requests, std::vector<KeyInput>& keys, double time);
  bool animating(std::size_t entry);

 private:
  std::vector<PlaygroundStory> m_stories;
  std::size_t m_scene_count;
  std::vector<StoryLiveState> m_live;  // one per story
};

// What a scene's stage is: the window's view (built by the caller) with the
// scene's stage mode and its first controls record's slot; `own` is the
// window's own state, for controls that ask for it.
StageContent scene_stage_content(const PlaygroundState& state,
                                 const std::vector<std::vector<SceneControls>>& controls,
                                 std::size_t entry, Element view, WindowFrames& frames,
                                 Cx& controls_cx, StateRef own);

}  // namespace oskel
