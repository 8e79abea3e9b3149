/*
 * Holds the playground's stories and their live states, addressed by the entry indexes of
 * PlaygroundState. Indexes below the scene count belong to scenes; entry m_scene_count + i is
 * story i, with its live state in slot i of m_live. A live state is made by open and cleared by
 * drop, and calls that need one do nothing or return an empty value without it. Stage content is
 * built here for both kinds of entry, by a method for stories and a free function for scenes.
 */
#include "oskel-tooling/playground_stories.h"

#include <algorithm>

#include "oskel-motion/thread_clock.h"

namespace oskel {

// m_live takes its size from m_stories, as `stories` has been moved from by then; this needs
// m_stories declared before m_live in the class.
PlaygroundStories::PlaygroundStories(std::vector<PlaygroundStory> stories, std::size_t scene_count)
    : m_stories(std::move(stories)), m_scene_count(scene_count), m_live(m_stories.size()) {}

const PlaygroundStory* PlaygroundStories::at(std::size_t entry) const {
  // With 3 scenes and 2 stories, entries 3 and 4 are stories 0 and 1, while 2 and 5 give null. The
  // first test keeps the unsigned subtraction from wrapping.
  if (entry < m_scene_count || entry - m_scene_count >= m_stories.size()) return nullptr;
  return &m_stories[entry - m_scene_count];
}

// A non-null result also means at(entry) is non-null, which the callers rely on when they use it
// unchecked.
StoryLiveState* PlaygroundStories::live(std::size_t entry) {
  if (!at(entry) || !m_live[entry - m_scene_count]) return nullptr;
  return &m_live[entry - m_scene_count];
}

bool PlaygroundStories::open(PlaygroundState& state, std::size_t entry, StateRef own) {
  const PlaygroundStory* story = at(entry);
  if (!story || !story->has_object() || live(entry)) return false;
  StoryLiveState& slot = m_live[entry - m_scene_count];
  // The variant is read here only, and an entry that is already live was turned away above, so a
  // new choice takes effect through drop and then open.
  slot = story->story->make_state(own, state.entries[entry].selected_variant);
  if (!slot) return false;
  state.entries[entry].triggers = story->story->triggers();
  // A story replays whenever its live state is new, as a scene does.
  if (state.open) story->story->fire_trigger(slot, kReplayKey, thread_motion_clock().time);
  return true;
}

void PlaygroundStories::leave(std::size_t entry) {
  // The live state is kept, so open returns false for this entry until it is dropped.
  if (StoryLiveState* state = live(entry)) at(entry)->story->leave(*state);
}

void PlaygroundStories::drop(PlaygroundState& state, std::size_t entry) {
  if (!at(entry)) return;
  // The triggers were filled in by open and go together with the state.
  m_live[entry - m_scene_count].reset();
  state.entries[entry].triggers.clear();
}

void PlaygroundStories::drop_all(PlaygroundState& state) {
  for (std::size_t i = 0; i < m_stories.size(); ++i) drop(state, m_scene_count + i);
}

bool PlaygroundStories::fire_trigger(std::size_t entry, char32_t key, double clock) {
  StoryLiveState* state = live(entry);
  if (!state) return false;
  at(entry)->story->fire_trigger(*state, key, clock);
  return true;
}

StageContent PlaygroundStories::stage(std::size_t entry, StateRef own, bool slot_focused, Cx& cx,
                                      Cx& controls_cx) {
  StageContent stage;
  const PlaygroundStory* story = at(entry);
  if (!story) return stage;
  // A story without an object has just a view function and needs no live state.
  if (!story->has_object()) {
    if (story->view) stage.content = story->view(own, cx);
    return stage;
  }
  Story& object = *story->story;
  stage.mode = object.stage_size_mode();
  StoryLiveState* state = live(entry);
  // Before open the stage carries the size mode but no content.
  if (!state) return stage;
  stage.preferred = object.preferred_size();
  stage.content = object.view(*state, cx);
  stage.controls = object.controls(*state, slot_focused, controls_cx);
  stage.controls_focusable = stage.controls && object.controls_focusable();
  return stage;
}

StateRef PlaygroundStories::handler_state(std::size_t entry) {
  StoryLiveState* state = live(entry);
  return state ? at(entry)->story->handler_state(*state) : StateRef{};
}

StateRef PlaygroundStories::row_state(std::size_t entry) {
  StoryLiveState* state = live(entry);
  return state ? at(entry)->story->row_state(*state) : StateRef{};
}

bool PlaygroundStories::tick(std::size_t entry, WindowRequests& requests,
                             std::vector<KeyInput>& keys, double time) {
  StoryLiveState* state = live(entry);
  return state && at(entry)->story->tick(*state, requests, keys, time);
}

bool PlaygroundStories::animating(std::size_t entry) {
  StoryLiveState* state = live(entry);
  return state && at(entry)->story->animating(*state);
}

StageContent scene_stage_content(const PlaygroundState& state,
                                 const std::vector<std::vector<SceneControls>>& controls,
                                 std::size_t entry, Element view, WindowFrames& frames,
                                 Cx& controls_cx, StateRef own) {
  StageContent stage;
  stage.content = std::move(view);
  stage.mode = scene_stage_mode(state, entry);
  if (entry >= controls.size() || controls[entry].empty()) return stage;
  const std::vector<SceneControls>& records = controls[entry];
  const SceneControls& first = records.front();
  // Every record counts here, though only the first one is built below.
  const bool focusable = std::any_of(records.begin(), records.end(), [](const SceneControls& c) {
    return c.kind == SceneControlsKind::focusable;
  });
  // The builder gets the focus flag only for the focusable kind and `own` only for window_state;
  // otherwise it gets false and an empty StateRef.
  if (first.build)
    stage.controls =
        first.build(frames, controls_cx,
                    first.kind == SceneControlsKind::focusable && state.controls_slot_focused,
                    first.kind == SceneControlsKind::window_state ? own : StateRef{});
  stage.controls_focusable = stage.controls && focusable;
  return stage;
}

}  // namespace oskel
