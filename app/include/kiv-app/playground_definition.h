#pragma once
// What Kiv's playground offers on each of its windows besides the scenes
// and stories: the stage sizes, and the story list's group states kept in
// the framework's preferences beside the column widths.

#include "oskel-app/window_spec.h"

namespace kiv::app {

// Fills in the playground fields of a window's spec; the title names the
// preferences the groups are kept in, so call it once the title is set.
void add_playground_definition(oskel::WindowSpec& spec);

}  // namespace kiv::app
