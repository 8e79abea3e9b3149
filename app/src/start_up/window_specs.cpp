#include "kiv-app/window_specs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kiv-app/host_messages.h"
#include "kiv-app/inbox_keys.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/main_window_hooks.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_list_memo.h"
#include "kiv-app/palette_overlay.h"
#include "kiv-app/pane_widening.h"
#include "kiv-app/playground_definition.h"
#include "kiv-app/started_listing.h"
#include "kiv-app/visible_rows.h"
#include "kiv-app/window_init_stops.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/window_list.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"

namespace kiv::app {

namespace {

using MainFrames = oskel::RuntimeFrames<AppState>;

// The state of a window whose view is not built yet.
struct PendingWindowState {};

oskel::Element pending_window_view(oskel::Cx&, const PendingWindowState&, oskel::WindowAppearance) {
  return oskel::Element().key("root").fill();
}

oskel::WindowSlot pending_window_slot(std::string key, oskel::LogicalSize size,
                                      std::optional<oskel::LogicalSize> minimum = std::nullopt) {
  oskel::WindowSlot slot;
  slot.key = std::move(key);
  slot.spec.title = "Kiv";
  slot.spec.default_size = size;
  oskel::set_opened_on_demand(slot);
  slot.options.min_size = minimum;
  slot.spec.make_frames = [] {
    return oskel::make_runtime_frames<PendingWindowState>("Inter", PendingWindowState{},
                                                          &pending_window_view);
  };
  slot.handle = std::make_shared<oskel::WindowHandle>();
  return slot;
}

// A scene of the main window: `apply` runs on its freshly built state.
oskel::WindowScene main_scene(std::string name, void (*apply)(AppState&)) {
  return {std::move(name), [apply](oskel::WindowFrames& frames) {
            if (auto* main = oskel::frames_as<MainFrames>(frames)) {
              apply(main->state());
              main->mark_dirty();
            }
          }};
}

void scene_cheatsheet(AppState& state) {
  state.cheat_open = true;
}
void scene_fn_conflict(AppState& state) {
  state.conflict_apps = {{"com.electron.wispr-flow", "Wispr Flow"}};
}
void scene_palette(AppState& state) {
  open_palette(state);
}
// The first listed note open in the editor at a width of 360; with
// "editor-caret" the editor holds the caret two bytes into the text.
void scene_editor(AppState& state) {
  const std::vector<std::string> shown = visible_note_ids(state);
  if (shown.empty()) return;
  state.width_override = 360.0f;
  select_note(state, shown.front());
}
void scene_editor_caret(AppState& state) {
  scene_editor(state);
  if (!state.selected_id) return;
  const std::string& text = state.note_editor.text;
  std::size_t at = std::min<std::size_t>(2, text.size());
  // Never inside a character.
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  oskel::edit_set_selection(state.note_editor, at, at);
  state.note_editor.focused = true;
  state.focus_request = "memo";
}

// The main window's state is the one start-up built, handed over once by
// the window's factory; a second request for it is a programming error.
[[noreturn]] void main_window_init() {
  state_comes_from_init();
}

}  // namespace

oskel::LogicalSize main_window_default_size(double zoom) {
  const float z = static_cast<float>(zoom);
  return {std::round(360.0f * z), std::round(600.0f * z)};
}

oskel::WindowSlot main_window_slot(
    const core::Settings& settings,
    std::shared_ptr<std::optional<AppStateEnvironment>> environment) {
  oskel::WindowSlot slot;
  slot.key = "inbox";
  slot.spec.title = "Kiv";
  slot.spec.default_size = main_window_default_size(settings.zoom);
  slot.options.min_size = oskel::LogicalSize{272, 416};
  slot.options.always_on_top = settings.always_on_top;
  slot.options.stack_role = window::StackRole::main;
  slot.spec.options = slot.options;
  slot.handle = std::make_shared<oskel::WindowHandle>();
  const std::string family = font_family_for(settings.font);
  slot.spec.plain_init = &main_window_init;
  slot.spec.make_frames = [environment, family,
                           handle = slot.handle]() -> std::unique_ptr<oskel::WindowFrames> {
    if (!*environment) main_window_init();
    AppState state = make_app_state(std::move(**environment));
    state.main_window = handle;
    environment->reset();
    auto frames = oskel::make_runtime_frames<AppState>(family, std::move(state), &main_window_view);
    MainFrames* raw = frames.get();
    frames->core().keys.window_key_handler = oskel::KeyHandler(&main_window_key);
    frames->core().keys.key_bindings = main_window_key_bindings(raw->state().settings, raw->core());
    // The playground opens each scene on a state of its own.
    frames->set_scene_state(&make_scene_state, &return_scene_services);
    // Every commit first widens or narrows the window for the detail pane.
    frames->core().frame.view = [raw, view = std::move(frames->core().frame.view)](oskel::Cx& cx) {
      run_widening_step(raw->state(), std::chrono::steady_clock::now());
      // The menu over selected text speaks the window's language.
      raw->core().selection.copy_label = i18n::i18n_translate(raw->state().language, "action.copy");
      return view(cx);
    };
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore& core,
                                      oskel::WindowRequests& requests, double) {
      const bool focused = apply_focus_request(core, raw->state());
      // The element asking for focus comes with the next commit.
      if (raw->state().focus_request)
        request_frame_after(requests, std::chrono::milliseconds(16), MainWake::focus);
      return main_window_tick(raw->state(), requests, std::chrono::steady_clock::now()) || focused;
    };
    frames->core().hub.focus_hook = [raw](oskel::WindowRuntimeCore&, bool focused,
                                          oskel::WindowRequests&) {
      main_focus_changed(raw->state(), focused);
    };
    return frames;
  };
  slot.spec.on_start = [handle = slot.handle](oskel::WindowFrames& frames,
                                              const std::function<void()>&) {
    if (auto* main = oskel::frames_as<MainFrames>(frames))
      register_main_window(main->state(), handle);
  };
  // Every road out (the last close, a quit, a lost display) saves what was
  // typed, or keeps it for the next start.
  slot.spec.on_end = [](oskel::WindowFrames& frames) {
    if (auto* main = oskel::frames_as<MainFrames>(frames)) keep_pending_edit(main->state());
  };
  slot.spec.url_handler = [](oskel::WindowFrames& frames, const std::string& url) {
    if (auto* main = oskel::frames_as<MainFrames>(frames)) {
      main_open_url(main->state(), url);
      main->mark_dirty();
    }
  };
  slot.spec.scenes = {
      main_scene("cheatsheet", scene_cheatsheet), main_scene("palette", scene_palette),
      main_scene("fn-conflict", scene_fn_conflict), main_scene("editor-caret", scene_editor_caret),
      main_scene("editor", scene_editor)};
  return slot;
}

std::vector<oskel::WindowSlot> other_window_slots() {
  std::vector<oskel::WindowSlot> slots;
  slots.push_back(pending_window_slot("draw", {900, 640}));
  slots.push_back(pending_window_slot("annotate", {900, 640}));
  oskel::WindowSlot region = pending_window_slot("region", {800, 600});
  region.spec.scenes = {{"idle", [](oskel::WindowFrames&) {}},
                        {"drag", [](oskel::WindowFrames&) {}}};
  slots.push_back(std::move(region));
  slots.push_back(pending_window_slot("onboarding", {494, 594}));
  slots.push_back(pending_window_slot("grant", {394, 110}));
  slots.push_back(pending_window_slot("voice", {420, 120}));
  slots.push_back(pending_window_slot("note", {420, 220}));
  slots.push_back(pending_window_slot("preview", {640, 480}));
  slots.push_back(pending_window_slot("remind", {389, 84}));
  slots.push_back(pending_window_slot("settings", {794, 574}));
  slots.push_back(pending_window_slot("file", {747, 600}, oskel::LogicalSize{320, 320}));
  slots.push_back(pending_window_slot("update", {440, 300}));
  return slots;
}

void link_other_windows(AppServices& services, const std::vector<oskel::WindowSlot>& slots) {
  WindowLink* links[] = {
      &services.draw_window,       &services.annotate_window,   &services.region_window,
      &services.onboarding_window, &services.permission_window, &services.voice_window,
      &services.note_panel,        &services.preview_panel,     &services.reminder_panel,
      &services.settings_window,   &services.file_window,       &services.update_window};
  for (std::size_t i = 0; i < slots.size() && i < std::size(links); ++i)
    *links[i] = WindowLink{slots[i].spec.app, slots[i].handle};
}

std::optional<float> primary_logical_width(const std::vector<window::MonitorInfo>& monitors) {
  if (monitors.empty()) return std::nullopt;
  const window::MonitorInfo* chosen = &monitors.front();
  for (const auto& monitor : monitors)
    if (monitor.primary) {
      chosen = &monitor;
      break;
    }
  const double scale = std::max(chosen->scale_factor, 1.0);
  return static_cast<float>(static_cast<float>(chosen->size.width) / scale);
}

bool stays_above_main_window(const std::string& key) {
  // The windows a person opens from Kiv to work in, which neither float by
  // themselves (the panels, the region capture) nor follow the
  // always-on-top setting (settings, draw, preview): a main window kept
  // above other windows must still not cover them.
  static constexpr std::string_view kOverMain[] = {"annotate", "file", "update", "onboarding",
                                                   "grant"};
  return std::ranges::find(kOverMain, key) != std::end(kOverMain);
}

void register_main_window(const AppState& state,
                          const std::shared_ptr<oskel::WindowHandle>& handle) {
  bool on_top = state.settings.always_on_top;
  if (state.services && state.services->shared_settings.model)
    on_top = state.services->shared_settings.model->lock()->settings.always_on_top;
  ui::register_window(handle, "inbox", on_top);
}

std::vector<std::unique_ptr<oskel::WindowSpawner>> spawn_windows(
    const std::vector<window::MonitorInfo>& monitors, oskel::WindowSlot main,
    std::vector<oskel::WindowSlot> others, const ScreenWidthCell& screen_width) {
  if (auto width = primary_logical_width(monitors); width && screen_width)
    screen_width->store(*width);
  std::vector<std::unique_ptr<oskel::WindowSpawner>> spawners;
  // Every window's playground offers the same stage sizes and keeps its
  // groups the same way.
  add_playground_definition(main.spec);
  spawners.push_back(oskel::make_spawner(std::move(main)));
  for (oskel::WindowSlot& slot : others) {
    if (stays_above_main_window(slot.key)) slot.options.stack_role = window::StackRole::over_main;
    add_playground_definition(slot.spec);
    spawners.push_back(oskel::make_spawner(std::move(slot)));
  }
  return spawners;
}

}  // namespace kiv::app
