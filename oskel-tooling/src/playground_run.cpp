#include "oskel-tooling/playground_run.h"

#include <memory>

#include "oskel-playground/playground_keys.h"
#include "oskel-tooling/prefs.h"

namespace oskel {

kiv::Result<PlaygroundState> playground_state_for(const WindowSpec& spec,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string>& variant) {
  PlaygroundState state;
  for (const WindowScene& scene : spec.scenes)
    state.entries.push_back({scene.name, EntryKind::scene});
  const auto [sidebar, side] = playground_prefs_load(spec.title);
  apply_loaded_widths(state.widths, sidebar, side);
  // Scenes have no variants: a run that ignored the one asked for would
  // show something else than asked.
  if (variant)
    return kiv::fail(kiv::ErrorKind::invalid_input,
                     "--variant " + *variant + ": the window's scenes have no variants");
  if (!name) return state;
  std::vector<std::string> names;
  for (const PlaygroundEntry& entry : state.entries) names.push_back(entry.name);
  if (const auto found = find_entry(names, *name)) {
    state.current = *found;
    return state;
  }
  std::string known;
  for (const PlaygroundEntry& entry : state.entries)
    known += (known.empty() ? "" : ", ") + entry.name;
  return kiv::fail(kiv::ErrorKind::invalid_input,
                   "--playground: no story or scene \"" + *name +
                       "\" (there are: " + (known.empty() ? "none" : known) + ")");
}

void install_playground(RuntimeFramesBase& frames, PlaygroundState state) {
  WindowRuntimeCore& core = frames.core();
  auto own = std::make_shared<std::function<Element(Cx&)>>(std::move(core.frame.view));
  auto shared = std::make_shared<PlaygroundState>(std::move(state));
  core.frame.view = [own, shared, &core, &frames](Cx& cx) {
    // The stage runs the window's own view under its own scope, so what it
    // reads of layout stays its own.
    Cx child = cx_snapshot(cx);
    Element stage = (*own)(child);
    cx_merge(cx, std::move(child));
    return playground_live_stage(*shared, std::move(stage),
                                 frames.appearance() == WindowAppearance::dark,
                                 core.viewport_size[0], core.viewport_size[1]);
  };
  // Keys reach the playground first: the list, the zones, the triggers.
  core.playground_keys = [shared, &core](const KeyInput& key, bool repeat, WindowRequests&) {
    return offer_playground_key(*shared, core, key, repeat);
  };
  core.dirty = 1;
}

}  // namespace oskel
