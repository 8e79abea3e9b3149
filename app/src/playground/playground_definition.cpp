/*
 * Equips a window spec for the playground with stage sizes, stories and group storage keyed by the
 * window's title.
 */
#include "kiv-app/playground_definition.h"

#include "kiv-app/framework_stories.h"
#include "kiv-app/playground_sizes.h"
#include "oskel-tooling/playground_prefs.h"

namespace kiv::app {

void add_playground_definition(oskel::WindowSpec& spec) {
  spec.stage_sizes = playground_stage_sizes();
  for (oskel::PlaygroundStory& story : framework_stories())
    spec.stories.push_back(std::move(story));
  // Both closures copy the title now, so it must be set before this call.
  spec.group_loader = [app = spec.title] { return oskel::playground_groups_load(app); };
  spec.group_saver = [app = spec.title](const std::vector<std::string>& groups) {
    oskel::playground_groups_save(app, groups);
  };
}

}  // namespace kiv::app
