#pragma once
// Stories of the framework's own controls that Kiv's windows do not show:
// a row of buttons with one disabled, and a long list of selectable rows.
// Every window's playground lists them under "Framework".

#include <vector>

#include "oskel-playground/story.h"

namespace kiv::app {

// "Framework/Buttons": three buttons, the middle one disabled. A press
// appends the button's name to the story's log and puts the log on the
// clipboard, so whoever drives the window can read which presses counted.
// "Framework/Long list": 10,000 rows of selectable text, "Row 0" to
// "Row 9999", each its own virtual row; a tag over its top right corner
// says "Near the end" within a screen of its end and "End of the list" at
// it, as the list's viewport tells the story.
std::vector<oskel::PlaygroundStory> framework_stories();

}  // namespace kiv::app
