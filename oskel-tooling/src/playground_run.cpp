#include "oskel-tooling/playground_run.h"

#include <algorithm>
#include <memory>
#include <variant>

#include "oskel-playground/playground_keys.h"
#include "oskel-playground/tree_rows.h"
#include "oskel-runtime/focus.h"
#include "oskel-tooling/playground_prefs.h"
#include "oskel-tooling/prefs.h"

namespace oskel {

kiv::Result<PlaygroundState> playground_state_for(const WindowSpec& spec,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string>& variant) {
  PlaygroundState state;
  for (const WindowScene& scene : spec.scenes)
    state.entries.push_back({scene.name, EntryKind::scene});
  std::vector<std::size_t> registered(state.entries.size());
  for (std::size_t i = 0; i < registered.size(); ++i) registered[i] = i;
  state.listed = playground_group_listing(state.entries, registered, {});
  // "Back" leaves a way back in: the bar at the window's foot.
  state.closed_bar = true;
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
  // The list's first entry opens when none is named.
  if (!name) {
    if (!state.listed.empty()) state.current = state.listed.front();
    return state;
  }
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

LogicalSize playground_window_size(LogicalSize stage, const PanelWidths& widths) {
  // The list wants room for a few dozen rows; the stage keeps the window's
  // own size.
  constexpr float kComfortableHeight = 560;
  return {std::max(widths.sidebar + widths.side + 2 + stage.width, kPlaygroundMinimumSize.width),
          std::max({stage.height, kComfortableHeight, kPlaygroundMinimumSize.height})};
}

namespace {

struct PlaygroundRunState {
  PlaygroundState state;
  std::vector<WindowScene> scenes;
  // The window's state before any scene: each scene starts from it.
  std::function<void()> restore;
};

// Opens an entry afresh: its scene on the window's state as it was before
// any scene, a new stage (the generation keys it) and its row in sight.
void open_entry(PlaygroundRunState& run, RuntimeFramesBase& frames, std::size_t entry) {
  PlaygroundState& state = run.state;
  state.current = entry;
  ++state.open_generation;
  playground_reveal_entry(state, entry);
  if (run.restore) run.restore();
  if (entry < run.scenes.size()) run.scenes[entry].apply(frames);
}

// What the keys and presses asked of the playground, in order.
void run_playground_commands(PlaygroundRunState& run, RuntimeFramesBase& frames) {
  PlaygroundState& state = run.state;
  if (state.pending_commands.empty()) return;
  const std::vector<PlaygroundCommand> commands = std::exchange(state.pending_commands, {});
  for (const PlaygroundCommand& command : commands) {
    if (const auto* select = std::get_if<SelectStory>(&command)) {
      if (select->story < state.entries.size() &&
          (select->story != state.current || state.selected_folder))
        open_entry(run, frames, select->story);
    } else if (std::holds_alternative<Replay>(command)) {
      if (state.current < state.entries.size()) open_entry(run, frames, state.current);
    } else if (const auto* folder = std::get_if<SelectFolder>(&command)) {
      state.selected_folder = folder->folder;
    } else if (const auto* change = std::get_if<SetFolderOpen>(&command)) {
      auto& closed = state.collapsed;
      const auto at = std::find(closed.begin(), closed.end(), change->folder);
      const bool close = change->mode == FolderOpen::close ||
                         (change->mode == FolderOpen::toggle && at == closed.end());
      if (close && at == closed.end()) closed.push_back(change->folder);
      if (!close && at != closed.end()) closed.erase(at);
      playground_repair_selection(state);
    } else if (std::holds_alternative<ClosePlayground>(command)) {
      // Back to the window as it was, its own state untouched by the stage.
      state.open = false;
      state.selected_folder.reset();
      state.focus = FocusRegion::browser;
      edit_model_clear(state.filter);
      focus_element(frames.core(), std::nullopt);
      if (run.restore) run.restore();
    } else if (std::holds_alternative<OpenPlayground>(command)) {
      if (!state.open) {
        state.open = true;
        if (state.current < state.entries.size()) open_entry(run, frames, state.current);
      }
    } else if (const auto* theme = std::get_if<SetStageTheme>(&command)) {
      state.theme = theme->theme;
    } else if (const auto* size = std::get_if<SetStageSize>(&command)) {
      state.stage_size = size->index;
    } else if (const auto* motion = std::get_if<SetReduceMotion>(&command)) {
      state.reduce_motion = motion->on;
    }
  }
  playground_repair_selection(state);
  frames.mark_dirty();
}

}  // namespace

void install_playground(RuntimeFramesBase& frames, PlaygroundState state,
                        std::vector<WindowScene> scenes) {
  WindowRuntimeCore& core = frames.core();
  auto own = std::make_shared<std::function<Element(Cx&)>>(std::move(core.frame.view));
  auto run = std::make_shared<PlaygroundRunState>(
      PlaygroundRunState{std::move(state), std::move(scenes), frames.state_restorer()});
  if (run->state.current < run->scenes.size()) run->scenes[run->state.current].apply(frames);
  // The stage's pointer handlers find the playground beside the window's state.
  core.hub.secondary_state = state_ref(run->state);
  core.frame.view = [own, run, &core, &frames](Cx& cx) {
    // What a press asked for takes effect before the tree is built anew.
    run_playground_commands(*run, frames);
    const PlaygroundState& playground = run->state;
    const bool window_dark = frames.appearance() == WindowAppearance::dark;
    const float width = core.viewport_size[0];
    const float height = core.viewport_size[1];
    if (!playground.open)
      return playground_closed(playground, (*own)(cx), window_dark, width, height);
    // The stage runs the window's own view under its own scope, so what it
    // reads of layout stays its own, in the stage's appearance and motion.
    Cx child = cx_snapshot(cx);
    if (playground.reduce_motion) child.reduce_motion = 1;
    const bool stage_dark = playground_stage_dark(playground, window_dark);
    const bool swap = stage_dark != window_dark;
    const std::uint8_t dirty = core.dirty;
    const bool needs_frame = core.needs_frame;
    if (swap) frames.set_appearance(stage_dark ? WindowAppearance::dark : WindowAppearance::light);
    Element stage = (*own)(child);
    if (swap) {
      frames.set_appearance(window_dark ? WindowAppearance::dark : WindowAppearance::light);
      core.dirty = dirty;
      core.needs_frame = needs_frame;
    }
    cx_merge(cx, std::move(child));
    return playground_live_stage(playground, std::move(stage), window_dark, width, height);
  };
  // Keys reach the playground first: the list, the zones, the triggers.
  core.playground_keys = [run, &core, &frames](const KeyInput& key, bool repeat, WindowRequests&) {
    const bool taken = offer_playground_key(run->state, core, key, repeat);
    run_playground_commands(*run, frames);
    return taken;
  };
  core.dirty = 1;
}

}  // namespace oskel
