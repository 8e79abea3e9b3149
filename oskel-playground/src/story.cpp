/*
 * Builds both forms of PlaygroundStory, leaving the story pointer null in one and the view empty
 * in the other.
 */
#include "oskel-playground/story.h"

namespace oskel {

PlaygroundStory plain_view_story(std::string name, std::function<Element(StateRef, Cx&)> view) {
  return {std::move(name), std::move(view), nullptr};
}

PlaygroundStory object_story(std::string name, std::shared_ptr<Story> story) {
  return {std::move(name), {}, std::move(story)};
}

}  // namespace oskel
