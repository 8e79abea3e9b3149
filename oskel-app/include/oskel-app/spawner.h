#pragma once
// The framework's handle on one window of the application before it
// exists. The setup closure returns a list of spawners; each is consumed
// once: opened as an OS window, run headless, or built for the virtual
// desktop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "oskel-app/any_host.h"
#include "oskel-app/gpu_context.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/window_hooks.h"
#include "oskel-app/window_spec.h"
#include "window/activation.h"
#include "window/event_loop.h"

namespace oskel {

// The launch's activation tokens, taken from the environment by the
// program's main before any thread starts; the first window shown with
// activation takes them.
struct LaunchActivation {
  std::optional<kiv::window::LaunchTokens> tokens;

  std::optional<std::string> take(kiv::window::Backend backend) {
    if (!tokens) return std::nullopt;
    auto token = tokens->for_backend(backend);
    tokens.reset();
    return token;
  }
};

// What the start step hands each spawner it opens.
struct OpenContext {
  kiv::window::EventProxy proxy;
  std::uint64_t index = 0;  // the host's place in the loop's list
  bool wayland = false;
  bool selected = false;
  std::shared_ptr<GpuSlot> gpu;
  std::shared_ptr<LaunchActivation> launch;
  // Where the opened window's extra hosts go; the loop attaches them after
  // every window is open.
  std::vector<std::unique_ptr<ExtraHost>>* extra_hosts = nullptr;
  // What the tooling adds to each window; none without the tooling.
  const WindowHooks* hooks = nullptr;
};

// A window built for the virtual desktop: its `WindowSpec` (holding the
// spawner's `WindowOptions`), its started runtime, the tooling options that
// apply to it, the handle application code kept to it, and whether it
// keeps the program running (it is not auxiliary).
struct BuiltWindow {
  std::string key;
  WindowSpec spec;
  std::unique_ptr<WindowFrames> frames;
  ToolingOptions options;
  std::shared_ptr<WindowHandle> handle;
  bool keeps_app_running = true;
};

class WindowSpawner {
 public:
  virtual ~WindowSpawner() = default;
  virtual std::string_view key() const = 0;
  // The window kind's own flag byte (SpawnerFlag bits).
  virtual std::uint8_t flags() const { return 0; }
  // The child spawners, leaving none behind.
  virtual std::vector<std::unique_ptr<WindowSpawner>> take_list() = 0;
  // The window's own tooling argument list, parsed, replaces `options`.
  virtual kiv::Result<ToolingOptions> tooling_options(ToolingOptions options) = 0;
  // Consuming operations.
  // The window's `WindowSpec` with the spawner's `WindowOptions` in it, for
  // a run that builds the window itself (the headless tooling run).
  virtual WindowSpec take_spec() = 0;
  // The handle application code kept to the window; none when it kept none.
  virtual std::shared_ptr<WindowHandle> take_handle() = 0;
  // The window's runtime built and started for the virtual desktop, in
  // virtual time and at the desktop's `scale`; the desktop makes its window
  // of it. Only the `selected` window opens a scene or the playground; the
  // command line's size is the desktop's, so only the window's own argument
  // list sizes it. An error is the parser's for the window's own list, or
  // the scene's.
  virtual kiv::Result<BuiltWindow> build_window(const ToolingOptions& options, bool selected,
                                                float scale) = 0;
  virtual std::unique_ptr<AnyHost> open(ToolingOptions options, OpenContext context) = 0;
};

std::unique_ptr<WindowSpawner> make_spawner(WindowSlot slot);

// A headless run draws a window given a physical size at that size: its
// logical size becomes the physical one over the run's `scale`.
void size_for_headless(WindowSpec& spec, float scale);

// Depth-first pre-order: each spawner followed by its flattened children.
std::vector<std::unique_ptr<WindowSpawner>> flatten_spawners(
    std::vector<std::unique_ptr<WindowSpawner>> spawners);

// "empty or duplicate window key: KEY" for the first offending spawner.
kiv::Result<void> check_window_keys(const std::vector<std::unique_ptr<WindowSpawner>>& spawners);

// Empty or duplicate keys are a programming error of the application: the
// program stops ("window keys: ...") before any window opens.
void require_window_keys(const std::vector<std::unique_ptr<WindowSpawner>>& spawners);

}  // namespace oskel
