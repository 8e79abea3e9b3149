#include "oskel-tooling/playground_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "oskel-app/application_id.h"
#include "oskel-app/post_to_window.h"
#include "oskel-motion/thread_clock.h"
#include "oskel-playground/group_state.h"
#include "oskel-playground/playground_keys.h"
#include "oskel-playground/playground_messages.h"
#include "oskel-playground/tree_rows.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/playground_open.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/window_route.h"
#include "oskel-tooling/playground_prefs.h"
#include "oskel-tooling/playground_select.h"
#include "oskel-tooling/playground_stories.h"
#include "oskel-tooling/playground_switch.h"
#include "oskel-tooling/playground_triggers.h"
#include "oskel-tooling/prefs.h"

namespace oskel {

namespace {

std::vector<std::string> scene_names(const WindowSpec& spec) {
  std::vector<std::string> names;
  for (const WindowScene& scene : spec.scenes) names.push_back(scene.name);
  return names;
}

bool ascii_equal_folded(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

// A 1-based position: an optional '+' and decimal digits that fit 64 bits.
std::optional<std::uint64_t> variant_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
  return out;
}

}  // namespace

kiv::Result<std::size_t> find_variant(const PlaygroundEntry& entry, std::string_view text) {
  const std::vector<std::string>& variants = entry.variants;
  if (variants.empty())
    return kiv::fail(kiv::ErrorKind::invalid_input, entry.name + " has no variants");
  if (const auto number = variant_number(text);
      number && *number >= 1 && *number <= variants.size())
    return static_cast<std::size_t>(*number - 1);
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (variants[i] == text) return i;
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (ascii_equal_folded(variants[i], text)) return i;
  return kiv::fail(kiv::ErrorKind::invalid_input, "no variant " + std::string(text) + " of " +
                                                      entry.name + "; it has: " + joined(variants));
}

kiv::Result<PlaygroundState> playground_state_for(const WindowSpec& spec,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string>& variant) {
  PlaygroundState state;
  for (const WindowScene& scene : spec.scenes)
    state.entries.push_back({scene.name, EntryKind::scene, {}, {}, 0});
  // Variants and triggers name their scene; one the window lacks is dropped.
  const std::vector<std::string> names = scene_names(spec);
  const auto scene_of = [&](const std::string& scene) {
    const auto found = find_story(names, scene);
    if (!found)
      std::fprintf(stderr,
                   "oskel: the playground has a trigger, side column or stage for %s, which isn't "
                   "one of AppSpec::scenes\n",
                   scene.c_str());
    return found;
  };
  for (const SceneVariant& v : spec.scene_variants)
    if (const auto at = scene_of(v.scene)) state.entries[*at].variants.push_back(v.name);
  for (const SceneTrigger& t : spec.scene_triggers)
    if (const auto at = scene_of(t.scene)) state.entries[*at].triggers.push_back({t.key, t.label});
  for (const SceneControls& c : spec.scene_controls) scene_of(c.scene);
  for (const SceneStage& stage : spec.scene_stages)
    if (const auto at = scene_of(stage.scene)) state.scene_stages.emplace_back(*at, stage.mode);
  state.stage_sizes = spec.stage_sizes;
  // Stories follow the scenes; a story object names its own variants.
  for (const PlaygroundStory& story : spec.stories)
    state.entries.push_back(
        {story.name,
         EntryKind::story,
         story.has_object() ? story.story->variants() : std::vector<std::string>{},
         {},
         0,
         !story.has_object()});
  std::vector<std::size_t> registered;
  for (std::size_t i = 0; i < state.entries.size(); ++i)
    if (i >= spec.scenes.size() || !spec.scene_filter || spec.scene_filter(state.entries[i].name))
      registered.push_back(i);
  state.listed = playground_group_listing(state.entries, registered, spec.group_order);
  state.groups_start_collapsed = spec.groups_start_collapsed;
  if (state.groups_start_collapsed) state.collapsed = playground_story_groups(state);
  state.group_loader = spec.group_loader;
  state.group_saver = spec.group_saver;
  // "Back" leaves a way back in: the bar at the window's foot.
  state.closed_bar = true;
  state.playground_open_shortcut = spec.playground_open_shortcut;
  state.stage_claims_keys = spec.playground_stage_claims_keys;
  state.playground_theme_hook = spec.playground_theme_hook;
  // The application's own width hooks, if it gave either; else the prefs
  // file, kept under the application's identifier when main gave one, so
  // every window of the application shares it.
  PlaygroundWidthHooks widths{spec.width_loader, spec.width_saver};
  if (!widths.loader && !widths.saver)
    widths = default_playground_prefs(application_id().value_or(spec.title));
  if (widths.loader) {
    const auto [sidebar, side] = std::exchange(widths.loader, nullptr)();
    apply_loaded_widths(state.widths, sidebar, side);
  }
  if (widths.saver && *widths.saver)
    state.widths.saver = [saver = std::move(widths.saver)](float sidebar_width, float side_width) {
      (*saver)(sidebar_width, side_width);
    };
  // The list's first entry opens when none is named.
  if (!state.listed.empty()) state.current = state.listed.front();
  if (auto chosen = select_story_variant(state, name, variant); !chosen)
    return std::unexpected(std::move(chosen).error());
  if (name) state.current = *find_listed_entry(state, *name);
  return state;
}

PlaygroundScenes playground_scenes(const WindowSpec& spec) {
  return {spec.scenes,         spec.scene_variants, spec.scene_triggers,
          spec.scene_controls, spec.stories,        spec.scene_leave};
}

LogicalSize playground_window_size(LogicalSize stage, const PanelWidths& widths) {
  // The list wants room for a few dozen rows; the stage keeps the window's
  // own size.
  constexpr float kComfortableHeight = 560;
  return {std::max(widths.sidebar_width + widths.side_width + 2 + stage.width,
                   kPlaygroundMinimumSize.width),
          std::max({stage.height, kComfortableHeight, kPlaygroundMinimumSize.height})};
}

namespace {

// The frame step states built for the stage are told, whatever the window's
// own rate.
constexpr double kPlaygroundBuildStep = 0.016666666666666666;

struct PlaygroundRunState {
  PlaygroundState state;
  std::vector<WindowScene> scenes;
  // By entry, in the order the window gave them.
  std::vector<std::vector<SceneVariant>> variants;
  std::vector<std::vector<SceneTrigger>> triggers;
  std::vector<std::vector<SceneControls>> controls;
  PlaygroundStories stories;
  // The window's own state as handlers reach it; a story on the stage has
  // them reach its own instead.
  StateRef window_state;
  // Each scene starts on a state of its own, made from the window's state
  // as it was before any scene; closing puts the window's own back.
  RuntimeFramesBase::SceneStates states;
  // One reference per trigger record; each firing takes another.
  std::vector<std::vector<std::shared_ptr<const TriggerAction>>> actions = {};
  // Firings of the current scene, for the window's next frame; dropped
  // with the scene's state.
  std::vector<TimedTrigger> queue = {};
  // The window's frame time, as the last step that ran commands saw it.
  double clock = 0;
  // The window's clock rate from before the playground showed, put back
  // whenever the entry changes so no entry's rate outlives it.
  float kept_rate = 1;
  // Whether the window's frame ticks the scene's state.
  bool window_ticks = false;
  // Told when the scene's state is left.
  std::function<void(WindowFrames& scene, StateRef own)> scene_leave = {};
  // Whether a scene's state is in place (a scene opened, not yet closed).
  bool scene_live = false;
};

PlaygroundRunState make_run_state(PlaygroundState state, PlaygroundScenes scenes,
                                  RuntimeFramesBase::SceneStates states) {
  const std::size_t scene_count = scenes.scenes.size();
  auto scene_leave = std::move(scenes.scene_leave);
  PlaygroundRunState run{std::move(state),
                         std::move(scenes.scenes),
                         {},
                         {},
                         {},
                         PlaygroundStories(std::move(scenes.stories), scene_count),
                         {},
                         std::move(states),
                         {},
                         {},
                         0};
  std::vector<std::string> names;
  for (const WindowScene& scene : run.scenes) names.push_back(scene.name);
  run.variants.resize(names.size());
  run.triggers.resize(names.size());
  run.controls.resize(names.size());
  for (SceneControls& controls : scenes.controls)
    if (const auto at = find_story(names, controls.scene))
      run.controls[*at].push_back(std::move(controls));
  // The same scenes as the entries' lists were made from (which warned of
  // the others).
  for (SceneVariant& variant : scenes.variants)
    if (const auto at = find_story(names, variant.scene))
      run.variants[*at].push_back(std::move(variant));
  for (SceneTrigger& trigger : scenes.triggers)
    if (const auto at = find_story(names, trigger.scene))
      run.triggers[*at].push_back(std::move(trigger));
  run.scene_leave = std::move(scene_leave);
  run.actions.resize(names.size());
  for (std::size_t i = 0; i < run.triggers.size(); ++i)
    for (const SceneTrigger& trigger : run.triggers[i])
      run.actions[i].push_back(std::make_shared<const TriggerAction>(trigger.fire));
  return run;
}

// Queues the current scene's first trigger on `key` for the next frame;
// nothing while the playground is hidden.
void fire_trigger(PlaygroundRunState& run, RuntimeFramesBase& frames, char32_t key) {
  if (!run.state.open) return;
  if (run.stories.fire_trigger(run.state.current, key, frames.core().frame.wall_time)) {
    frames.mark_dirty();
    return;
  }
  if (run.state.current >= run.triggers.size()) return;
  const std::vector<SceneTrigger>& triggers = run.triggers[run.state.current];
  for (std::size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i].key == key) {
      run.queue.push_back({run.clock, run.actions[run.state.current][i]});
      request_frame_at(frames.core(), run.clock);
      return;
    }
}

// The scene's state is about to be left: its hook sees it beside the
// window's own.
void leave_scene(PlaygroundRunState& run, RuntimeFramesBase& frames) {
  if (!run.scene_leave || !run.scene_live) return;
  run.scene_leave(frames, run.states.own_state ? run.states.own_state() : run.window_state);
}

// Makes an entry current (clamped to the last one) with a new stage (the
// generation keys it): a scene and its chosen variant on a state of its
// own, made afresh, its replay trigger fired; a story on the window's own
// state, keeping a live state it already has. Which rows show is the
// commands' business.
void playground_open_entry(PlaygroundRunState& run, RuntimeFramesBase& frames, std::size_t entry) {
  PlaygroundState& state = run.state;
  leave_scene(run, frames);
  run.stories.leave(state.current);
  entry = std::min(entry, std::max<std::size_t>(state.entries.size(), 1) - 1);
  state.current = entry;
  run.scene_live = entry < run.scenes.size();
  ++state.open_generation;
  run.queue.clear();  // what the last scene fired never runs on the next
  // What the new state starts moving runs on the playground's clock.
  const ScopedThreadMotionClock clock({run.clock, kPlaygroundBuildStep});
  if (entry >= run.scenes.size()) {
    // No scene's state stays in the window's place while a story shows.
    if (run.states.own) run.states.own();
    if (entry < state.entries.size()) run.stories.open(state, entry, run.window_state);
    return;
  }
  if (run.states.fresh) run.states.fresh();
  run.scenes[entry].apply(frames);
  const std::size_t chosen = state.entries[entry].selected_variant;
  if (chosen < run.variants[entry].size() && run.variants[entry][chosen].apply)
    run.variants[entry][chosen].apply(frames);
  fire_trigger(run, frames, kReplayKey);
}

// Shown, the playground opens a story it finds by `name` and brings its
// row into sight; hidden, it shows at that story, else at the current
// entry, whose row is brought into sight only when groups start closed.
void open_by_name(PlaygroundRunState& run, RuntimeFramesBase& frames,
                  const std::optional<std::string>& name) {
  PlaygroundState& state = run.state;
  const auto found = name ? find_listed_entry(state, *name) : std::nullopt;
  if (state.open) {
    if (!found) return;
    playground_reveal_entry(state, *found);
    playground_open_entry(run, frames, *found);
    return;
  }
  state.open = true;
  const std::size_t entry = found.value_or(state.current);
  if (entry >= state.entries.size()) return;
  if (found || state.groups_start_collapsed) playground_reveal_entry(state, entry);
  playground_open_entry(run, frames, entry);
}

// Shows the playground at a named entry, its variant chosen first; a name
// or variant that matches nothing is told and the open goes on.
void open_at(PlaygroundRunState& run, RuntimeFramesBase& frames, const OpenPlaygroundAt& at) {
  PlaygroundState& state = run.state;
  if (auto chosen = select_story_variant(state, at.story, at.variant); !chosen)
    std::fprintf(stderr, "oskel: Tx::open_playground_at: %s\n", chosen.error().message.c_str());
  else if (*chosen)
    run.stories.drop(state, **chosen);  // the next open builds it on that variant
  open_by_name(run, frames, at.story);
}

// Back to the window as it was, its own state untouched by the stage.
void close_playground(PlaygroundRunState& run, RuntimeFramesBase& frames) {
  PlaygroundState& state = run.state;
  leave_scene(run, frames);
  run.scene_live = false;
  state.open = false;
  state.selected_folder.reset();
  state.focus = PlaygroundFocusRegion::browser;
  edit_model_clear(state.filter);
  for (PlaygroundEntry& entry : state.entries) entry.selected_variant = 0;
  run.stories.drop_all(state);
  runtime_set_route(frames.core(), std::nullopt);
  run.queue.clear();
  if (run.states.own) run.states.own();
}

// Whether what the old stage held (focus, hover, its scroll offsets) goes
// before the commands run: an entry opened, shown or hidden takes it with a
// focused key anywhere; a replay or a new variant only when the focused key
// is not the side column's, whose controls stay in use across a replay.
bool stage_route_ends(const std::vector<PlaygroundCommand>& commands,
                      const WindowRuntimeCore& core) {
  if (!core.focus.focused_path) return false;
  const auto changes_entry = [](const PlaygroundCommand& command) {
    return std::holds_alternative<OpenPlayground>(command) ||
           std::holds_alternative<OpenPlaygroundAt>(command) ||
           std::holds_alternative<ClosePlayground>(command) ||
           std::holds_alternative<TogglePlayground>(command) ||
           std::holds_alternative<SelectStory>(command);
  };
  if (std::any_of(commands.begin(), commands.end(), changes_entry)) return true;
  const auto rebuilds = [](const PlaygroundCommand& command) {
    return std::holds_alternative<Replay>(command) ||
           std::holds_alternative<ChooseVariant>(command);
  };
  return std::any_of(commands.begin(), commands.end(), rebuilds) &&
         playground_focus_outside_side(core);
}

// The stage shown is the window's route. Whether the old stage's state
// went was settled before the commands ran, so the new key only takes the
// old one's place.
void note_stage_route(const PlaygroundState& state, WindowRuntimeCore& core) {
  if (state.open) core.route.key = playground_stage_key(state.open_generation);
}

// What the handlers' messages and the keys asked of the playground, in
// order: a key's command runs as soon as it is queued, so the messages
// waiting then were sent before it.
void run_playground_commands(PlaygroundRunState& run, RuntimeFramesBase& frames) {
  PlaygroundState& state = run.state;
  if (auto& outbox = frames.core().tooling.playground_outbox; outbox && !outbox->empty()) {
    std::vector<PlaygroundCommand> sent;
    for (const PlaygroundMessage& message : std::exchange(*outbox, {}))
      if (auto command = playground_message_command(message)) sent.push_back(std::move(*command));
    state.pending_commands.insert(state.pending_commands.begin(),
                                  std::make_move_iterator(sent.begin()),
                                  std::make_move_iterator(sent.end()));
  }
  if (state.pending_commands.empty()) return;
  WindowRuntimeCore& core = frames.core();
  if (stage_route_ends(state.pending_commands, core)) runtime_set_route(core, std::nullopt);
  const bool was_open = state.open;
  run.clock = core.frame.wall_time;
  playground_load_groups(state);
  const std::vector<PlaygroundCommand> commands = std::exchange(state.pending_commands, {});
  state.key_command.reset();
  for (const PlaygroundCommand& command : commands) {
    if (const auto* select = std::get_if<SelectStory>(&command)) {
      // Any index opens, the last entry for one past them.
      if (!state.entries.empty()) {
        const std::size_t entry = std::min(select->story, state.entries.size() - 1);
        playground_reveal_entry(state, entry);
        playground_open_entry(run, frames, entry);
      }
    } else if (std::holds_alternative<Replay>(command)) {
      // A plain view has nothing to replay: its stage is not even remounted.
      if (state.current < state.entries.size() && !state.entries[state.current].plain) {
        run.stories.drop(state, state.current);
        playground_open_entry(run, frames, state.current);
      }
    } else if (const auto* variant = std::get_if<ChooseVariant>(&command)) {
      if (state.current < state.entries.size() &&
          variant->variant < state.entries[state.current].variants.size()) {
        state.entries[state.current].selected_variant = variant->variant;
        run.stories.drop(state, state.current);
        playground_open_entry(run, frames, state.current);
      }
    } else if (const auto* trigger = std::get_if<FireTrigger>(&command)) {
      fire_trigger(run, frames, trigger->key);
    } else if (const auto* folder = std::get_if<SelectFolder>(&command)) {
      state.selected_folder = folder->folder;
    } else if (const auto* change = std::get_if<SetFolderOpen>(&command)) {
      playground_set_group_state(state, change->folder, change->mode);
    } else if (std::holds_alternative<ClosePlayground>(command)) {
      close_playground(run, frames);
    } else if (const auto* open = std::get_if<OpenPlayground>(&command)) {
      open_by_name(run, frames, open->story);
    } else if (std::holds_alternative<TogglePlayground>(command)) {
      if (state.open) {
        close_playground(run, frames);
      } else {
        open_by_name(run, frames, std::nullopt);
      }
    } else if (const auto* at = std::get_if<OpenPlaygroundAt>(&command)) {
      open_at(run, frames, *at);
    } else if (const auto* theme = std::get_if<SetStageTheme>(&command)) {
      state.theme = theme->theme;
    } else if (const auto* size = std::get_if<SetStageSize>(&command)) {
      state.stage_size = size->index;
    } else if (const auto* motion = std::get_if<SetReduceMotion>(&command)) {
      state.reduce_motion = motion->on;
    } else if (std::holds_alternative<LeaveNotice>(command)) {
      leave_scene(run, frames);
    }
  }
  playground_repair_selection(state);
  note_stage_route(state, core);
  // Commands that change what the stage shows leave nothing of the old
  // entry's pointer work or exits behind.
  const auto switches = [](const PlaygroundCommand& command) {
    return std::holds_alternative<SelectStory>(command) ||
           std::holds_alternative<Replay>(command) ||
           std::holds_alternative<ChooseVariant>(command) ||
           std::holds_alternative<ClosePlayground>(command) ||
           std::holds_alternative<OpenPlayground>(command) ||
           std::holds_alternative<TogglePlayground>(command) ||
           std::holds_alternative<OpenPlaygroundAt>(command);
  };
  if (std::any_of(commands.begin(), commands.end(), switches)) {
    playground_entry_switched(core);
    if (was_open)
      core.moves.time_scale = run.kept_rate;
    else
      run.kept_rate = core.moves.time_scale;
  }
  // What moves on its own gets its first frame now.
  const std::size_t entry = state.current;
  if (state.open && (entry < run.scenes.size() ? run.window_ticks || !run.queue.empty()
                                               : run.stories.animating(entry)))
    request_frame_at(core, core.frame.wall_time);
  frames.mark_dirty();
}

// The start of every commit: where the keyboard is, then what was asked.
void playground_frame_step(PlaygroundRunState& run, RuntimeFramesBase& frames) {
  playground_track_focus(run.state, frames.core());
  run_playground_commands(run, frames);
}

// The frame ticks a story on the stage and queues the keys it types.
void install_stage_record(const std::shared_ptr<PlaygroundRunState>& run, WindowRuntimeCore& core) {
  core.tooling.playground_stage = std::make_unique<PlaygroundStage>();
  // The stage's pointer handlers find the playground beside the window's
  // state, while there is a stage.
  core.hub.secondary_state = state_ref(run->state);
  PlaygroundStage& stage = *core.tooling.playground_stage;
  stage.slot.wants_ticks = [run] { return run->stories.live(run->state.current) != nullptr; };
  stage.slot.tick = [run, &stage](WindowRequests& requests, double time) {
    const std::size_t entry = run->state.current;
    const bool changed = run->stories.tick(entry, requests, stage.keys, time);
    // A story in motion asks for the next frame itself.
    if (run->stories.animating(entry)) requests.wake_after.push_back({0, 16'666'667});
    return changed;
  };
}

}  // namespace

PlaygroundLeaveNotice install_playground(RuntimeFramesBase& frames, PlaygroundState state,
                                         PlaygroundScenes scenes, bool stage_when_opened) {
  WindowRuntimeCore& core = frames.core();
  auto own = std::make_shared<std::function<Element(Cx&)>>(std::move(core.frame.view));
  auto run = std::make_shared<PlaygroundRunState>(
      make_run_state(std::move(state), std::move(scenes), frames.scene_states()));
  run->window_state = core.hub.app_state;
  run->kept_rate = core.moves.time_scale;
  run->window_ticks = static_cast<bool>(core.frame.tick);
  // The stored groups are in place before the first entry is revealed. A
  // playground installed closed opens its entry when it is first shown: until
  // then the window keeps its own state, untouched by any scene.
  playground_load_groups(run->state);
  if (run->state.open && run->state.current < run->state.entries.size()) {
    playground_reveal_entry(run->state, run->state.current);
    playground_open_entry(*run, frames, run->state.current);
  }
  note_stage_route(run->state, core);
  if (!stage_when_opened || run->state.open) install_stage_record(run, core);
  core.tooling.playground_outbox.emplace();
  core.frame.view = [own, run, &core, &frames](Cx& cx) {
    // What a press asked for takes effect before the tree is built anew.
    playground_frame_step(*run, frames);
    cx.time_scale = core.moves.time_scale;  // the rate an entry change put back
    const PlaygroundState& playground = run->state;
    const std::size_t entry = playground.current;
    const StateRef story_state = playground.open ? run->stories.handler_state(entry) : StateRef{};
    core.hub.app_state = story_state ? story_state : run->window_state;
    // Rows built after the view get the entry's state too: a scene's is in
    // the window's slot, a story's is what it gives its rows.
    core.hub.row_state = playground.open ? run->stories.row_state(entry) : StateRef{};
    if (playground.open && !core.tooling.playground_stage) install_stage_record(run, core);
    if (core.tooling.playground_stage) {
      core.tooling.playground_stage->live = playground.open && run->stories.live(entry);
      core.tooling.playground_stage->shown = playground.open;
    }
    const StateRef own_state = run->states.own_state ? run->states.own_state() : run->window_state;
    const bool context_dark = frames.appearance() == WindowAppearance::dark;
    const bool window_dark = playground_window_dark(playground, own_state, context_dark);
    const float width = core.window.viewport_size[0];
    const float height = core.window.viewport_size[1];
    if (!playground.open)
      return playground_closed(playground, (*own)(cx), window_dark, width, height);
    // The stage runs the window's own view under its own scope, so what it
    // reads of layout stays its own, in the stage's appearance and motion,
    // with nothing of the window's chrome over it.
    Cx child = cx_snapshot(cx);
    child.top_inset = 0;
    if (playground.reduce_motion) child.reduce_motion = 1;
    const bool stage_dark = playground_stage_dark(playground, window_dark);
    child.appearance = stage_dark ? 1 : 0;
    const bool swap = stage_dark != context_dark;
    const std::uint8_t dirty = core.tree.dirty;
    const bool needs_frame = core.frame.needs_frame;
    if (swap) frames.set_appearance(stage_dark ? WindowAppearance::dark : WindowAppearance::light);
    // The side column's controls get a scope of their own too.
    Cx controls = cx_snapshot(cx);
    StageContent stage = run->stories.at(entry)
                             ? run->stories.stage(entry, run->window_state,
                                                  playground.controls_slot_focused, child, controls)
                         : entry < run->scenes.size()
                             ? scene_stage_content(playground, run->controls, entry, (*own)(child),
                                                   frames, controls, own_state)
                             : StageContent{};
    if (swap) {
      frames.set_appearance(context_dark ? WindowAppearance::dark : WindowAppearance::light);
      core.tree.dirty = dirty;
      core.frame.needs_frame = needs_frame;
    }
    // The stage's motion settings are the window's for this commit: its
    // context goes back last, so the controls' copy does not undo them.
    cx_merge(cx, std::move(controls));
    cx_merge(cx, std::move(child));
    return playground_live_stage(playground, std::move(stage), {window_dark, context_dark}, width,
                                 height, cx);
  };
  // Each frame first runs the scene's triggers that are due.
  core.frame.tick = [run, &frames, tick = std::move(core.frame.tick)](
                        WindowRuntimeCore& runtime, WindowRequests& requests, double now) {
    const bool fired = run_due_triggers(run->queue, now, frames) > 0;
    if (!run->queue.empty()) request_frame_at(runtime, now);
    const bool ticked = tick && tick(runtime, requests, now);
    return fired || ticked;
  };
  // A story of its own on the stage is not the window: the window's key
  // handler stays out of its keys (Control+A, say, selects the story's text).
  if (KeyHandler window_keys = core.keys.window_key_handler) {
    core.keys.window_key_handler =
        KeyHandler([run, window_keys](const StateAccess& access, const KeyInput& key) {
          const PlaygroundState& playground = run->state;
          if (playground.open && run->stories.at(playground.current)) return false;
          return window_keys(access, key);
        });
  }
  // A stage that claims keys is asked with the state its handlers act on; a
  // story of its own without its live state claims nothing.
  if (run->state.stage_claims_keys) {
    core.tooling.stage_claims_keys = [run, &core] {
      const PlaygroundState& playground = run->state;
      if (!playground.open) return false;
      const PlaygroundStory* story = run->stories.at(playground.current);
      if (story && story->has_object() && !run->stories.handler_state(playground.current))
        return false;
      return playground.stage_claims_keys(core.hub.app_state);
    };
  }
  // Keys reach the playground first: the list, the zones, the triggers.
  core.tooling.playground_keys = [run, &core, &frames](const KeyInput& key, bool repeat,
                                                       WindowRequests& requests) {
    const bool taken = offer_playground_key(run->state, core, key, repeat, requests);
    run_playground_commands(*run, frames);
    return taken;
  };
  core.tooling.playground_focus_moved = [run, &core] { playground_focus_moved(run->state, core); };
  core.tooling.focused_slot = false;
  // A press takes the keyboard to the column it lands in.
  core.tooling.playground_columns = [run, &core] {
    return playground_columns(run->state, core.window.viewport_size[0]);
  };
  core.tooling.sync_attached_view_key = [run, &core](std::uint8_t zone) {
    playground_press_zone(run->state, core, zone);
  };
  // The last say on a plain Escape: focus in the stage or the side column
  // leaves it; with focus in neither, the playground closes.
  core.tooling.playground_escape = [run, &core, &frames] {
    PlaygroundState& playground = run->state;
    if (!playground.open) return false;
    playground_track_focus(playground, core);
    if (playground.focus != PlaygroundFocusRegion::browser) {
      playground_drop_focus(playground, core);
    } else {
      playground.pending_commands.emplace_back(ClosePlayground{});
      run_playground_commands(*run, frames);
    }
    return true;
  };
  core.tree.dirty = 1;
  // A window that is closing draws no further frame: the notice runs at once.
  return [weak = std::weak_ptr<PlaygroundRunState>(run), &frames] {
    if (const auto live = weak.lock()) {
      live->state.pending_commands.emplace_back(LeaveNotice{});
      run_playground_commands(*live, frames);
    }
  };
}

bool declares_playground(const WindowSpec& spec) {
  return !spec.stories.empty() || !spec.scene_variants.empty() || !spec.scene_triggers.empty() ||
         !spec.scene_controls.empty() || !spec.scene_stages.empty() || !spec.stage_sizes.empty() ||
         spec.playground_open_shortcut || spec.playground_theme_hook ||
         spec.playground_stage_claims_keys || spec.width_loader || spec.width_saver ||
         spec.group_loader || spec.group_saver;
}

void install_declared_playground(WindowFrames& frames, WindowSpec& spec,
                                 const ToolingOptions& options) {
  if (options.playground || !declares_playground(spec)) return;
  // The playground waits closed behind the window's own view, for its chord;
  // "0" leaves the window without one.
  const char* asked = std::getenv("OSKEL_PLAYGROUND");
  if (asked && std::string_view(asked) == "0") return;
  auto* elements = frames_as<RuntimeFramesBase>(frames);
  if (!elements) return;
  auto state = playground_state_for(spec, std::nullopt, std::nullopt);
  if (!state) {
    std::fprintf(stderr, "oskel: %s\n", state.error().message.c_str());
    return;
  }
  state->open = false;
  // Closed, it leaves the window exactly as it would be without one: no bar
  // takes the window's foot, and closing it again goes back to that.
  state->closed_bar = false;
  auto leave = std::make_shared<PlaygroundLeaveNotice>(
      install_playground(*elements, std::move(*state), playground_scenes(spec), true));
  spec.on_close = [leave, close = std::move(spec.on_close)](WindowFrames& runtime,
                                                            WindowRequests& requests) {
    if (*leave) (*leave)();
    if (close) close(runtime, requests);
  };
}

}  // namespace oskel
