#pragma once
// Stories: what the playground lists beside a window's scenes. A plain view
// story is only a view; a story object runs on a live state of its own that
// it makes from the window's state, with its own variants, triggers, side
// column controls and stage size.
//
//   spec.stories.push_back(plain_view_story("Buttons/Primary",
//       [](StateRef, Cx&) { return Element().key("primary").size(120, 32); }));

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oskel-playground/side_texts.h"
#include "oskel-runtime/view_context.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"
#include "oskel/key_input.h"
#include "oskel/state_access.h"

namespace oskel {

// How the stage sizes what it shows: at the preferred or chosen size, that
// size with a margin inside it, or the whole free stage.
enum class StageSizeMode : std::uint8_t { sized = 0, padded = 1, fill = 2 };

struct StageSize {
  float width = 0;
  float height = 0;
  bool operator==(const StageSize&) const = default;
};

// A size the stage can take instead of the whole free stage.
struct StageSizePreset {
  std::string name;
  float width = 0;
  float height = 0;
};

// Whatever state a story made for itself; the playground keeps it, hands
// it back and drops it.
using StoryLiveState = std::shared_ptr<void>;

class Story {
 public:
  virtual ~Story() = default;
  // `own` is the window's application state; `variant` the chosen one,
  // from 0, as stored (it may lie past the story's variants).
  virtual StoryLiveState make_state(StateRef own, std::size_t variant) = 0;
  // What the handlers of the story's view and its lazily built rows reach.
  virtual StateRef handler_state(StoryLiveState& live) = 0;
  // What the builders of its lazily built rows are handed (`rows_of_state`).
  virtual StateRef row_state(StoryLiveState& live) { return handler_state(live); }
  virtual Element view(StoryLiveState& live, Cx& cx) = 0;
  // The side column's controls slot; none leaves the slot out.
  virtual std::optional<Element> controls(StoryLiveState& /*live*/, bool /*slot_focused*/,
                                          Cx& /*cx*/) {
    return std::nullopt;
  }
  virtual bool controls_focusable() const { return false; }
  // Once a frame while the story is on the stage; keys appended to
  // `stage_keys` reach the story as typed keys. True when it changed.
  virtual bool tick(StoryLiveState& /*live*/, WindowRequests& /*requests*/,
                    std::vector<KeyInput>& /*stage_keys*/, double /*time*/) {
    return false;
  }
  virtual bool animating(const StoryLiveState& /*live*/) const { return false; }
  virtual void fire_trigger(StoryLiveState& /*live*/, char32_t /*key*/, double /*clock*/) {}
  virtual void leave(StoryLiveState& /*live*/) {}
  virtual std::vector<PlaygroundTrigger> triggers() const { return {}; }
  virtual std::vector<std::string> variants() const { return {}; }
  virtual std::optional<StageSize> preferred_size() const { return std::nullopt; }
  virtual StageSizeMode stage_size_mode() const { return StageSizeMode::sized; }
};

// One registered story: a plain view (called with the window's state and
// the stage's context) or a story object. The name may hold '/' to place
// it in a group; without one it lies in "Pages".
struct PlaygroundStory {
  std::string name;
  std::function<Element(StateRef own, Cx& cx)> view;
  std::shared_ptr<Story> story;

  bool has_object() const { return story != nullptr; }
};

PlaygroundStory plain_view_story(std::string name, std::function<Element(StateRef, Cx&)> view);
PlaygroundStory object_story(std::string name, std::shared_ptr<Story> story);

}  // namespace oskel
