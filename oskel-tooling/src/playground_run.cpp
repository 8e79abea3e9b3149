#include "oskel-tooling/playground_run.h"

#include <algorithm>
#include <memory>
#include <variant>

#include "oskel-playground/playground_keys.h"
#include "oskel-tooling/playground_prefs.h"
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
  state.widths.saver = [app = spec.title](float sidebar_width, float side_width) {
    playground_prefs_save(app, sidebar_width, side_width);
  };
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

namespace {

// What the keys asked of the playground: another scene, a replay, a folder.
void run_playground_command(PlaygroundState& state, RuntimeFramesBase& frames,
                            const std::vector<WindowScene>& scenes) {
  if (!state.pending_command) return;
  const PlaygroundCommand command = *std::exchange(state.pending_command, std::nullopt);
  const auto open = [&](std::size_t entry) {
    state.current = entry;
    state.selected_folder.reset();
    ++state.open_generation;
    if (entry < scenes.size()) scenes[entry].apply(frames);
  };
  if (const auto* select = std::get_if<SelectStory>(&command)) {
    if (select->story < state.entries.size() &&
        (select->story != state.current || state.selected_folder))
      open(select->story);
  } else if (std::holds_alternative<Replay>(command)) {
    if (state.current < state.entries.size()) open(state.current);
  } else if (const auto* folder = std::get_if<SelectFolder>(&command)) {
    state.selected_folder = folder->folder;
  } else if (const auto* change = std::get_if<SetFolderOpen>(&command)) {
    auto& closed = state.collapsed;
    const auto at = std::find(closed.begin(), closed.end(), change->folder);
    const bool close = change->mode == FolderOpen::close ||
                       (change->mode == FolderOpen::toggle && at == closed.end());
    if (close && at == closed.end()) closed.push_back(change->folder);
    if (!close && at != closed.end()) closed.erase(at);
  }
  frames.mark_dirty();
}

}  // namespace

void install_playground(RuntimeFramesBase& frames, PlaygroundState state,
                        std::vector<WindowScene> scenes) {
  WindowRuntimeCore& core = frames.core();
  auto own = std::make_shared<std::function<Element(Cx&)>>(std::move(core.frame.view));
  auto shared = std::make_shared<PlaygroundState>(std::move(state));
  auto shared_scenes = std::make_shared<const std::vector<WindowScene>>(std::move(scenes));
  // The stage's pointer handlers find the playground beside the window's state.
  core.hub.secondary_state = state_ref(*shared);
  core.frame.view = [own, shared, shared_scenes, &core, &frames](Cx& cx) {
    // What a press asked for takes effect before the tree is built anew.
    run_playground_command(*shared, frames, *shared_scenes);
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
  core.playground_keys = [shared, &core, &frames, shared_scenes](const KeyInput& key, bool repeat,
                                                                 WindowRequests&) {
    const bool taken = offer_playground_key(*shared, core, key, repeat);
    run_playground_command(*shared, frames, *shared_scenes);
    return taken;
  };
  core.dirty = 1;
}

}  // namespace oskel
