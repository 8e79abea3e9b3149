#include "oskel-tooling/desktop_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "oskel-app/gpu_context.h"
#include "oskel-app/post_to_window.h"
#include "oskel-render/gpu_choice.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/tooling_runtime.h"
#include "oskel-tooling/crop_strip.h"
#include "oskel-tooling/decimal_text.h"
#include "oskel-tooling/desktop_backdrop.h"
#include "oskel-tooling/desktop_composite.h"
#include "oskel-tooling/desktop_reports.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/frame_outputs.h"
#include "oskel-tooling/frame_plan.h"
#include "oskel-tooling/frame_recorder.h"
#include "oskel-tooling/keycap_overlay.h"
#include "oskel-tooling/motion_trace.h"
#include "oskel-tooling/overlay_runtime.h"
#include "oskel-tooling/playground_run.h"
#include "oskel-tooling/pointer_ripples.h"
#include "oskel-tooling/readback.h"
#include "oskel-tooling/run_app.h"
#include "oskel-tooling/run_skeleton.h"
#include "oskel-tooling/script_placement.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel-tooling/virtual_window.h"

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

using Kind = ScriptEventKind;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

WindowInputKind input_kind(Kind kind) {
  switch (kind) {
    case Kind::move:
      return WindowInputKind::pointer_move;
    case Kind::down:
    case Kind::button_down:
      return WindowInputKind::pointer_press;
    case Kind::secondary_down:
      return WindowInputKind::secondary_press;
    case Kind::up:
    case Kind::secondary_up:
    case Kind::button_up:
      return WindowInputKind::pointer_release;
    case Kind::wheel:
      return WindowInputKind::wheel;
    case Kind::scroll_step:
    case Kind::fling:
    case Kind::magnify:
    case Kind::rotate:
    case Kind::smart_magnify:
      return WindowInputKind::gesture;
    case Kind::key_state:
      return WindowInputKind::modifiers;
    case Kind::paste:
      return WindowInputKind::transfer;
    default:
      return WindowInputKind::key;
  }
}

std::uint32_t to_pixels(float points, float scale) {
  const float pixels = std::round(points * scale);
  if (!(pixels > 0)) return 0;
  if (pixels >= 4294967295.0f) return UINT32_MAX;
  return static_cast<std::uint32_t>(pixels);
}

void write_tree(const std::string& path, const kiv::json::Json& tree) {
  const std::string text = kiv::json::dump_json(tree, 2) + "\n";
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) exit_with_file_error(path, std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int write_error = errno;
  if (std::fclose(file) != 0 || !written)
    exit_with_file_error(path, std::strerror(written ? errno : write_error));
}

// The pixels of the element of the chosen window whose key or path is
// `key`, where that window stands on the desktop.
PixelRect desktop_snapshot_crop(const VirtualDesktop& desktop, std::size_t selected,
                                const std::string& key, float scale, std::uint32_t width,
                                std::uint32_t height) {
  auto* window = dynamic_cast<VirtualWindow*>(desktop.windows[selected].get());
  const WindowRuntimeCore* core = window ? window->frames().runtime_core() : nullptr;
  const std::vector<TraceElement> elements =
      core ? collect_trace_elements(*core) : std::vector<TraceElement>{};
  const std::array<float, 2> at = snapped_origin(desktop, selected);
  for (const TraceElement& e : elements) {
    if (e.hidden || (e.key != key && e.path != key)) continue;
    const auto rect = element_crop_rect(
        {at[0] + e.rect[0], at[1] + e.rect[1], e.rect[2], e.rect[3]}, scale, width, height);
    if (!rect) exit_with_message("--crop " + key + ": the element is empty or outside the frame");
    return *rect;
  }
  exit_with_message("--crop " + key + ": no element has that key or path");
}

}  // namespace

std::optional<ScriptedEvent> desktop_event(const ScriptEvent& event) {
  ScriptedEvent out;
  if (const auto* key = std::get_if<TargetKey>(&event.target))
    out.target = ElementTarget{key->key};
  else if (const auto* point = std::get_if<TargetPoint>(&event.target))
    out.target = std::array<float, 2>{point->x, point->y};
  else
    out.target = NoTarget{
        {std::get<TargetOffset>(event.target).dx, std::get<TargetOffset>(event.target).dy}};
  switch (event.kind) {
    case Kind::mark:
      return std::nullopt;
    case Kind::resize:
      out.event = ResizeEvent{event.x, event.y};
      break;
    case Kind::focus:
      out.event = FocusEvent{event.focused};
      break;
    case Kind::reopen:
      out.event = ReopenEvent{};
      break;
    case Kind::menu:
      out.event = MenuEvent{event.text.value_or("")};
      break;
    case Kind::shortcut:
      out.event = ShortcutEvent{event.chord.key, event.chord.modifiers};
      break;
    case Kind::menu_answer:
      out.event = PopupAnswer{event.text};
      break;
    case Kind::file_dialog_answer:
      out.event = FileDialogAnswer{event.text};
      break;
    case Kind::file_drag:
      out.event = FileDragEvent{event.file_phase == FileDragPhase::over   ? FileDragStep::hover
                                : event.file_phase == FileDragPhase::drop ? FileDragStep::drop
                                                                          : FileDragStep::cancel,
                                event.paths};
      break;
    default:
      out.event = WindowInput{input_kind(event.kind), {}, std::make_shared<ScriptEvent>(event)};
      break;
  }
  return out;
}

void run_desktop(std::vector<std::unique_ptr<WindowSpawner>> spawners, std::size_t selected,
                 ToolingOptions options, bool reopen_handled_by_app) {
  const auto run_start = Clock::now();
  const std::string backdrop_path = *options.desktop;
  if (options.list_scenes) exit_with_message(std::string(kListScenesWithDesktop));
  const RunScript run_script = load_run_script(options);
  const std::optional<nlohmann::json>& script_json = run_script.json;
  const std::vector<ScriptEvent>& script = run_script.events;
  const FramePlan& plan = run_script.plan;
  const float scale = options.scale.value_or(2.0f);

  const ScriptPlacement displays = script_placement(options, script_json ? &*script_json : nullptr);
  const Display* primary = &displays.displays.front();
  for (const Display& d : displays.displays)
    if (d.primary) {
      primary = &d;
      break;
    }
  const std::array<float, 2> origin{static_cast<float>(primary->frame.x),
                                    static_cast<float>(primary->frame.y)};
  const float out_w = options.size ? options.size->first : static_cast<float>(primary->frame.width);
  const float out_h =
      options.size ? options.size->second : static_cast<float>(primary->frame.height);

  VirtualDesktop desktop;
  desktop.origin = origin;
  desktop.scale = scale;
  desktop.selected = selected;
  desktop.reopen_handled_by_app = reopen_handled_by_app;
  std::vector<VirtualWindow*> windows;
  PlaygroundLeaveNotice leave_notice;
  for (std::size_t i = 0; i < spawners.size(); ++i) {
    auto built = spawners[i]->build_window(options, i == selected, scale);
    if (!built) exit_with_message(built.error().message);
    // Only the selected window keeps the playground option after its build.
    if (built->options.playground) {
      auto state =
          playground_state_for(built->spec, *built->options.playground, built->options.variant);
      if (!state) exit_with_message(state.error().message);
      if (auto* elements = frames_as<RuntimeFramesBase>(*built->frames))
        leave_notice =
            install_playground(*elements, std::move(*state), playground_scenes(built->spec));
    }
    auto window = std::make_unique<VirtualWindow>(std::move(*built), scale);
    windows.push_back(window.get());
    desktop.windows.push_back(std::move(window));
  }
  spawners.clear();
  if (desktop.windows.empty()) exit_with_message("the app created no windows");
  for (const auto& window : desktop.windows) window->place(displays);
  auto* described = frames_as<RuntimeFramesBase>(windows[selected]->frames());
  if (options.tree && !described) exit_with_message("--tree: this window draws no element tree");
  const FrameRect traced_frame = windows[selected]->frame();
  desktop_initial_state(desktop);

  const auto gpu_start = Clock::now();
  auto instance = make_gpu_instance();
  if (!instance) exit_with_message("GPU: " + instance.error().message);
  FeatureWords wanted{};
  for (const auto& window : desktop.windows)
    wanted = combine_features(wanted, window->gpu_features());
  auto choice = choose_gpu(**instance, nullptr, features_of(wanted), false);
  if (!choice) exit_with_message("GPU: " + choice.error().message);
  std::shared_ptr<gpu::Device> device = choice->device;
  const std::uint32_t max = device->limits().max_texture_dimension_2d;
  const std::uint32_t W = to_pixels(out_w, scale), H = to_pixels(out_h, scale);
  if (W < 1 || H < 1 || W > max || H > max)
    exit_with_message(output_size_message(out_w, out_h, scale, max));
  if (auto bytes = output_byte_size(W, H); !bytes) exit_with_message(bytes.error().message);
  auto backdrop = prepare_backdrop(backdrop_path, W, H);
  if (!backdrop) exit_with_message(backdrop.error().message);
  DesktopComposite composite(device, *backdrop);
  backdrop = Rgba8{};

  auto output =
      device->create_texture({"desktop output", W, H, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                              gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  const auto output_view = output->create_view();

  std::vector<ScriptedEvent> due;
  std::size_t next_event = 0;
  std::array<float, 2> last_press{0, 0};
  // "--pointer": a ripple where each primary press landed, drawn over the
  // composite by a renderer of its own.
  std::vector<PointerRipple> ripples;
  std::unique_ptr<Renderer> overlay;
  if (options.pointer || options.keys)
    overlay = Renderer::create(device, gpu::TextureFormat::Rgba8UnormSrgb, false);
  // "--keys": the framework's own runtime keeps the captions and lays out
  // their text.
  std::optional<WindowRuntimeCore> echo = overlay_runtime(options, out_w, out_h, scale);
  // The overlay's renderer is part of the set-up the first frame waits for.
  const double gpu_init_ms = ms_since(gpu_start);
  auto route_event = [&](const ScriptEvent& event, double t) {
    if (echo && echo->tooling.key_captions) {
      // Typing into a secure field of the key window is captioned as bullets.
      WindowRuntimeCore* focused = desktop.focused && desktop.key && *desktop.key < windows.size()
                                       ? windows[*desktop.key]->frames().runtime_core()
                                       : nullptr;
      if (auto entry = keycap_entry(event, focused && focus_is_secure(*focused)))
        push_key_caption(*echo->tooling.key_captions, std::move(entry->text), entry->is_text,
                         event.time);
    }
    auto scripted = desktop_event(event);
    if (!scripted) return;
    if (auto routed = route_script_event(desktop, displays, std::move(*scripted), t, last_press);
        !routed)
      exit_with_message(routed.error().message);
    if (overlay && event.kind == Kind::down) ripples.push_back({event.time, last_press});
  };
  std::vector<double> cpu_ms;
  // What a desktop hook's render is told: the frame's interval and the time
  // the frame has taken until its windows draw.
  Clock::time_point frame_start = Clock::now();
  double frame_interval = 0;
  RunSteps steps;
  steps.output = output;
  steps.traced = described;
  steps.trace_started = [&] { desktop.windows[selected]->start_trace(); };
  steps.write_trace = [&](MotionTraceWriter& trace, double time_ms, double cpu_ms) {
    desktop.windows[selected]->motion_trace(trace, time_ms, cpu_ms);
  };
  steps.lay_out_first = [&] {
    // Input at time 0 may name elements: every window lays out first.
    route_desktop_requests(desktop, displays, 0);
    for (auto& window : desktop.windows) window->tick(0);
    route_desktop_requests(desktop, displays, 0);
  };
  steps.update = [&](std::uint64_t k, double t) {
    frame_start = Clock::now();
    while (next_event < script.size() && script[next_event].time <= t + 1e-9)
      route_event(script[next_event++], t);
    route_desktop_requests(desktop, displays, t);
    const double interval = k == 0 ? 0 : plan.step;
    frame_interval = interval;
    for (auto& window : desktop.windows) window->tick(interval);
    route_desktop_requests(desktop, displays, t);
    for (int round = 0; round < 8; ++round) {
      bool ticked = false;
      for (auto& window : desktop.windows) {
        if (window->is_visible() && window->needs_frame()) {
          window->tick(0);
          ticked = true;
        }
      }
      route_desktop_requests(desktop, displays, t);
      if (!ticked) break;
    }
  };
  steps.before_draw = [&](std::uint64_t, double, FrameOutputFlags flags, FrameOutputs& outputs) {
    if (flags.snap && options.crop_key)
      outputs.snap_crop = desktop_snapshot_crop(desktop, selected, *options.crop_key, scale, W, H);
  };
  steps.draw = [&](double t, bool) -> std::unique_ptr<gpu::CommandEncoder> {
    const double step_ms = ms_since(frame_start);
    std::vector<CompositeDraw> draws;
    for (std::size_t index : desktop.stack) {
      DesktopWindow& window = *desktop.windows[index];
      if (!window.is_visible()) continue;
      const FrameRect frame = window.frame();
      const std::uint32_t w = std::max(to_pixels(frame.width, scale), 1u);
      const std::uint32_t h = std::max(to_pixels(frame.height, scale), 1u);
      if (w > max || h > max) exit_with_message(window_size_message(window.key(), w, h, max));
      const DesktopWindowGpu& target = composite.window(index, w, h, scale);
      window.render(device, target, w, h, frame_interval, step_ms);
      const std::array<float, 2> at = snapped_origin(desktop, index);
      const bool key = desktop.focused && desktop.key == index;
      composite.write_uniform(index,
                              window_uniform({at, w, h, window.corner_radius(), key}, W, H, scale));
      draws.push_back({index, window.has_shadow()});
    }
    auto encoder = device->create_command_encoder("desktop");
    composite.encode(*encoder, output_view, draws);
    if (overlay && echo) {
      if (echo->tooling.pointer_ripples)
        *echo->tooling.pointer_ripples = ripple_press_marks(ripples);
      // Captions follow the focused key window's background, else the theme.
      const Tone tone = desktop.focused && desktop.key
                            ? desktop.windows[*desktop.key]->background_tone()
                            : Tone::none;
      const bool dark = options.keys_theme != KeysTheme::automatic
                            ? options.keys_theme == KeysTheme::dark
                            : keycaps_dark(tone, options.theme != "light");
      overlay_frame(*echo, dark, {out_w, out_h}, t);
      const std::span<const Instance> marks = echo->paint.list.instances;
      const std::vector<GlyphPageUpload> pages = glyph_page_uploads(*echo->text);
      overlay->render_layers(pages, marks, W, H);
      overlay->encode_frame_pass(*encoder, output_view, gpu::LoadOp::Load, {});
    }
    return encoder;
  };
  steps.submit = [&](std::unique_ptr<gpu::CommandEncoder> encoder) {
    if (overlay)
      overlay->submit_frame(std::move(encoder));
    else
      device->queue().submit(encoder->finish());
  };
  steps.after_frame = [&](std::uint64_t k, double t, double frame_ms, bool) {
    cpu_ms.push_back(frame_ms);
    if (k == plan.at_frame && options.tree) {
      kiv::json::Json tree = desktop.windows[selected]->tree_json(t);
      tree["windows"] = desktop_windows_json(desktop);
      write_tree(*options.tree, tree);
    }
  };
  steps.first_pixels_line = [&](const FirstPixelTimes& times) {
    return desktop_first_pixels_line(
        {times.since_start_ms, gpu_init_ms, times.frame_cpu_ms, times.pixel_bytes});
  };
  steps.frames_ended = [&] {
    // The run ends as a closing window does: the scene on the stage is told.
    if (leave_notice) leave_notice();
  };
  steps.report = [&](Clock::time_point frames_start) {
    const double wall_seconds = std::chrono::duration<double>(Clock::now() - frames_start).count();
    const double mean =
        cpu_ms.empty() ? 0 : std::accumulate(cpu_ms.begin(), cpu_ms.end(), 0.0) / cpu_ms.size();
    std::fprintf(stderr, "%s\n",
                 desktop_summary_line(
                     {desktop.windows.size(), plan.last_frame + 1, wall_seconds, gpu_init_ms, mean})
                     .c_str());
    for (const auto& window : desktop.windows) {
      if (auto line = window->hook_report(*device)) std::fprintf(stderr, "%s\n", line->c_str());
    }
  };
  run_frames(options, run_script,
             {.device = device,
              .width = W,
              .height = H,
              .scale = scale,
              .trace_width = traced_frame.width,
              .trace_height = traced_frame.height},
             steps, run_start);
}

}  // namespace oskel
