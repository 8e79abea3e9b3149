#include "oskel-tooling/headless_run.h"

#include "oskel-app/native_menu.h"
#include "oskel-app/post_to_window.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "oskel-app/posted_closure.h"
#include "oskel-app/window_clipboard.h"
#include "oskel-platform/clipboard_store.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-tooling/chrome_check.h"
#include "oskel-tooling/crop_strip.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/frame_outputs.h"
#include "oskel-tooling/frame_plan.h"
#include "oskel-tooling/frame_recorder.h"
#include "oskel-tooling/gate_run.h"
#include "oskel-tooling/interaction_feed.h"
#include "oskel-tooling/keycap_overlay.h"
#include "oskel-tooling/motion_trace.h"
#include "oskel-tooling/offscreen_target.h"
#include "oskel-tooling/otlp_export.h"
#include "oskel-tooling/overlay_runtime.h"
#include "oskel-tooling/playground_run.h"
#include "oskel-tooling/readback.h"
#include "oskel-tooling/repeated_frame.h"
#include "oskel-tooling/run_app.h"
#include "oskel-tooling/run_reports.h"
#include "oskel-tooling/run_skeleton.h"
#include "oskel-tooling/run_statistics.h"
#include "oskel-tooling/script_events.h"
#include "oskel-tooling/script_placement.h"
#include "oskel-tooling/script_replay.h"
#include "oskel-tooling/snapshot_crop.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel-tooling/tree_dump.h"
#include "oskel-tooling/video_writer.h"
#include "oskel-tooling/window_rect_transition.h"

namespace oskel {

std::uint32_t pixels_from_points(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!(pixels > 0)) return 0;
  if (pixels >= 4294967295.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(pixels);
}

std::optional<std::chrono::nanoseconds> headless_wait(const char* value) {
  if (!value || !*value) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(value, &end);
  if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e9) return std::nullopt;
  const auto wait = std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
  if (wait.count() == 0) return std::nullopt;
  return wait;
}

namespace {

// An application's animated resize, as the windowed host moves it.
constexpr SpringSpec kApplicationResizeSpring{.duration = 0.3f, .bounce = 0};

// Sleeps the whole duration, resuming after interruptions.
void sleep_for_whole(std::chrono::nanoseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

void write_tree_file(const std::string& path, const kiv::json::Json& tree) {
  const std::string text = kiv::json::dump_json(tree, 2) + "\n";
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) exit_with_file_error(path, std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int write_error = errno;
  if (std::fclose(file) != 0 || !written)
    exit_with_file_error(path, std::strerror(written ? errno : write_error));
}

// The given position through the primary display's scale and origin, else
// centred on the primary display.
std::array<float, 2> initial_origin(const DisplayList& displays,
                                    const std::optional<kiv::window::PhysicalPosition>& position,
                                    float width, float height) {
  const Display* primary = displays.displays.empty() ? nullptr : &displays.displays.front();
  for (const Display& d : displays.displays)
    if (d.primary) primary = &d;
  if (!primary) return {0, 0};
  const DisplayFrame& f = primary->frame;
  if (position) {
    const double scale = primary->scale > 0 ? primary->scale : 1;
    return {static_cast<float>(f.x + position->x / scale),
            static_cast<float>(f.y + position->y / scale)};
  }
  return {static_cast<float>(f.x + std::round((f.width - width) / 2)),
          static_cast<float>(f.y + std::round((f.height - height) / 2))};
}

// Work the shortcut service hands to the UI thread, run with the frame's
// posted closures.
class PostedWork {
 public:
  void post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_work.push_back(std::move(work));
  }
  std::vector<std::function<void()>> take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_work, {});
  }

 private:
  std::mutex m_mutex;
  std::vector<std::function<void()>> m_work;
};

// The app handle's pending record, taken whole in one lock hold at the
// start of a frame: its closures run in posting order, as on screen (a
// closure may have changed the menu: a fault it made is reported as soon
// as it has run), and its placement is handed back. A headless window has
// nothing to show, hide or raise.
std::optional<Placement> drain_posted_headless(
    WindowFrames& runtime, WindowAppHandle& app,
    NativeMenuHandle<WindowFrames, WindowRequests>& menu) {
  auto pending = app.take_all();
  native_menu_sync(menu);
  for (auto& closure : pending.queue) {
    run_posted_closure(runtime, std::move(closure));
    native_menu_sync(menu);
  }
  return std::move(pending.placement);
}

}  // namespace

void run_headless(WindowSpec spec, ToolingOptions options, std::shared_ptr<WindowHandle> handle,
                  std::uint8_t spawner_flags) {
  if (const auto wait = headless_wait(std::getenv("OSKEL_HEADLESS_WAIT"))) sleep_for_whole(*wait);
  using Clock = std::chrono::steady_clock;
  auto ms_since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const auto run_start = Clock::now();
  FirstPixels first_pixels;
  if (options.list_scenes) {
    for (const WindowScene& scene : spec.scenes) std::printf("%s\n", scene.name.c_str());
    std::fflush(stdout);
    return;
  }
  // The window's own closing report, taken before the window's description is used up.
  const auto report_hook = std::move(spec.headless_report);
  const RunScript script = load_run_script(options);
  const FramePlan& plan = script.plan;
  const ScriptPlacement displays = script_placement(options, script.json ? &*script.json : nullptr);

  // The playground's entries and widths come first: without --size its
  // window is its own size, the window's stage between the two columns.
  std::optional<PlaygroundState> playground;
  if (options.playground) {
    auto state = playground_state_for(spec, *options.playground, options.variant);
    if (!state) exit_with_message(state.error().message);
    playground = std::move(*state);
  }
  const LogicalSize window_size =
      playground ? playground_window_size(spec.default_size, playground->widths)
                 : spec.default_size;
  const float scale = options.scale.value_or(2.0f);
  const float width = options.size ? options.size->first : window_size.width;
  const float height = options.size ? options.size->second : window_size.height;
  const std::uint32_t pixel_width = pixels_from_points(width, scale);
  const std::uint32_t pixel_height = pixels_from_points(height, scale);

  RuntimeStart start;
  start.dark = options.theme != "light";
  start.size = {width, height};
  start.scale = scale;
  auto frames = init_window_frames(spec, options.scene, start);
  if (!frames) exit_with_message(frames.error().message);
  first_pixels.state_ms = ms_since(run_start);
  const auto state_built = Clock::now();
  WindowFrames& runtime = **frames;
  auto* elements = frames_as<RuntimeFramesBase>(runtime);
  if (options.tree && !elements) exit_with_message("--tree: this window draws no element tree");
  PlaygroundLeaveNotice leave_notice;
  if (playground && elements)
    leave_notice = install_playground(*elements, std::move(*playground), playground_scenes(spec));
  runtime.window_resized(scale, width, height);
  // Where the window stands on the scripted displays before any place
  // request; views that read their screen position see it from frame 0.
  std::array<float, 2> origin = initial_origin(displays, spec.options.position, width, height);
  if (elements) set_window_origin(elements->core(), origin[0], origin[1]);
  if (elements) elements->core().tooling.spawner_flags = spawner_flags;
  first_pixels.runtime_ms = ms_since(state_built);

  RunTimings timings;
  const auto gpu_start = Clock::now();
  auto target = OffscreenTarget::create(pixel_width, pixel_height);
  if (!target) exit_with_message("GPU: " + target.error().message);
  timings.gpu_init_ms = ms_since(gpu_start);

  RepeatedFrame repeated;
  std::optional<std::array<float, 2>> marks_origin;
  if (spec.traffic_light_position || spec.traffic_lights)
    marks_origin = spec.traffic_light_position.value_or(kDefaultMarksOrigin);

  std::optional<kiv::json::Json> last_placement;
  // Chords the script presses reach the application's registered shortcut
  // handlers; what they post runs with the frame's other posted work.
  std::shared_ptr<ShortcutService> shortcuts =
      spec.shortcuts ? spec.shortcuts : std::make_shared<ShortcutService>();
  auto shortcut_work = std::make_shared<PostedWork>();
  const ShortcutAttachment shortcut_attachment = shortcuts->attach(
      std::make_shared<const std::function<void(UiWork)>>([shortcut_work](UiWork work) {
        // Scripted presses carry no token and need no record.
        shortcut_work->post([run = std::move(work.run)] { run(nullptr); });
      }),
      std::make_shared<const std::function<void()>>([] {}), true, false);
  // The application's menu answers the script as a menu bar would.
  auto menu = native_menu_update(spec.app, true);
  // Work posted from other threads lands at the start of a frame.
  // A placement taken with the posted work waits for the frame's end,
  // where one asked for during the frame (a handler's) replaces it: both
  // are seen in the frame that asked.
  std::optional<Placement> drained_placement;
  auto run_closures = [&] {
    for (auto& work : shortcut_work->take()) work();
    if (auto placement = drain_posted_headless(runtime, *spec.app, menu))
      drained_placement = std::move(placement);
  };
  // A run without a desktop keeps its copies in a private store, so a
  // scripted copy can be pasted back.
  std::optional<WindowClipboard> clipboard;
  if (elements) {
    elements->core().hub.clipboard_store = std::make_shared<ClipboardStore>();
    clipboard.emplace([] {});
  }
  ScriptReplay replay(script.events, {width, height}, scale);
  replay.set_app({spec.reopen, spec.app, shortcuts.get()});
  if (options.keys) replay.keep_keycaps();
  // "--keys" and "--pointer" draw over the frames from the framework's own
  // runtime, with a renderer of their own: the captions' text is the
  // framework's, not the application's fonts.
  std::optional<WindowRuntimeCore> overlay = overlay_runtime(options, width, height, scale);
  std::unique_ptr<Renderer> overlay_renderer;
  if (overlay) overlay_renderer = target->overlay_renderer();
  // Dark caps unless the window or, for a see-through one, the run's
  // appearance is light.
  const bool dark_run = options.theme != "light";
  std::optional<GateRun> gate =
      GateRun::from_environment(script.events, {width, height}, plan.fps, scale);
  if (options.pointer) replay.keep_ripples();
  // Slow interactions go to the trace collector while export is on.
  InteractionFeed interactions(options.window.value_or(spec.title));
  // The application's resize along a spring, while it moves.
  std::optional<WindowRectTransition> resizing;
  auto follow_resizes = [&](double t) {
    // The size the script's resizes left, or the last one applied here.
    const std::array<float, 2> size = replay.size();
    if (handle) {
      for (const WakeEvent& message : handle->take_messages()) {
        const auto* resize = std::get_if<ResizeRequest>(&message.payload);
        if (!resize || !resize->size) continue;
        const std::optional<SpringSpec> spring =
            resize->animate ? std::optional(kApplicationResizeSpring) : std::nullopt;
        resizing = start_window_rect_transition(
            resizing, spring, {origin[0], origin[1], size[0], size[1]},
            {origin[0], origin[1], (*resize->size)[0], (*resize->size)[1]}, t);
      }
    }
    if (!resizing) return;
    const WindowRectSample at = window_rect_transition_at(*resizing, t);
    // Whole pixels at the run's scale, as an OS window would be.
    const std::array<float, 2> now{std::max(std::round(at.values[2] * scale), 1.0f) / scale,
                                   std::max(std::round(at.values[3] * scale), 1.0f) / scale};
    if (now != size) {
      runtime.window_resized(scale, now[0], now[1]);
      replay.set_size(now);
    }
    if (t >= resizing->end_time) resizing.reset();
  };
  bool wants_frame = true;
  bool window_drew = true;
  Clock::time_point update_ended;
  constexpr std::uint32_t kFramesInFlight = 2;
  std::uint32_t frames_queued = 0;

  RunSteps steps;
  steps.output = target->texture();
  steps.traced = elements;
  // Input from the first frame on reaches the trace's events.
  steps.trace_started = [&] { start_trace_events(elements->core()); };
  steps.outputs_ready = [&](FrameOutputs& outputs) {
    if (options.chrome) outputs.marks = marks_origin;
  };
  steps.lay_out_first = [&] {
    run_closures();
    runtime.frame_tick(0, 0);
    if (elements) open_pending_popups(elements->core());
  };
  steps.update = [&](std::uint64_t i, double t) {
    if (gate) gate->before_frame(t);
    interactions.frame_started(runtime.runtime_core());
    replay.apply_due(t, runtime);
    run_closures();
    follow_resizes(t);
    // No frame instant: the window's clock stays the virtual one, so ticks,
    // wakes and stories see the run's time rather than the machine's.
    // Whether a window on screen would have drawn this frame.
    window_drew = wants_frame || runtime.has_pending_work();
    wants_frame = runtime.frame_tick(0, i == 0 ? 0 : plan.step);
    update_ended = Clock::now();
    if (clipboard) {
      flush_platform_requests(*clipboard, elements->core());
      if (clipboard->deliver(elements->core())) wants_frame = true;
    }
    // Pop-up menus open at once and wait for the script's answer.
    if (elements) open_pending_popups(elements->core());
    // The application asked to be placed: where it lands on the scripted
    // displays is reported for tools that check placement.
    std::optional<Placement> placement = std::exchange(drained_placement, std::nullopt);
    if (auto asked = spec.app->take_requests().placement) placement = std::move(asked);
    if (placement) {
      // At the size the window has now, after any resize it asked for.
      const std::array<float, 2> size = replay.size();
      const PlacedFrame placed = place_on_displays(displays, *placement, size[0], size[1]);
      std::uint32_t index = 0;
      while (index + 1 < displays.displays.size() && displays.displays[index].id != placed.display)
        ++index;
      if (placed.frame.x != origin[0] || placed.frame.y != origin[1]) {
        origin = {placed.frame.x, placed.frame.y};
        if (elements) set_window_origin(elements->core(), origin[0], origin[1]);
      }
      last_placement = placement_report(t, index, placed.frame);
      std::printf("oskel-placed %s\n", last_placement->dump().c_str());
      std::fflush(stdout);
    }
  };
  steps.before_draw = [&](std::uint64_t i, double t, FrameOutputFlags, FrameOutputs& outputs) {
    if (i != plan.at_frame) return;
    const std::vector<TraceElement> listed =
        elements ? collect_trace_elements(elements->core()) : std::vector<TraceElement>{};
    if (options.snap) {
      // Chosen now: the stage's key changes with every entry the keys open.
      auto crop = choose_snapshot_crop(listed,
                                       {.playground = options.playground.has_value(),
                                        .whole_window = options.whole_window,
                                        .crop_key = options.crop_key},
                                       scale, outputs.width, outputs.height);
      if (!crop) exit_with_message(crop.error().message);
      outputs.snap_crop = *crop;
    }
    if (options.chrome && marks_origin)
      std::fputs(chrome_check_lines(listed, *marks_origin).c_str(), stderr);
    if (options.tree)
      write_tree_file(*options.tree, window_tree_dump(*elements, t, last_placement));
  };
  steps.draw = [&](double t, bool wanted) -> std::unique_ptr<kiv::gpu::CommandEncoder> {
    bool new_image_pixels = false;
    if (WindowRuntimeCore* core = runtime.runtime_core()) {
      new_image_pixels = atlas_has_new_pixels(core->paint.images);
      target->renderer().upload_images(core->paint.images);
    }
    // Videos show the pictures their players handed over for this frame.
    const std::vector<SurfacePlacement>& surfaces = runtime.paint_list().surfaces;
    target->renderer().upload_native_surfaces(surfaces, target->width(), target->height());
    // The captions and ripples, laid out and painted by the overlay's own
    // runtime; their glyphs are on its text pages.
    std::span<const Instance> overlay_records;
    if (overlay) {
      if (const KeyCaptionLog* log = replay.keycaps()) overlay->tooling.key_captions = *log;
      if (overlay->tooling.pointer_ripples)
        *overlay->tooling.pointer_ripples = ripple_press_marks(replay.ripples());
      const bool dark =
          options.keys_theme == KeysTheme::automatic
              ? keycaps_dark(elements && !has_spawner_flag(elements->core().tooling.spawner_flags,
                                                           SpawnerFlag::keycaps_follow_run)
                                 ? window_background_tone(elements->core())
                                 : Tone::none,
                             dark_run)
              : options.keys_theme == KeysTheme::dark;
      overlay->paint.encode_srgb = elements && elements->core().paint.encode_srgb;
      overlay_frame(*overlay, dark, replay.size(), t);
      overlay_records = overlay->paint.list.instances;
    }
    auto pages = runtime.glyph_pages();
    std::span<const Instance> instances = runtime.paint_list().instances;
    // A frame is the same as the last one only with the same overlay.
    std::vector<Instance> compared;
    if (!overlay_records.empty()) {
      compared.assign(instances.begin(), instances.end());
      compared.insert(compared.end(), overlay_records.begin(), overlay_records.end());
    }
    const std::span<const Instance> drawn = compared.empty() ? instances : compared;
    // Every frame is drawn, unless drawing it would leave the target as it is.
    const std::array<float, 4> clear = runtime.clear_color();
    if (!wanted && !new_image_pixels && surfaces.empty() && repeated.repeats(pages, drawn, clear))
      return nullptr;
    std::vector<GlyphPageUpload> overlay_pages;
    if (overlay && !overlay_records.empty()) overlay_pages = glyph_page_uploads(*overlay->text);
    const OffscreenTarget::Overlay over{overlay_renderer.get(), overlay_pages, overlay_records};
    auto encoder =
        target->encode(pages, instances, clear, overlay_records.empty() ? nullptr : &over);
    repeated.drawn(drawn, clear);
    return encoder;
  };
  steps.submit = [&](std::unique_ptr<kiv::gpu::CommandEncoder> encoder) {
    target->submit(std::move(encoder));
    // The driver may fall behind the loop (a software GPU takes the better
    // part of a second for a large frame): the run waits rather than
    // queue frames it would drain long after it reported its rate.
    if (++frames_queued > kFramesInFlight) {
      target->device()->poll(true);
      frames_queued = 0;
    }
    // Cached layers the renderer could not keep must be painted again.
    if (WindowRuntimeCore* core = runtime.runtime_core())
      note_held_layers(*core, target->renderer());
  };
  steps.after_frame = [&](std::uint64_t i, double, double cpu_ms, bool) {
    if (WindowRuntimeCore* core = runtime.runtime_core())
      interactions.finish_interaction_at_present(*core, update_ended, Clock::now());
    timings.add_frame(i, cpu_ms, window_drew);
    if (report_hook) target->device()->poll(true);
    if (gate) gate->after_frame(runtime);
  };
  steps.first_pixels_line = [&](const FirstPixelTimes& times) {
    first_pixels.headless_ms = times.since_start_ms;
    first_pixels.gpu_init_ms = timings.gpu_init_ms;
    first_pixels.frame_cpu_ms = times.frame_cpu_ms;
    first_pixels.readback_ms = times.readback_ms;
    first_pixels.pixel_bytes = times.pixel_bytes;
    return first_pixels_line(first_pixels);
  };
  steps.frames_ended = [&] {
    // The run ends as a closing window does: the scene on the stage is told.
    if (leave_notice) leave_notice();
    interactions.finish();
    flush_interaction_export();
  };
  steps.report = [&](Clock::time_point frames_start) {
    if (gate) gate->finish();
    // What the run cost from its first frame on, the writers' and the
    // gate's end included.
    const double wall_seconds = std::chrono::duration<double>(Clock::now() - frames_start).count();
    RunFigures figures{.fps = plan.fps,
                       .instances = runtime.paint_list().instances.size(),
                       .layout_nodes = runtime.layout_node_count(),
                       .glyphs = runtime.glyph_count(),
                       .wall_seconds = std::nullopt};
    if (plan.frame_count != 0) figures.wall_seconds = wall_seconds;
    std::fputs(statistics_lines(timings, figures).c_str(), stderr);
    if (!report_hook) return;
    if (const std::optional<std::string> text = report_hook(runtime))
      std::fprintf(stderr, "%s\n", text->c_str());
  };
  run_frames(options, script,
             {.device = target->device(),
              .width = target->width(),
              .height = target->height(),
              .scale = scale,
              .trace_width = width,
              .trace_height = height},
             steps, run_start);
}

}  // namespace oskel
