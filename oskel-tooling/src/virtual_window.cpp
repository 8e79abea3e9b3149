#include "oskel-tooling/virtual_window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "oskel-app/desktop_file_drag.h"
#include "oskel-app/displays.h"
#include "oskel-app/hide_stamp.h"
#include "oskel-app/native_menu.h"
#include "oskel-app/posted_closure.h"
#include "oskel-motion/color.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-platform/shortcut_error.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/file_dialogs.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/text_marks.h"
#include "oskel-runtime/window_focus.h"
#include "oskel-runtime/window_values.h"
#include "oskel-tooling/desktop_reports.h"
#include "oskel-tooling/keycap_overlay.h"
#include "oskel-tooling/motion_trace.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel-tooling/tree_dump.h"

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

constexpr float kDecoratedRadius = 10;
constexpr int kPopupPasses = 8;

// A point in physical pixels in desktop logical pixels, on the display that
// holds it.
std::array<float, 2> logical_point(const DisplayList& displays,
                                   kiv::window::PhysicalPosition point) {
  const Display& display = display_at_point(displays, point);
  const DisplayFrame& f = display.frame;
  const double scale = display.scale > 0 ? display.scale : 1;
  return {static_cast<float>(f.x + (point.x - f.x * scale) / scale),
          static_cast<float>(f.y + (point.y - f.y * scale) / scale)};
}

}  // namespace

VirtualWindow::VirtualWindow(BuiltWindow built, float scale)
    : VirtualWindow(std::move(built.key), std::move(built.spec), std::move(built.frames), scale,
                    std::move(built.handle), built.keeps_app_running) {}

VirtualWindow::VirtualWindow(std::string key, WindowSpec spec, std::unique_ptr<WindowFrames> frames,
                             float scale, std::shared_ptr<WindowHandle> handle,
                             bool keeps_app_running)
    : m_key(std::move(key)),
      m_spec(std::move(spec)),
      m_frames(std::move(frames)),
      m_handle(std::move(handle)),
      m_scale(scale),
      m_keeps_app_running(keeps_app_running),
      m_replay({}, {0, 0}, scale) {
  m_size = {m_spec.default_size.width, m_spec.default_size.height};
  m_visible = m_spec.show_at_start && m_spec.options.visible;
  m_frames->window_resized(scale, m_size[0], m_size[1]);
  m_frames->set_visible(m_visible);
  m_spec.app->set_shown(m_visible);
  m_menu.emplace(native_menu_update(m_spec.app, true));
  if (m_spec.shortcuts)
    m_shortcuts.emplace(m_spec.shortcuts->attach(
        std::make_shared<const std::function<void(UiWork)>>([this](UiWork work) {
          // Scripted presses carry no token and need no record.
          m_shortcut_work.push_back([run = std::move(work.run)] { run(nullptr); });
        }),
        std::make_shared<const std::function<void()>>([] {}), true, false));
}

bool VirtualWindow::reopen(bool some_visible) {
  if (m_closed || !m_spec.reopen) return false;
  WindowRuntimeCore* core = m_frames->runtime_core();
  WindowRequests requests = core ? window_requests_new(*core) : window_requests_new();
  const bool handled = m_spec.reopen(*m_frames, requests, some_visible);
  if (core) apply_handler_requests(*core, requests);
  merge_window_requests(m_frames->pending_requests(), std::move(requests));
  m_frames->mark_dirty();
  return handled;
}

Tone VirtualWindow::background_tone() const {
  const WindowRuntimeCore* core = m_frames->runtime_core();
  return core ? window_background_tone(*core) : Tone::none;
}

void VirtualWindow::resize_by(float dw, float dh) {
  if (dw == 0 && dh == 0) m_resize_base = m_size;
  m_size = {std::max(m_resize_base[0] + dw, 1.0f), std::max(m_resize_base[1] + dh, 1.0f)};
  resized();
}

kiv::Result<bool> VirtualWindow::run_menu_command(std::string_view id) {
  if (m_closed) return false;
  // The item runs with the window's other posted work.
  auto activated = native_menu_activate(m_spec.app, id);
  if (activated) return true;
  if (activated.error().kind == NativeMenuErrorKind::item_not_found) return false;
  return kiv::fail(kiv::ErrorKind::not_found, native_menu_error_text(activated.error()));
}

kiv::Result<bool> VirtualWindow::shortcut_pressed(uint8_t key, uint8_t modifiers) {
  if (!m_shortcuts) return false;
  auto pressed = m_spec.shortcuts->dispatch_shortcut_press(KeyChord{key, modifiers});
  if (!pressed) {
    // A chord this window's application never registered is not its own.
    if (pressed.error().kind == ShortcutErrorKind::not_registered) return false;
    return kiv::fail(kiv::ErrorKind::invalid_input, shortcut_error_display(pressed.error()));
  }
  for (auto& work : std::exchange(m_shortcut_work, {})) work();
  return true;
}

FrameRect VirtualWindow::frame() const {
  return {m_position[0], m_position[1], m_size[0], m_size[1]};
}

float VirtualWindow::corner_radius() const {
  return m_spec.options.transparent || m_spec.options.undecorated ? 0 : kDecoratedRadius;
}

void VirtualWindow::place(const DisplayList& displays) {
  const Display& display = display_at_point(displays, m_spec.options.position);
  const DisplayFrame& f = display.frame;
  // A size in physical pixels is the display's, at its own scale.
  if (const auto& physical = m_spec.options.physical_size) {
    const double scale = display.scale > 0 ? display.scale : 1;
    m_size = {static_cast<float>(physical->width / scale),
              static_cast<float>(physical->height / scale)};
  }
  if (const auto& position = m_spec.options.position) {
    m_position = logical_point(displays, *position);
  } else {
    m_position = {static_cast<float>(f.x + std::round((f.width - m_size[0]) / 2)),
                  static_cast<float>(f.y + std::round((f.height - m_size[1]) / 2))};
  }
  // A window that follows its content's height and lands at another height
  // forgets the height it asked for and lays out again.
  resized();
  record_origin();
}

void VirtualWindow::resized() {
  // The desktop's size replaces one the content was still waiting for.
  if (m_frames->window_resized(m_scale, m_size[0], m_size[1])) drop_content_resize();
}

void VirtualWindow::drop_content_resize() {
  if (WindowRuntimeCore* core = m_frames->runtime_core())
    core->window.resize.kind = ResizeKind::none;
}

void VirtualWindow::record_origin() {
  if (WindowRuntimeCore* core = m_frames->runtime_core())
    set_window_origin(*core, m_position[0], m_position[1]);
}

void VirtualWindow::apply_placement(const DisplayList& displays, const Placement& placement,
                                    double time) {
  const PlacedFrame placed = place_on_displays(displays, placement, m_size[0], m_size[1]);
  m_placed = desktop_placement_report(time, m_key, placed.display, placed.frame);
  std::printf("%s\n", desktop_placement_line(*m_placed).c_str());
  std::fflush(stdout);
  m_position = {placed.frame.x, placed.frame.y};
  record_origin();
  if (placed.frame.width != m_size[0] || placed.frame.height != m_size[1]) {
    m_size = {placed.frame.width, placed.frame.height};
    resized();
  }
}

void VirtualWindow::apply_visibility(VisibilityRequest request, DesktopAnswer& answer) {
  switch (request) {
    case VisibilityRequest::activate:
      if (show()) answer.raise = answer.activate = true;
      break;
    case VisibilityRequest::show:
      if (show()) {
        answer.raise = true;
        answer.activate = answer.activate || m_spec.activate_on_show;
      }
      break;
    case VisibilityRequest::hide:
      hide();
      break;
    case VisibilityRequest::close:
      close();
      break;
  }
}

DesktopAnswer VirtualWindow::run_requests(const DisplayList& displays, double time) {
  DesktopAnswer answer;
  if (m_menu) native_menu_sync(*m_menu);
  for (auto& closure : m_spec.app->take_closures()) {
    run_posted_closure(*m_frames, std::move(closure));
    if (m_menu) native_menu_sync(*m_menu);  // the closure may have changed the menu
  }
  auto pending = m_spec.app->take_requests();
  if (pending.position) {
    m_position = logical_point(displays, *pending.position);
    record_origin();
  }
  if (pending.placement) apply_placement(displays, *pending.placement, time);
  if (pending.visibility) apply_visibility(*pending.visibility, answer);
  // An activation brings a visible window to the front with the keyboard.
  if (pending.raise && m_visible) answer.raise = answer.activate = true;
  // What a window handle carries (resizes, the window level, wakes) is for
  // an OS window: the desktop sizes its windows itself, orders them by their
  // options, and has just run the posted work a wake asks for.
  if (m_handle) m_handle->take_messages();
  popup_passes();
  return answer;
}

bool VirtualWindow::has_pending() const {
  return m_spec.app->has_pending() || m_frames->has_close_marker() ||
         (m_handle && m_handle->has_queued());
}

void VirtualWindow::popup_passes() {
  WindowRuntimeCore* core = m_frames->runtime_core();
  for (int pass = 0; pass < kPopupPasses; ++pass) {
    // A quit is for a loop of OS windows to carry out; it closes nothing here.
    if (m_frames->take_close_marker() == CloseMarker::close) close();
    // A handler asked only to hide the window: it stays open for a show.
    if (m_frames->take_hide_request()) hide();
    if (core) {
      // Pop-up menus open at once and wait for the script's answer; a hidden
      // window can show neither a menu nor a dialog.
      if (m_visible) {
        open_pending_popups(*core);
      } else {
        drain_popup_requests(*core);
        fail_hidden_file_dialog(*core);
      }
    }
    if (!m_frames->has_close_marker()) return;
  }
}

void VirtualWindow::tick(double elapsed) {
  m_time += elapsed;
  // A file drag resting over the window: what is under it may have changed.
  if (WindowRuntimeCore* core = m_frames->runtime_core()) window_file_drag_rest(*core);
  // The virtual clock alone: a frame instant would start the window's clock
  // on the machine's time.
  m_frames->frame_tick(0, elapsed);
  // The desktop keeps the sizes it gives its windows: a content-sized
  // window's wish for another height has no host to carry it out, and left
  // standing it would ask for a frame in every settling round.
  drop_content_resize();
}

bool VirtualWindow::needs_frame() const {
  const WindowRuntimeCore* core = m_frames->runtime_core();
  return m_frames->has_pending_work() || (core && !core->requests.file_dialogs.empty());
}

void VirtualWindow::set_focus(bool focused) {
  if (WindowRuntimeCore* core = m_frames->runtime_core()) window_focus_changed(*core, focused);
}

void VirtualWindow::input(WindowInput event, float x, float y) {
  WindowRuntimeCore* core = m_frames->runtime_core();
  if (event.kind == WindowInputKind::pointer_move) {
    // The pointer is outside the window's hands while its content is
    // dragged out: the move waits, and positionless input goes there.
    if (core && core->pointer.active_drag_out) {
      m_held_move = std::array<float, 2>{x, y};
      return;
    }
    m_held_move.reset();
  }
  if (event.script) {
    m_replay.deliver(*event.script, {x, y}, *m_frames);
    return;
  }
  auto* drop = std::get_if<input::DropFiles>(&event.record.payload);
  if (!core || !drop) return;
  const FileDragStep step = drop->phase.phase == FileDropStep::moved     ? FileDragStep::hover
                            : drop->phase.phase == FileDropStep::dropped ? FileDragStep::drop
                                                                         : FileDragStep::cancel;
  window_file_drag(*core, step, std::move(drop->phase.items), {x, y});
}

void VirtualWindow::reset_clicks() {
  if (WindowRuntimeCore* core = m_frames->runtime_core()) {
    core->pointer.click_counter = {};
    core->pointer.pending_click.reset();
  }
}

std::optional<std::array<float, 2>> VirtualWindow::link_target(std::string_view element) {
  const WindowRuntimeCore* core = m_frames->runtime_core();
  if (!core) return std::nullopt;
  const bool by_path = element.find('/') != std::string_view::npos;
  for (const TraceElement& e : collect_trace_elements(*core)) {
    if (e.exiting) continue;
    const bool matches = by_path ? e.path == element || e.path.ends_with("/" + std::string(element))
                                 : e.key == element;
    if (matches) return std::array<float, 2>{e.rect[0] + e.rect[2] / 2, e.rect[1] + e.rect[3] / 2};
  }
  // No element by that name: a link's target or a text's named mark.
  return script_text_target(*core, element);
}

LifecycleFlags VirtualWindow::lifecycle_flags() const {
  return {m_closed, false, m_spec.show_at_start, m_hide_stamp, m_keeps_app_running};
}

bool VirtualWindow::show() {
  if (m_closed) return false;
  if (m_visible) return true;
  if (!m_spec.activate_on_show) m_frames->mark_dirty();
  m_visible = true;
  m_frames->set_visible(true);
  m_spec.app->set_shown(true);  // other threads ask whether the window is on screen
  return true;
}

void VirtualWindow::hide() {
  if (!m_visible) return;
  m_hide_stamp = next_hide_stamp();
  if (WindowRuntimeCore* core = m_frames->runtime_core()) {
    drain_popup_requests(*core);
    drain_file_dialog_requests(*core);
    pointer_cancel(*core);
  }
  m_visible = false;
  m_frames->set_visible(false);
  m_spec.app->set_shown(false);
}

void VirtualWindow::close() {
  if (!m_visible && m_spec.hide_on_close) return;
  run_close_hook(m_spec, *m_frames);
  hide();
  if (m_spec.hide_on_close) return;
  if (WindowRuntimeCore* core = m_frames->runtime_core()) {
    drain_popup_requests(*core);
    drain_file_dialog_requests(*core);
  }
  m_closed = true;
}

bool VirtualWindow::has_popup_menu() const {
  const WindowRuntimeCore* core = m_frames->runtime_core();
  return core && core->hub.popups.popup_open;
}

kiv::Result<void> VirtualWindow::answer_popup_menu(std::optional<std::string> item) {
  WindowRuntimeCore* core = m_frames->runtime_core();
  if (!core) return kiv::fail(kiv::ErrorKind::invalid_input, "this window takes no input");
  const std::string id = item.value_or("");
  if (const auto error = deliver_popup_result(*core, std::move(item)))
    return kiv::fail(kiv::ErrorKind::invalid_input, popup_menu_error_text(*error, id));
  core->frame.needs_frame = true;
  return {};
}

bool VirtualWindow::has_file_dialog() const {
  const WindowRuntimeCore* core = m_frames->runtime_core();
  return core && core->hub.pending_dialog.has_value();
}

kiv::Result<void> VirtualWindow::answer_file_dialog(std::vector<std::string> paths) {
  WindowRuntimeCore* core = m_frames->runtime_core();
  if (!core) return kiv::fail(kiv::ErrorKind::invalid_input, "no file dialog is open");
  std::optional<std::vector<std::string>> chosen;
  if (!paths.empty()) chosen = std::move(paths);
  if (const auto error = oskel::answer_file_dialog(*core, std::move(chosen)))
    return kiv::fail(kiv::ErrorKind::invalid_input, *error);
  core->frame.needs_frame = true;
  return {};
}

FeatureWords VirtualWindow::gpu_features() const {
  return m_spec.desktop_hook ? m_spec.desktop_hook->required_features() : FeatureWords{};
}

std::optional<std::string> VirtualWindow::hook_report(gpu::Device& device) {
  if (!m_spec.desktop_hook) return std::nullopt;
  return m_spec.desktop_hook->report(device);
}

void VirtualWindow::start_trace() {
  if (WindowRuntimeCore* core = m_frames->runtime_core()) start_fresh_trace(core->hub.trace);
}

kiv::json::Json VirtualWindow::tree_json(double seconds) const {
  const auto* described = dynamic_cast<const RuntimeFramesBase*>(m_frames.get());
  if (!described) return nullptr;
  return window_tree_dump(*described, seconds, m_placed);
}

void VirtualWindow::motion_trace(MotionTraceWriter& sink, double time_ms, double cpu_ms) {
  if (auto* described = dynamic_cast<RuntimeFramesBase*>(m_frames.get()))
    write_motion_trace(sink, *described, FrameHints{}, time_ms, cpu_ms);
}

void VirtualWindow::render(const std::shared_ptr<gpu::Device>& device, const DesktopTarget& target,
                           std::uint32_t width, std::uint32_t height, double interval,
                           double step_ms) {
  // A window that encodes its colours itself (OS windows then drop the sRGB
  // surface format) draws into the plain view of the same texels; its clear
  // colour comes encoded too.
  const bool encoded = m_frames->linear_output() && target.linear_view;
  const gpu::TextureFormat format =
      encoded ? gpu::TextureFormat::Rgba8Unorm : gpu::TextureFormat::Rgba8UnormSrgb;
  if (!m_renderer) {
    m_renderer = Renderer::create(device, format, encoded);
  } else {
    m_renderer->add_format(format);
    m_renderer->set_srgb_blend(encoded);
  }
  // Images and video planes are the window's whether it or the renderer
  // draws them.
  if (WindowRuntimeCore* core = m_frames->runtime_core())
    m_renderer->upload_images(core->paint.images);
  m_renderer->upload_native_surfaces(m_frames->paint_list().surfaces, width, height);
  const std::shared_ptr<gpu::TextureView>& view = encoded ? target.linear_view : target.view;
  if (m_spec.desktop_hook) {
    auto encoder = device->create_command_encoder("desktop window");
    DesktopHookFrame frame{*device, *encoder, view,    format,    width,
                           height,  interval, step_ms, *m_frames, *m_renderer};
    m_spec.desktop_hook->render(frame);
    // Through the renderer, which sends what the hook had it stage first.
    m_renderer->submit_frame(std::move(encoder));
    return;
  }
  const auto pages = m_frames->glyph_pages();
  m_renderer->render_layers(pages, m_frames->paint_list().instances, width, height);
  auto encoder = device->create_command_encoder("desktop window");
  m_renderer->render_frame(*encoder, view, m_frames->clear_color());
  m_renderer->submit_frame(std::move(encoder));
  if (WindowRuntimeCore* core = m_frames->runtime_core()) note_held_layers(*core, *m_renderer);
}

}  // namespace oskel
