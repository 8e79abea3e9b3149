#include "oskel-app/spawner.h"

#include "oskel-app/app_wake.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "oskel-app/window_host.h"
#include "oskel-platform/media_clock.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// The window's own tooling argument list, when it has one, in place of the
// options it was given.
kiv::Result<ToolingOptions> own_tooling_options(WindowSlot& slot, ToolingOptions options) {
  auto arguments = std::exchange(slot.spec.tooling_arguments, std::nullopt);
  if (!arguments) return options;
  auto parsed = KIV_TRY(oskel::tooling_options(std::move(*arguments)));
  return std::move(parsed.options);
}

// Points the traffic lights take at a built window's top: past their
// position, the three buttons (46) and a margin (14); 67 at the default
// position; nothing for an undecorated window or one without them.
float title_bar_inset(const WindowSpec& spec, const WindowOptions& options) {
  if (options.undecorated) return 0;
  if (spec.traffic_light_position) return (*spec.traffic_light_position)[0] + 46 + 14;
  return spec.traffic_lights ? 67 : 0;
}

// The views keep their content below the traffic lights; a changed inset
// (a NaN on either side counts as one) builds them again.
void store_title_bar_inset(WindowFrames& frames, float inset) {
  WindowRuntimeCore* core = frames.runtime_core();
  if (!core) return;
  const bool changed = !(core->window.title_bar_inset == inset);
  core->window.title_bar_inset = inset;
  if (changed) frames.mark_dirty();
}

// A kind whose options ask for tooling output runs headless to its end and
// leaves nothing on the loop; its on-created callback is never called.
void run_kind_headless(WindowSlot& slot, ToolingOptions options, const OpenContext& context) {
  WindowSpec spec = std::move(slot.spec);
  spec.options = slot.options;
  size_for_headless(spec, options.scale.value_or(2.0f));
  std::shared_ptr<WindowHandle> handle = std::move(slot.handle);
  slot.on_created.reset();
  if (!context.hooks || !context.hooks->headless) {
    std::fprintf(stderr, "oskel: window \"%s\" asks for a headless run, which needs the tooling\n",
                 slot.key.c_str());
    return;
  }
  context.hooks->headless(std::move(spec), std::move(options), std::move(handle),
                          slot.spawner_flags);
}

// The kind's run as an OS window on the event loop: its runtime, wakers and
// host; the host makes the OS window when the window is first shown. A kind
// whose options ask for tooling output runs headless instead and gives no
// host.
std::unique_ptr<AnyHost> run_window_kind(WindowSlot& slot, bool keeps_app_running,
                                         ToolingOptions options, OpenContext context) {
  // An on-screen tooling run traces and counts the frames of the selected
  // window only.
  if (options.native && !context.selected) {
    options.trace.reset();
    options.frames.reset();
  }
  auto own = own_tooling_options(slot, options);
  if (!own) {
    std::fprintf(stderr, "%s\n", own.error().message.c_str());
    std::exit(2);
  }
  options = std::move(*own);
  if (runs_headless(options)) {
    run_kind_headless(slot, std::move(options), context);
    return nullptr;
  }
  set_native_windows();
  RuntimeStart start;
  start.dark = options.theme != "light";
  start.request_frame = [app = std::weak_ptr(slot.spec.app)] {
    if (auto handle = app.lock()) handle->request_frame();
  };
  start.size = slot.spec.default_size;
  if (options.size) start.size = {options.size->first, options.size->second};
  auto frames = init_window_frames(slot.spec, options.scene, start);
  if (!frames) {
    std::fprintf(stderr, "%s\n", frames.error().message.c_str());
    std::exit(2);
  }
  if (context.hooks && context.hooks->playground)
    context.hooks->playground(**frames, slot.spec, options);
  // A window starts in the system's accent whatever its runtime was built with.
  if (WindowRuntimeCore* core = (*frames)->runtime_core()) core->window.accents = WindowAccents{};
  const float inset = title_bar_inset(slot.spec, slot.options);
  store_title_bar_inset(**frames, inset);
  HostSetup setup;
  setup.key = slot.key;
  setup.options = slot.options;
  setup.on_created = std::move(slot.on_created);
  setup.handle = slot.handle ? slot.handle : std::make_shared<WindowHandle>();
  // Requests sent to the handle so far reach the loop now, in order.
  setup.handle->open(context.proxy, context.index);
  setup.initial_size = start.size;
  setup.keeps_app_running = keeps_app_running;
  if (slot.spec.url_handler) {
    // URLs reach the window as posted work on the UI thread.
    setup.url_registration = IncomingUrls::process().register_handler(
        [app = slot.spec.app, handler = slot.spec.url_handler](const std::string& url) {
          app->post([handler, url](WindowFrames& runtime, WindowRequests&) {
            handler(runtime, url);
            return true;
          });
        });
  }
  setup.tooling = std::move(options);
  if (context.extra_hosts) {
    for (auto& extra : slot.spec.extra_hosts) context.extra_hosts->push_back(std::move(extra));
  }
  slot.spec.extra_hosts.clear();
  setup.spec = std::move(slot.spec);
  auto app = setup.spec.app;
  auto host = std::make_unique<WindowHost>(std::move(setup), std::move(*frames), context);
  // From here on work posted to the window wakes the loop.
  const kiv::window::EventProxy proxy = context.proxy;
  const std::uint64_t index = context.index;
  app->set_waker(
      std::make_shared<const std::function<void()>>(window_wake_callbacks(proxy, index).wake));
  return host;
}

kiv::Result<BuiltWindow> build_desktop_window(WindowSlot& slot, const ToolingOptions& given,
                                              bool selected, float scale) {
  ToolingOptions adjusted = given;
  adjusted.size.reset();
  if (!selected) {
    adjusted.scene.reset();
    adjusted.playground.reset();
    adjusted.variant.reset();
  }
  ToolingOptions options = KIV_TRY(own_tooling_options(slot, std::move(adjusted)));
  RuntimeStart start;
  start.dark = options.theme != "light";
  start.size = slot.spec.default_size;
  if (options.size) start.size = {options.size->first, options.size->second};
  start.scale = scale;
  auto frames = KIV_TRY(init_window_frames(slot.spec, options.scene, start));
  store_title_bar_inset(*frames, title_bar_inset(slot.spec, slot.options));
  if (WindowRuntimeCore* core = frames->runtime_core()) {
    // A tree dump of the selected window lists this window's events only.
    if (selected && given.tree) start_fresh_trace(core->hub.trace);
  }
  slot.on_created.reset();
  slot.spec.default_size = start.size;
  slot.spec.options = slot.options;
  return BuiltWindow{std::move(slot.key), std::move(slot.spec),   std::move(frames),
                     std::move(options),  std::move(slot.handle), !slot.named_options_only};
}

}  // namespace

void size_for_headless(WindowSpec& spec, float scale) {
  if (const auto& physical = spec.options.physical_size) {
    spec.default_size = {static_cast<float>(physical->width) / scale,
                         static_cast<float>(physical->height) / scale};
  }
}

namespace {

class Spawner final : public WindowSpawner {
 public:
  explicit Spawner(WindowSlot slot) : m_slot(std::move(slot)) {}

  std::string_view key() const override { return m_slot.key; }
  std::uint8_t flags() const override { return m_slot.spawner_flags; }

  std::vector<std::unique_ptr<WindowSpawner>> take_list() override {
    return std::exchange(m_slot.spec.children, {});
  }

  kiv::Result<ToolingOptions> tooling_options(ToolingOptions options) override {
    return own_tooling_options(m_slot, std::move(options));
  }

  WindowSpec take_spec() override {
    m_slot.spec.options = m_slot.options;
    return std::move(m_slot.spec);
  }
  std::shared_ptr<WindowHandle> take_handle() override { return std::move(m_slot.handle); }

  kiv::Result<BuiltWindow> build_window(const ToolingOptions& options, bool selected,
                                        float scale) override {
    return build_desktop_window(m_slot, options, selected, scale);
  }

  std::unique_ptr<AnyHost> open(ToolingOptions options, OpenContext context) override {
    // The command line's scene and size belong to the window it names (an
    // auxiliary window's only then; the main window's also when it names
    // none, but never when it names another, whose scene this window may
    // not have); a window's own argument list, taken by the runner, is its
    // own.
    const bool another_named = options.window && *options.window != m_slot.key;
    if (another_named || (m_slot.named_options_only && !options.window)) {
      options.scene.reset();
      options.size.reset();
    }
    return run_window_kind(m_slot, !m_slot.named_options_only, std::move(options),
                           std::move(context));
  }

 private:
  WindowSlot m_slot;
};

}  // namespace

std::unique_ptr<WindowSpawner> make_spawner(WindowSlot slot) {
  return std::make_unique<Spawner>(std::move(slot));
}

std::vector<std::unique_ptr<WindowSpawner>> flatten_spawners(
    std::vector<std::unique_ptr<WindowSpawner>> spawners) {
  std::vector<std::unique_ptr<WindowSpawner>> flat;
  for (auto& spawner : spawners) {
    auto children = flatten_spawners(spawner->take_list());
    flat.push_back(std::move(spawner));
    for (auto& child : children) flat.push_back(std::move(child));
  }
  return flat;
}

kiv::Result<void> check_window_keys(const std::vector<std::unique_ptr<WindowSpawner>>& spawners) {
  std::set<std::string_view> seen;
  for (const auto& spawner : spawners) {
    const std::string_view key = spawner->key();
    if (key.empty() || !seen.insert(key).second)
      return kiv::fail(kiv::ErrorKind::invalid_input,
                       "empty or duplicate window key: " + std::string(key));
  }
  return {};
}

void require_window_keys(const std::vector<std::unique_ptr<WindowSpawner>>& spawners) {
  if (auto keys = check_window_keys(spawners); !keys) {
    std::fprintf(stderr, "window keys: \"%s\"\n", keys.error().message.c_str());
    std::abort();
  }
}

}  // namespace oskel
