#pragma once
// What the application builds for each of its windows: the `WindowSpec`
// (presentation values, flags and hooks), the slot that pairs it with a key
// and options, and the spawner through which the framework opens it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "oskel-app/any_host.h"
#include "oskel-app/app_handle.h"
#include "oskel-app/desktop_hook.h"
#include "oskel-app/window_frames.h"
#include "oskel-app/window_handle.h"
#include "oskel-app/window_options.h"
#include "oskel-platform/shortcut_service.h"
#include "oskel-playground/story.h"
#include "oskel/key_chord.h"
#include "oskel/state_access.h"
#include "window/window.h"

namespace oskel {

class WindowSpawner;

// A named start state of a window: `--scene NAME` applies it to the window's
// runtime before its first frame, so a tooling run can open the window as a
// user would find it after some steps.
struct WindowScene {
  std::string name;
  std::function<void(WindowFrames& runtime)> apply;
};

// In the playground: a variant of the scene named `scene`, applied after
// the scene itself; the side column lists a scene's variants in order.
struct SceneVariant {
  std::string scene;
  std::string name;
  std::function<void(WindowFrames& runtime)> apply;
};

// In the playground: a keyed action of the scene named `scene`, listed in
// the side column and fired by its key. A trigger on "r" also runs each time
// the scene opens.
struct SceneTrigger {
  std::string scene;
  std::string label;
  char32_t key = 0;
  std::function<void(WindowFrames& runtime)> fire;
};

// In the playground: the side column's own controls for the scene named
// `scene`, built on every commit from the scene's state. Only a focusable
// slot is told whether the keyboard is inside it; it takes the keyboard as
// a whole, without a ring of its own. Only window-state controls are handed
// the window's own state (as it waits aside while the scene runs); the
// others get none. A scene shows its first record's controls.
enum class SceneControlsKind : std::uint8_t { plain = 0, window_state = 1, focusable = 2 };
struct SceneControls {
  std::string scene;
  SceneControlsKind kind = SceneControlsKind::plain;
  std::function<Element(WindowFrames& runtime, Cx& cx, bool slot_focused, StateRef own)> build;
};

// In the playground: how the stage sizes the scene named `scene`.
struct SceneStage {
  std::string scene;
  StageSizeMode mode = StageSizeMode::sized;
};

// The handle other threads post to. Closures get the window's frame side
// (a `RuntimeFrames<State>` for a window with a view) and a fresh request
// collector; one that returns true has changed the window's state.
using WindowAppHandle = AppHandle<WindowFrames, WindowRequests>;

struct WindowSpec {
  std::string title;
  LogicalSize default_size{800, 600};
  bool hide_on_close = false;
  // Hiding also lets go of the OS window, the renderer and the GPU device;
  // the next show makes them again.
  bool release_on_hide = false;
  bool activate_on_show = false;
  // Whether the tooling's virtual desktop draws a shadow under the window;
  // unset counts as on.
  std::optional<bool> has_shadow;
  // Shown (with the launch's activation token) when the program starts.
  bool show_at_start = true;
  bool activate_on_start = true;
  bool fixed_size = false;
  // The window keeps every list whose viewport pins to its end showing that
  // end while it lays out, whatever the viewport was scrolled to (a log that
  // must show its newest lines).
  bool pin_lists_to_end = false;
  // The window's height follows its view's content: a commit whose laid-out
  // root changed height asks the window for the new one (a panel that grows
  // and shrinks with what it shows).
  bool fit_to_content = false;
  // Off for a window that shows its view without letting it act on keys:
  // the focused element's and the window's key handlers hear none, while
  // focus moves and text editing still work.
  bool view_key_handlers = true;
  // A window that was never shown is not closed by the loop's final close.
  bool close_needs_shown = false;
  // The window's default options; a slot's options replace them.
  WindowOptions options;
  std::vector<std::unique_ptr<WindowSpawner>> children;
  std::optional<std::vector<std::string>> tooling_arguments;
  // Window-control marks in the title area (x, y in points), or the flag
  // alone for the default place; the tooling's --chrome checks them.
  std::optional<std::array<float, 2>> traffic_light_position;
  bool traffic_lights = false;
  // Handles a URL the operating system hands the program (none on Linux
  // desktops today; see incoming_urls.h).
  std::function<void(WindowFrames& runtime, const std::string& url)> url_handler;
  // The answer to a reopen (the program started again while it runs), with
  // whether some window of it is visible; true when it handled the reopen.
  std::function<bool(WindowFrames& runtime, WindowRequests& requests, bool some_visible)> reopen;
  // Where the application registers its global shortcuts, if it has any; a
  // headless run presses scripted chords on it.
  std::shared_ptr<ShortcutService> shortcuts;
  // Runs when a close (the window manager's or a handler's) hides or ends
  // the window, also when a quit is pending then, and for a window still
  // open when the program ends, shown or hidden (unless `close_needs_shown`
  // keeps a hidden one out); on the tooling's virtual desktop, a quit runs
  // none. What it asks of the window in `requests` is carried out as a
  // handler's requests are.
  std::function<void(WindowFrames& runtime, WindowRequests& requests)> on_close;
  // Runs once when the window's runtime starts, before anything else reaches
  // it, with the waker through which it may ask for frames from any thread.
  std::function<void(WindowFrames& runtime, const std::function<void()>& request_frame)> on_start;
  // Runs once as the window goes for good, its state still whole: after its
  // last close, at a quit, and when the loop ends because the display
  // connection was lost.
  std::function<void(WindowFrames& runtime)> on_end;
  // Runs once, when the window's first frame is on screen, or late (the
  // flag set) when none came within a second of the window's creation.
  std::function<void(const std::shared_ptr<kiv::window::Window>& window, bool late)> first_frame;
  // A window that draws itself on the GPU (none of Kiv's windows does).
  std::shared_ptr<DesktopHook> desktop_hook;
  // A headless run's closing words on the window, from the state it ended
  // in: printed on standard error after the run's statistics. While a window
  // has one, every frame waits for the GPU, so what it reads is drawn.
  std::function<std::optional<std::string>(WindowFrames& runtime)> headless_report;
  // Builds the window's runtime as the host sees it (the frame side).
  std::function<std::unique_ptr<WindowFrames>()> make_frames;
  // The plain init function, run only for a window without `make_frames`,
  // which the framework always prefers; an application whose windows all
  // build their state in `make_frames` puts a stop here.
  void (*plain_init)() = nullptr;
  // Hosts that run beside the window on the loop (none of Kiv's windows
  // has one).
  std::vector<std::unique_ptr<ExtraHost>> extra_hosts;
  // In the order `--list-scenes` prints them.
  std::vector<WindowScene> scenes;
  std::vector<SceneVariant> scene_variants;
  std::vector<SceneTrigger> scene_triggers;
  std::vector<SceneControls> scene_controls;
  std::vector<SceneStage> scene_stages;
  // In the playground: told, with the scene's state in place and the
  // window's own state waiting aside, that the scene is being left (another
  // entry opens, the playground closes, or its window closes).
  std::function<void(WindowFrames& scene, StateRef own)> scene_leave;
  // Listed after the scenes, in this order.
  std::vector<PlaygroundStory> stories;
  // The sizes the stage controls offer besides the whole free stage.
  std::vector<StageSizePreset> stage_sizes;
  // The top-level groups the story list puts first, in this order; the
  // others follow as their first entries were registered.
  std::vector<std::string> group_order;
  // The scenes the playground lists and finds by name; all without one.
  std::function<bool(std::string_view scene)> scene_filter;
  // Every group starts closed; the saver then keeps the open ones.
  bool groups_start_collapsed = false;
  // Where the story list's group states are kept (none: nowhere).
  std::function<std::vector<std::string>()> group_loader;
  std::function<void(const std::vector<std::string>& groups)> group_saver;
  // Where the playground's column widths are kept: the loader, run once,
  // gives (sidebar, side); the saver gets both at every stored change. With
  // neither, they live in the framework's preferences file.
  std::function<std::pair<float, float>()> width_loader;
  std::shared_ptr<const std::function<void(float sidebar, float side)>> width_saver;
  // The chord that shows and hides the playground (none: only the bar and
  // the tooling open it).
  std::optional<KeyChord> playground_open_shortcut;
  // Asked, while the playground shows the window on its stage, with the
  // state the stage's handlers act on: true claims the keys for the
  // window's key handler, which then hears them before the playground's
  // own keys (and only then).
  std::function<bool(StateRef state)> playground_stage_claims_keys;
  // Whether the window is dark, asked of its own state by the playground,
  // for an application whose look is its own setting rather than the
  // desktop's; none follows the desktop.
  std::function<bool(StateRef state)> playground_theme_hook;
  std::shared_ptr<WindowAppHandle> app = std::make_shared<WindowAppHandle>();
};

// Called once with the OS window right after it is created.
using OnCreated = std::move_only_function<void(const std::shared_ptr<kiv::window::Window>&)>;

struct WindowSlot {
  WindowSpec spec;
  std::string key;
  WindowOptions options;
  std::optional<OnCreated> on_created;
  // An auxiliary window: the start options' scene and size are its own only
  // when `window` names it (otherwise they are meant for another window),
  // and it does not keep the program running: the program ends when the
  // last window that does has closed, whatever auxiliary ones are left.
  bool named_options_only = false;
  // Kept by application code that sends the window requests; the runner
  // makes one when none is given.
  std::shared_ptr<WindowHandle> handle;
  // The window kind's own flag byte (SpawnerFlag bits), which a headless
  // run keeps in the window's runtime.
  std::uint8_t spawner_flags = 0;
};

// Bits of a window kind's own flag byte.
enum class SpawnerFlag : std::uint8_t {
  // Key caps over a headless run take the run's appearance rather than the
  // window's own background.
  keycaps_follow_run = 1,
};

constexpr bool has_spawner_flag(std::uint8_t flags, SpawnerFlag flag) {
  return (flags & static_cast<std::uint8_t>(flag)) != 0;
}

// A secondary window the program opens when asked: hidden at start and not
// activated, hidden (not closed) by its close button, left alone by the
// final close while never shown, and auxiliary (`named_options_only`).
void set_opened_on_demand(WindowSlot& slot);

// A small window floating over other programs: no title bar, above them.
void set_floating_over_others(WindowSlot& slot, kiv::window::WindowType type);

// Applies the scene named `name` (byte for byte) to `runtime`; no name leaves
// it as it is. An unknown name is an error listing the window's scenes:
// "no scene NAME; scenes: a, b".
kiv::Result<void> apply_start_scene(const std::vector<WindowScene>& scenes, WindowFrames& runtime,
                                    const std::optional<std::string>& name);

// What a window's runtime starts with besides its specification: an OS
// window's runner, the headless run and the virtual desktop differ only in
// these.
struct RuntimeStart {
  bool dark = true;
  // How the runtime's live values ask for a frame, from any thread.
  std::function<void()> request_frame = [] {};
  LogicalSize size{800, 600};
  float scale = 1;
};

// The scale a runtime starts at: at least 1, and 1 for one that is not a
// number.
float runtime_start_scale(float scale);

// Puts a freshly built runtime into its start state: the media clock and
// recorders start over, the window gets its appearance, size and scale, the
// `WindowSpec`'s title unless the runtime has one, the frame-request
// waker for its live values, the `WindowSpec`'s pin of lists to their ends
// and its key-handler switch, and then the `WindowSpec`'s `on_start`.
void start_window_runtime(WindowFrames& frames, const WindowSpec& spec, const RuntimeStart& start);

// Builds the window's runtime, starts it and applies the `--scene` start
// state.
kiv::Result<std::unique_ptr<WindowFrames>> init_window_frames(
    const WindowSpec& spec, const std::optional<std::string>& scene, const RuntimeStart& start);

}  // namespace oskel
