#include "oskel-app/window_host.h"

#include "oskel-app/desktop_file_drag.h"
#include "oskel-app/ready_file.h"

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "oskel-app/app_wake.h"
#include "oskel-app/application_id.h"
#include "oskel-app/drag_image.h"
#include "oskel-app/frame_clock.h"
#include "oskel-app/hide_stamp.h"
#include "oskel-app/key_chords.h"
#include "oskel-app/posted_closure.h"
#include "oskel-app/present_feedback.h"
#include "oskel-app/surface_acquire.h"
#include "oskel-app/text_input_focus.h"
#include "oskel-app/window_media.h"
#include "oskel-platform/appearance.h"
#include "oskel-platform/open_url.h"
#include "oskel-render/gpu_choice.h"
#include "oskel-render/pass.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/file_dialogs.h"
#include "oskel-runtime/frame_profile.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/gpu_motion.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/window_focus.h"
#include "oskel-runtime/window_tick.h"

namespace oskel {

namespace gpu = kiv::gpu;
namespace win = kiv::window;

namespace {

// How long a window keeps the renderer of its last GPU springs.
constexpr Duration kSpringRendererKeep = std::chrono::seconds(30);
// How long a closing window waits for the present times its trace still
// lacks; a frame whose time has not come by then is written without one.
constexpr std::chrono::milliseconds kPresentTimesWait{150};

Instant now() {
  return std::chrono::steady_clock::now();
}

void report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool applies_while_hidden(const InputRecord& record) {
  switch (record.kind()) {
    case InputKind::window_focus:
    case InputKind::key_event:
    case InputKind::drop_files:
    case InputKind::queued_key:
    case InputKind::key_release:
    case InputKind::file_dialog_answer:
      return true;
    default:
      return false;
  }
}

// A window that lets go of its renderer forgets what it placed on the GPU:
// its glyph and image pages start over, to be uploaded to the next one.
void reset_gpu_caches(WindowRuntimeCore& core) {
  if (core.text) {
    GlyphAtlas& atlas = core.text->glyph_atlas;
    const std::uint64_t generation = atlas.generation;
    atlas = GlyphAtlas{};
    atlas.generation = generation + 1;
  }
  core.paint.images = ImageAtlas{};
  core.tree.dirty = 1;
  core.frame.needs_frame = true;
}

// The desktop's wish for reduced motion, asked when the runtime starts and
// at every focus change; a change rebuilds the views, whose default follows
// it.
void follow_desktop_motion(WindowRuntimeCore& core) {
  const bool reduced = system_prefers_reduced_motion();
  if (core.window.reduce_motion == reduced) return;
  core.window.reduce_motion = reduced;
  core.tree.dirty = 1;
  core.frame.needs_frame = true;
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A window that lost its area or is covered shows nothing of what moves in
// it: its runtime stops asking for frames, so the first frame it draws again
// steps as an idle window's does instead of catching up on the time away.
void runtime_idle(WindowFrames& runtime) {
  if (WindowRuntimeCore* core = runtime.runtime_core()) core->frame.wants_frames = false;
}

}  // namespace

// What exists while the window has an OS window.
struct WindowHost::WindowState {
  std::shared_ptr<win::Window> window;
  std::shared_ptr<gpu::Surface> surface;
  gpu::SurfaceConfiguration config;
  win::PhysicalSize size;
  bool shown = false;
  bool linear = false;  // the output its surface and renderer are set for
  // A surface composing straight alpha gets the frame through this pass.
  std::optional<StraightAlpha> straight_alpha;
};

WindowHost::WindowHost(HostSetup setup, std::unique_ptr<WindowFrames> runtime, OpenContext context)
    : m_setup(std::move(setup)),
      m_runtime(std::move(runtime)),
      m_context(std::move(context)),
      m_stats(m_setup.key, std::make_shared<SharedSurfaceReport>(), now()),
      m_shortcuts(shortcut_service_rebind(
          m_setup.spec, window_wake_callbacks(m_context.proxy, m_context.index).wake,
          m_context.wayland)) {
  m_context.extra_hosts = nullptr;  // the start step's list, gone after it
  m_logical_size = m_setup.initial_size;
  m_runtime->window_resized(1.0f, m_logical_size.width, m_logical_size.height);
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) {
    core->window.hit_regions_only = m_setup.options.hit_regions_only;
    core->window.inside_test_off = m_setup.options.inside_test_off;
    follow_desktop_motion(*core);
    m_clipboard.emplace(window_wake_callbacks(m_context.proxy, m_context.index).wake);
    // A live value another thread changes brings the window back to show it.
    live_values_wake(*core, window_wake_callbacks(m_context.proxy, m_context.index).redraw);
    // A link a handler asks for opens in the desktop's default application.
    set_url_opener(*core, [](std::string_view url) -> std::optional<std::string> {
      if (auto opened = open_url(url); !opened) return opened.error().message;
      return std::nullopt;
    });
  }
  if (m_setup.spec.app) m_menu.emplace(native_menu_update(m_setup.spec.app, false));
  if (m_context.hooks) {
    if (m_context.hooks->interactions && m_runtime->runtime_core())
      m_interactions = m_context.hooks->interactions(m_setup.key);
    m_trace_maker = m_context.hooks->trace;
  }
  m_context.hooks = nullptr;
}

WindowHost::~WindowHost() {
  if (m_setup.spec.on_end) m_setup.spec.on_end(*m_runtime);
  if (m_interactions) m_interactions->finish();
  m_frame_observer = {};  // it speaks to the trace
  m_frame_trace.reset();
  // What the window held goes from its edges inwards: the drag and the
  // application's ways in first, the runtime, and last what it drew with.
  m_drag_pointer = {};
  m_setup.handle.reset();
  m_setup.spec.on_close = {};
  m_setup.spec.reopen = {};
  m_setup.spec.first_frame = {};
  m_setup.tooling = {};
  if (m_setup.url_registration)
    m_setup.url_registration->registry->unregister(*m_setup.url_registration);
  m_setup.url_registration.reset();
  m_setup.spec.app.reset();
  m_menu.reset();
  // Menus still queued are answered with a cancellation as the window goes.
  m_popup.reset();
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) drain_popup_requests(*core);
  m_runtime.reset();
  m_trace.reset();
  // The surface goes before the window it was made from.
  if (m_window) m_window->surface.reset();
  m_window.reset();
  m_renderer.reset();
  m_pointer.discard_files();
  m_clipboard.reset();
}

const std::shared_ptr<win::Window>* WindowHost::os_window() const {
  return m_window ? &m_window->window : nullptr;
}

// ---- Loop operations ------------------------------------------------------

void WindowHost::start(win::EventLoop& loop) {
  if (!m_started) {
    m_started = true;
    runner_piece(loop, false);
    m_start_done = true;
    if (m_setup.spec.show_at_start) show(loop, m_setup.spec.activate_on_start);
  }
  sync_shown();
}

void WindowHost::message(win::EventLoop& loop, const WakeEvent& event) {
  m_stats.set_woken();
  if (!m_started) return;
  const bool empty = event.kind == WakeKind::nudge || event.kind == WakeKind::app;
  if (!empty && m_window) m_pacing_redraw = false;
  apply_window_message(loop, event);
  sync_shown();
}

void WindowHost::apply_window_message(win::EventLoop& loop, const WakeEvent& event) {
  switch (event.kind) {
    case WakeKind::nudge:
    case WakeKind::app:  // the loop routes it (app_wake.h)
      break;
    case WakeKind::wake:
      runner_piece(loop, true);
      break;
    case WakeKind::redraw: {
      // A service's redraw only matters to a window that can be seen and
      // either draws frame after frame or has code that shows what changed
      // (live values) listening to its visibility; an idle one draws when
      // its state changes.
      if (m_window && m_window->shown && !m_frame_pending && m_runtime->visible() &&
          (m_runtime->wants_another_frame() || m_runtime->visibility_cell()->listened()))
        request_redraw();
      break;
    }
    case WakeKind::always_on_top:
      if (const bool* on_top = std::get_if<bool>(&event.payload)) {
        m_setup.options.always_on_top = *on_top;
        if (m_window)
          m_window->window->set_window_level(*on_top ? win::WindowLevel::always_on_top
                                                     : win::WindowLevel::normal);
      }
      break;
    case WakeKind::show:
      if (const auto* request = std::get_if<VisibilityRequest>(&event.payload)) {
        run_visibility_command(loop, *request);
        settle_window(loop);
      }
      break;
    case WakeKind::raise:
      raise_window();
      break;
    case WakeKind::move:
      if (const auto* position = std::get_if<win::PhysicalPosition>(&event.payload))
        move_window(loop, *position);
      break;
    case WakeKind::placement:
      if (const auto* placement = std::get_if<Placement>(&event.payload))
        set_placement(loop, *placement);
      break;
    case WakeKind::resize:
      if (const auto* resize = std::get_if<ResizeRequest>(&event.payload)) {
        merge_content_resize(*resize);
        if (m_window && m_window->shown) request_redraw();
        settle_window(loop);
      }
      break;
  }
}

bool WindowHost::owns_window(win::WindowId id) const {
  return (m_window && m_window->window->id() == id) || (m_popup && m_popup->window_id() == id);
}

void WindowHost::window_event(win::EventLoop& loop, win::WindowId id, win::WindowEventData& event) {
  if (m_popup && m_popup->window_id() == id) {
    m_popup->window_event(event);
    // The pick waits in the menu until the runner piece takes it with the
    // rest of what came back to the window.
    if (m_popup->answered()) runner_piece(loop, false);
    return;
  }
  if (!owns_window(id)) return;
  // Work posted to the window before a key came goes first: an idle window
  // hands the key to its handlers at once, and they must see that work done
  // (a reload posted earlier must not land on what the key then changed).
  if (std::holds_alternative<win::KeyboardInput>(event)) run_if_pending(loop);
  if (const auto* focus = std::get_if<win::Focused>(&event); m_popup && focus && !focus->focused) {
    // The menu belongs to the focused window: losing focus dismisses it.
    m_popup->cancel();
    finish_popup_menu();
  }
  if (!std::holds_alternative<win::RedrawRequested>(event)) m_pacing_redraw = false;
  const bool input = std::holds_alternative<win::KeyboardInput>(event) ||
                     std::holds_alternative<win::MouseInput>(event) ||
                     std::holds_alternative<win::CursorMoved>(event) ||
                     std::holds_alternative<win::MouseWheel>(event) ||
                     std::holds_alternative<win::Ime>(event);
  if (input && !m_frame_input) m_frame_input = now();
  if (WindowRuntimeCore* core = m_runtime->runtime_core(); core && m_window) {
    const float scale = static_cast<float>(m_window->window->scale_factor());
    if (m_pointer.event(*core, m_window->window, event, scale)) request_redraw();
    if (auto drag = m_pointer.take_started_drag()) {
      std::optional<DragImage> image;
      if (!drag->no_image && m_renderer) {
        image = capture_drag_image(*m_renderer, *m_gpu->device,
                                   render_target_format(m_window->config, m_window->linear),
                                   m_window->config.width, m_window->config.height,
                                   m_runtime->clear_color(), scale, drag->rect);
      }
      // The outcome waits in the window's finished list for the next frames.
      start_os_drag(*m_window->window, std::move(drag->payload), std::move(image),
                    [key = drag->key, finished = core->hub.finished_drag_outs,
                     wake = window_wake_callbacks(m_context.proxy, m_context.index).wake](
                        DragOutcome outcome) {
                      finished->push_back({key, outcome});
                      if (wake) wake();
                    });
    }
  }
  std::visit(Overloaded{
                 [&](const win::Resized& e) { resized(loop, e.size); },
                 [&](const win::ScaleFactorChanged&) {
                   // A placed window goes back to its place for the new scale.
                   place_window(loop);
                   resized(loop, m_window->window->inner_size());
                 },
                 [&](const win::CloseRequested&) { close_window(loop); },
                 [&](const win::Destroyed&) {
                   // Destroyed by another client: nothing is left to draw.
                   m_window.reset();
                   m_closed = true;
                 },
                 [&](const win::Occluded& e) {
                   m_frame_pending = e.occluded;
                   m_frame_deadline.reset();
                   m_retry_backoff = kRetryBackoff;
                   // Springs on the GPU would go on from where the covered
                   // window stopped drawing.
                   drop_gpu_motion();
                   if (e.occluded) {
                     m_runtime->set_visible(false);
                     runtime_idle(*m_runtime);
                     m_idle = true;
                   } else {
                     m_runtime->set_visible(!m_window->window->is_minimized());
                     // What the window showed before it was covered may be
                     // gone: all of it is drawn and presented again.
                     redraw_whole();
                     request_redraw();
                   }
                 },
                 [&](const win::RedrawRequested&) { draw(loop); },
                 [&](const win::Moved& e) {
                   // Elements that follow their place on screen hear the move
                   // of the content's corner, not of the frame around it.
                   WindowRuntimeCore* core = m_runtime->runtime_core();
                   if (!core) return;
                   sync_window_position(loop, e.position);
                   const double scale = m_window->window->scale_factor();
                   // A move onto another monitor can bring a new scale (the
                   // runtime keeps it floored at 1).
                   const float told = std::max(static_cast<float>(scale), 1.0f);
                   const HostWindowValues& known = core->window.host_window;
                   if (known.known() && std::abs(known.scale - told) > 1.1920929e-7f)
                     resized(loop, m_window->window->inner_size());
                 },
                 [&](const win::CursorMoved& e) {
                   const double scale = m_window->window->scale_factor();
                   m_runtime->handle_pointer_move(static_cast<float>(e.x / scale),
                                                  static_cast<float>(e.y / scale));
                 },
                 [&](const win::MouseWheel& e) {
                   m_runtime->wheel(e);
                   request_redraw();
                 },
                 [&](win::KeyboardInput& e) { keyboard_input(e.event); },
                 [&](const win::ModifiersChanged& e) { modifiers_changed(e.modifiers); },
                 [&](win::Ime& e) {
                   m_runtime->ime_event(e);
                   request_redraw();
                 },
                 [&](const win::Focused& e) { focus_changed(e.focused); },
                 [&](const win::ThemeChanged&) {
                   if (update_appearance()) request_redraw();
                 },
                 [&](const auto&) {},
             },
             event);
  if (m_window) settle_window(loop);
  sync_input_method();
  sync_cursor();
  sync_shown();
}

void WindowHost::sync_cursor() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core || !m_window || !m_window->shown) return;
  // While a drag out of the window runs the platform owns the cursor.
  if (core->pointer.active_drag_out) return;
  m_pointer.update_cursor(*core, m_window->window,
                          static_cast<float>(m_window->window->scale_factor()),
                          core->hub.recorded_focus.value_or(true));
}

void WindowHost::sync_input_method() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core || !m_window) return;
  win::Window& window = *m_window->window;
  const bool focused = text_input_focus(core->hub.recorded_focus.value_or(false), m_window->shown,
                                        m_frame_pending, window.inner_size());
  const InputMethodUpdate update = oskel::sync_input_method(*core, focused, m_input_method);
  for (bool allowed : update.allowed) window.set_ime_allowed(allowed);
  if (!update.area) return;
  const double scale = window.scale_factor();
  const auto& [x, y, w, h] = *update.area;
  window.set_ime_cursor_area(
      {static_cast<int32_t>(std::lround(x * scale)), static_cast<int32_t>(std::lround(y * scale))},
      {static_cast<uint32_t>(std::lround(std::max(w, 0.0f) * scale)),
       static_cast<uint32_t>(std::lround(std::max(h, 0.0f) * scale))});
}

void WindowHost::focus_changed(bool focused) {
  if (!focused) {
    m_held = {};
    // The platform says nothing when the focus takes the input method away:
    // a composition in progress is ended here, not left half typed.
    win::Ime disabled;
    disabled.kind = win::Ime::Kind::disabled;
    m_runtime->ime_event(disabled);
  } else {
    m_focus_stamp = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count());
  }
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) {
    follow_desktop_motion(*core);
    // The runtime hears the change itself: its focus hook, the keyboard
    // state dropped, hover and held presses ended on a loss.
    window_focus_changed(*core, focused);
  } else if (!focused) {
    m_runtime->keyboard_cleared();
  }
  if (m_runtime->has_pending_work()) request_redraw();
}

void WindowHost::keyboard_input(win::KeyEvent& event) {
  host_key_input(*m_runtime, m_clipboard ? &*m_clipboard : nullptr, event, m_held);
  if (m_runtime->has_pending_work()) request_redraw();
}

void WindowHost::modifiers_changed(const win::Modifiers& held) {
  m_held = held;
  m_runtime->modifiers_changed(held);
  if (m_runtime->has_pending_work()) request_redraw();
}

bool WindowHost::step(win::EventLoop& loop) {
  // Files let go over a window that was hidden meanwhile land nowhere.
  if (!m_window || !m_window->shown) {
    m_pointer.discard_files();
  } else if (WindowRuntimeCore* core = m_runtime->runtime_core(); core && m_pointer.flush(*core)) {
    request_redraw();
  }
  // A file drag over the window: the pointer or what lies under it may
  // have moved.
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) {
    const bool shown = m_window && m_window->shown;
    const auto pointer = m_drag_pointer.read(shown && core->pointer.file_drag.in_progress,
                                             shown ? m_window->window.get() : nullptr);
    if (window_file_drag_rest(*core, pointer)) request_redraw();
  }
  // Another window of this thread installed new default fonts: this one
  // lays its text out again and draws all of it anew, though nothing asked
  // it for a frame.
  if (WindowRuntimeCore* core = m_runtime->runtime_core(); core && sync_text_settings(*core)) {
    redraw_whole();
    request_redraw();
  }
  first_frame_step(loop);
  if (WindowRuntimeCore* core = m_runtime->runtime_core();
      core && m_started && !m_closed && !(m_window && m_window->shown)) {
    // A hidden window cannot show a dialog; input that may not wait for the
    // window (focus, keys, drops, dialog answers) is applied now.
    if (!m_show_pending) fail_hidden_file_dialog(*core);
    if (!m_show_pending &&
        (core->pending_result || std::ranges::any_of(core->pending_input, applies_while_hidden))) {
      m_runtime->frame_tick(0, 0);
      clipboard_turn();
      settle_window(loop);
    }
  }
  if (m_menu) native_menu_sync(*m_menu);
  clipboard_turn();
  sync_shown();
  return false;
}

void WindowHost::pace(win::EventLoop& loop, win::StartCause cause) {
  const Instant t = now();
  m_stats.loop_turn(cause == win::StartCause::resume_time_reached ||
                    cause == win::StartCause::poll);
  m_stats.tick(t);
  const bool may_wake = cause != win::StartCause::wait_cancelled && cause != win::StartCause::init;
  if (!m_window) {
    if (may_wake) run_runtime_wake(loop, t);
    return;
  }
  if (m_first_frame_poll_at && t >= *m_first_frame_poll_at) {
    if (t < m_first_frame_deadline) {
      m_first_frame_poll_at = t + kFirstFramePoll;
      request_redraw();
    } else {
      m_first_frame_poll_at.reset();
      // The wait is over: a window whose frames still leave work behind
      // shows as it is rather than stay invisible.
      if (m_first_frame_seen) {
        m_first_frame_ready = true;
        if (std::exchange(m_show_pending, false) && !m_window->shown) show_now();
        settle_window(loop);
        request_redraw();
        sync_shown();
      }
    }
  }
  if (m_frame_deadline && t >= *m_frame_deadline) {
    m_frame_deadline.reset();
    m_frame_pending = false;
    if (m_window->shown) request_redraw();
  }
  if (!m_window->shown && m_hidden_redraw_base && t >= *m_hidden_redraw_base + kHiddenRedrawDelay) {
    m_hidden_redraw_base.reset();
    request_redraw();
  }
  // An animating window's next frame. Built before a surface image is
  // taken, a frame asked for at once that shows nothing new presents
  // nothing, and no swapchain would pace the next: this pace does.
  if (m_next_tick && t >= *m_next_tick) {
    m_next_tick.reset();
    if (m_window->shown && !m_frame_pending) {
      m_pacing_redraw = true;
      m_stats.set_woken();
      request_redraw();
    }
  }
  if (may_wake) run_runtime_wake(loop, t);
}

void WindowHost::run_runtime_wake(win::EventLoop& loop, Instant t) {
  // The runtime's own wake (a timer, a motion that starts later) is drawn
  // when the window can draw, else run without drawing so that it moves on.
  const std::optional<Instant> wake = m_runtime->next_wake();
  if (!wake || t < *wake) return;
  const bool can_draw = m_window && m_window->shown && !m_frame_pending &&
                        !m_window->window->is_minimized() &&
                        !(m_frame_deadline && *m_frame_deadline > t && !m_first_frame_poll_at);
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!can_draw) {
    // Only the application's own timer is due: its tick runs without a
    // frame, which the window could not show now anyway.
    if (core && !window_wake_needs_frame(*core)) {
      window_tick_now(*core);
    } else {
      advance_frame_clock(m_previous_frame, *m_runtime, t, false);
    }
    // What the tick's handlers asked for (a title, a close) cannot wait for
    // the window to draw again: a hidden one may not for a long time.
    clipboard_turn();
    settle_window(loop);
    return;
  }
  // A timer whose tick changes nothing still runs its frame: built before a
  // surface image is taken, a frame that shows what the window shows
  // already is neither drawn nor presented.
  if (!core || runtime_wake_step(m_idle, hook_animating(), core->gpu_motion.has_value()) ==
                   RuntimeWakeStep::redraw) {
    m_pacing_redraw = true;
    request_redraw();
    return;
  }
  const QuietStep step = run_quiet_step(*core);
  // The springs' frame would leave what fell due (a caret's blink, a hover
  // delay) unseen and due, asked for again at once.
  if (step == QuietStep::full_frame) m_whole_frame_due = true;
  if (step != QuietStep::full_frame) {
    clipboard_turn();
    settle_window(loop);
  }
  // What the window's settling did may have moved its next wake.
  if (step == QuietStep::settled && !m_runtime->has_pending_work()) {
    schedule_wake_times(*core, core->frame.wall_time);
    return;
  }
  if (step != QuietStep::full_frame) record_held_frame(*core, m_window->shown);
  m_pacing_redraw = true;
  request_redraw();
}

std::optional<Instant> WindowHost::next_deadline() {
  std::optional<Instant> earliest = m_runtime->next_wake();
  const std::optional<Instant> first_present_due =
      m_first_present_reported ? std::nullopt : m_first_present_due;
  std::optional<Instant> hidden_redraw;
  if (m_window && !m_window->shown && m_hidden_redraw_base)
    hidden_redraw = *m_hidden_redraw_base + kHiddenRedrawDelay;
  // Nothing tells a shown window where a file drag over it goes: the step
  // reads the pointer this often.
  std::optional<Instant> drag_poll;
  if (const WindowRuntimeCore* core = m_runtime->runtime_core();
      core && m_window && m_window->shown && core->pointer.file_drag.in_progress)
    drag_poll = now() + kFileDragPoll;
  for (const auto& candidate : {m_first_frame_poll_at, m_frame_deadline, m_next_tick,
                                first_present_due, hidden_redraw, drag_poll}) {
    if (candidate && (!earliest || *candidate < *earliest)) earliest = candidate;
  }
  return earliest;
}

void WindowHost::close() {
  if (m_closed || !m_window) return;
  if (!m_window->shown && m_setup.spec.close_needs_shown) return;
  m_closed = true;
  // The window goes for good now, also one a close had only hidden.
  run_close_callback();
  release_requests();
}

void WindowHost::release_requests() {
  m_popup.reset();
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) drain_popup_requests(*core);
  drop_file_dialog();
}

HostState WindowHost::window_state() const {
  HostState state;
  state.focus_stamp = m_focus_stamp;
  state.open = !m_closed;
  state.keeps_app_running = m_setup.keeps_app_running;
  state.hide_stamp = m_hide_stamp;
  if (m_window && m_window->shown) {
    state.minimised = m_window->window->is_minimized();
    state.visible = !state.minimised;
  }
  return state;
}

bool WindowHost::offer_reopen(win::EventLoop& loop, bool any_window_visible) {
  if (!m_setup.spec.reopen || !m_started || m_closed) return false;
  // The hook runs as posted work does, so its requests take the same path.
  auto answer = std::make_shared<bool>(false);
  m_setup.spec.app->post([answer, hook = m_setup.spec.reopen, any_window_visible](
                             WindowFrames& runtime, WindowRequests& requests) {
    *answer = hook(runtime, requests, any_window_visible);
    return true;
  });
  runner_piece(loop, false);
  sync_shown();
  return *answer;
}

void WindowHost::run_if_pending(win::EventLoop& loop) {
  if (m_started && !m_closed && m_setup.spec.app->has_pending()) runner_piece(loop, false);
  sync_shown();
}

void WindowHost::activate(win::EventLoop& loop) {
  if (m_started && !m_closed) show(loop, true);
  sync_shown();
}

// ---- Posted work and lifecycle -------------------------------------------

void WindowHost::runner_piece(win::EventLoop& loop, bool from_wake) {
  const bool had_work = m_runtime->has_pending_work();
  WindowRuntimeCore* core = m_runtime->runtime_core();
  // Answers that came back from elsewhere always show, also one a frame
  // has already taken off the channel since the service answered.
  const bool answered = m_clipboard && m_clipboard->take_reply_flag();
  bool arrived = (m_clipboard && core && m_clipboard->deliver(*core)) || answered;
  if (finish_popup_menu()) arrived = true;
  if (poll_file_dialog()) arrived = true;
  if (m_menu) native_menu_sync(*m_menu);
  bool closures_ran = false;
  bool closure_wants_frame = false;
  for (auto& closure : m_setup.spec.app->take_closures()) {
    closures_ran = true;
    closure_wants_frame |= run_posted_closure(*m_runtime, std::move(closure));
    if (m_menu) native_menu_sync(*m_menu);  // the closure may have changed the menu
  }
  auto requests = m_setup.spec.app->take_requests();
  const bool drag_outs_finished = core && !core->hub.finished_drag_outs->empty();
  const auto requested = [&] {
    return requests.frame_requested || requests.visibility.has_value() ||
           requests.placement.has_value() || requests.position.has_value() || requests.raise ||
           (!had_work && m_runtime->has_pending_work()) || hook_animating();
  };
  // Closures that changed nothing and asked for nothing cost no frame,
  // though they came with a wake.
  bool needs_frame = arrived || closure_wants_frame || drag_outs_finished ||
                     (!closures_ran && (had_work || from_wake)) || requested();
  clipboard_turn();
  if (core && from_wake && needs_frame) flush_deferred_tick(*core);
  // A hidden window draws no frame: its tick runs now, and what it asked
  // for is carried out without waiting for the next show. Not in the run
  // the start makes, before any frame: the window's clock starts with its
  // first frame, which then shows what the view builds.
  bool settled = false;
  if (core && m_start_done && !loop.exiting() && !(m_window && m_window->shown)) {
    window_tick_now(*core);
    clipboard_turn();
    // A minimise asked for before a show taken now is for the shown window.
    const bool showing = requests.visibility == VisibilityRequest::show ||
                         requests.visibility == VisibilityRequest::activate;
    const bool minimize = showing && m_runtime->take_minimize_request();
    settle_window(loop);
    if (minimize) core->hub.minimize_request = true;
    settled = true;
  }
  // A placement is applied before a show taken with it, so the window
  // appears in its place.
  for (const WakeEvent& message : request_messages(requests, m_context.index))
    apply_window_message(loop, message);
  settle_window(loop);
  if (!needs_frame) {
    clipboard_turn();
    needs_frame = (core && (!core->pending_input.empty() || core->pending_result)) ||
                  (!had_work && m_runtime->has_pending_work());
  }
  if (needs_frame && m_window && m_window->shown) {
    if (m_frame_pending || m_window->window->is_minimized()) {
      // Nothing can be drawn now, but the frame the work asked for runs,
      // and what it asks of the window is carried out.
      drag_out_host_end();
      settle_window(loop);
    } else {
      request_redraw();
    }
  } else if (core && !settled) {
    // Wake delays asked for by work that needs no frame count from now.
    schedule_wake_times(*core,
                        core->frame.clock_origin ? frame_clock_now(*core) : core->frame.wall_time);
  }
}

void WindowHost::raise_window() {
  if (!m_window || !m_window->shown) return;
  m_window->window->set_minimized(false);
  if (m_window->window->backend() == win::Backend::wayland) {
    m_window->window->request_user_attention();
  } else {
    m_window->window->focus_window();
  }
}

void WindowHost::run_visibility_command(win::EventLoop& loop, VisibilityRequest request) {
  switch (request) {
    case VisibilityRequest::show:
      show(loop, m_setup.spec.activate_on_show);
      break;
    case VisibilityRequest::activate:
      show(loop, true);
      break;
    case VisibilityRequest::hide:
      hide();
      break;
    case VisibilityRequest::close:
      close_window(loop);
      break;
  }
}

bool WindowHost::run_pending_tick(win::EventLoop& loop) {
  // Only a window that has built its tree before has one to bring up to date.
  if (const WindowRuntimeCore* core = m_runtime->runtime_core(); core && core->tree.nodes.empty())
    return false;
  if (!m_runtime->has_pending_work()) return false;
  advance_frame_clock(m_previous_frame, *m_runtime, now(), false);
  clipboard_turn();
  take_size_request();
  if (m_content_resize) apply_content_resize(loop);
  return true;
}

void WindowHost::show(win::EventLoop& loop, bool activate) {
  if (m_closed) return;
  if (m_setup.handle) m_setup.handle->clear_marker();
  // A plain show brings the window back in the system's accent.
  if (WindowRuntimeCore* core = m_runtime->runtime_core();
      core && !activate && core->window.accents != WindowAccents{}) {
    core->window.accents = WindowAccents{};
    core->tree.dirty = 1;
    request_redraw();
  }
  // What changed while the window was hidden is built before it shows, so
  // that it maps with its current content and size.
  if (m_window && (!m_window->shown || (activate && m_window->window->is_minimized())))
    (void)run_pending_tick(loop);
  if (!m_window) {
    // The launch's token goes to the first window shown with activation.
    std::optional<std::string> token;
    if (activate && !m_created_once && m_context.launch)
      token = m_context.launch->take(loop.backend());
    create_window(loop, std::move(token), activate);
    if (!m_window) return;
    m_hidden_redraw_base.reset();
    m_first_frame_ready = true;
    m_show_pending = true;
    if (!m_first_present_reported) m_first_present_due = now() + kFirstPresentDue;
    return;
  }
  place_window(loop);
  m_hidden_redraw_base.reset();
  if (!m_window->shown) {
    show_now();
    // Mapped but kept minimised by the system: not seen, and the frame a
    // motion asked for waits until the window comes up.
    if (!activate && m_window->window->is_minimized()) m_runtime->set_visible(false);
  }
  if (activate) {
    if (m_window->window->is_minimized()) m_window->window->set_minimized(false);
    m_window->window->focus_window();
  }
  request_redraw();
}

void WindowHost::first_frame_step(win::EventLoop& loop) {
  // A show, and then each frame built while the window waits for it, make
  // the first frame ready; once the window had one only a show waits.
  if (!m_first_frame_ready || (m_first_frame_seen && !m_show_pending)) {
    if (!m_first_present_reported && m_first_present_due && now() >= *m_first_present_due)
      report_first_present(true);
    return;
  }
  m_first_frame_ready = false;
  const bool show_was_pending = std::exchange(m_show_pending, false);
  const std::optional<Instant> poll = std::exchange(m_first_frame_poll_at, std::nullopt);
  // A fixed window is held at the size it was made with.
  if (!m_first_frame_seen && m_fixed_inner_size && m_window) {
    m_window->window->set_min_inner_size(m_fixed_inner_size);
    m_window->window->set_max_inner_size(m_fixed_inner_size);
  }
  m_first_frame_seen = true;
  if (show_was_pending) {
    place_window(loop);
    if (!m_window && !m_closed) create_window(loop, std::nullopt, false);
  }
  if (show_was_pending && m_window) {
    m_hidden_redraw_base.reset();
    // A frame that left work behind (a changed state, requests, input) is
    // not what the window would show: another is built first.
    const bool work = m_runtime->has_pending_work();
    if (m_window->shown) {
      if (work) request_redraw();
      show_now();
    } else if (!work) {
      show_now();
    } else if (poll) {
      // The wait goes on: its poll builds the next frame, until the
      // deadline started with it.
      m_show_pending = true;
      m_first_frame_poll_at = poll;
    } else {
      m_show_pending = true;
      const Instant t = now();
      m_first_frame_poll_at = t;
      m_first_frame_deadline = t + kFirstFrameWait;
      request_redraw();
    }
  }
  settle_window(loop);
  sync_shown();
}

void WindowHost::build_hidden_first_frame() {
  // Built, not presented: the window maps with what this frame holds, and
  // its first present follows the map.
  update_appearance();
  advance_frame_clock(m_previous_frame, *m_runtime, now(), false);
  clipboard_turn();
  m_first_frame_ready = true;
}

void WindowHost::show_now() {
  m_show_pending = false;
  m_first_frame_poll_at.reset();
  m_window->window->set_visible(true);
  m_window->shown = true;
  m_frame_pending = false;
  m_runtime->set_visible(true);
  request_redraw();
  sync_shown();
  // The first window shown in the process tells launch tools it is ready.
  write_ready_file();
}

void WindowHost::report_first_present(bool late) {
  m_first_present_reported = true;
  m_first_present_due.reset();
  if (m_setup.spec.first_frame && m_window) m_setup.spec.first_frame(m_window->window, late);
  launch_time_warning();
}

void WindowHost::reset_pacing() {
  // A tick deferred for a frame that will not come now keeps what it asked
  // for: its wake delays count from the tick.
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) flush_deferred_tick(*core);
  m_first_frame_ready = false;
  m_show_pending = false;
  m_first_frame_poll_at.reset();
  m_frame_pending = false;
  m_frame_deadline.reset();
  m_next_tick.reset();
  m_pacing_redraw = false;
  m_whole_frame_due = false;
  m_retry_backoff = kRetryBackoff;
}

void WindowHost::cancel_popups_and_dialogs() {
  if (m_popup) {
    m_popup->cancel();
    finish_popup_menu();
  }
  m_popup.reset();
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) drain_popup_requests(*core);
  drop_file_dialog();
}

void WindowHost::release_pointer() {
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) {
    pointer_cancel(*core);
    if (m_window) {
      (void)m_pointer.event(*core, m_window->window, win::CursorLeft{},
                            static_cast<float>(m_window->window->scale_factor()));
    }
  }
  // Gathered drag reports and a drag out of the window end with it.
  m_pointer = PointerBridge{};
}

void WindowHost::lose_focus_quietly() {
  m_held = {};
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) {
    m_runtime->keyboard_cleared();
    return;
  }
  if (core->hub.recorded_focus == false) return;
  auto hook = std::exchange(core->hub.focus_hook, nullptr);
  window_focus_changed(*core, false);
  core->hub.focus_hook = std::move(hook);
}

void WindowHost::run_close_callback() {
  run_close_hook(m_setup.spec, *m_runtime);
  clipboard_turn();
}

void WindowHost::hide() {
  if (m_window && m_window->shown) m_hide_stamp = next_hide_stamp();
  (void)m_runtime->take_minimize_request();
  lose_focus_quietly();
  if (m_window) reset_pacing();
  if (m_window) m_window->window->set_ime_allowed(false);
  m_input_method = {};
  m_runtime->set_visible(false);
  cancel_popups_and_dialogs();
  release_pointer();
  if (!m_window) return;
  m_window->window->set_visible(false);
  m_window->shown = false;
  sync_shown();
  const bool wayland = m_window->window->backend() == win::Backend::wayland;
  if (m_setup.spec.release_on_hide) {
    // Everything the window drew with goes; the next show starts afresh.
    m_window->surface.reset();
    m_window.reset();
    m_renderer.reset();
    m_gpu.reset();
    let_go_of_window_cell();
    if (WindowRuntimeCore* core = m_runtime->runtime_core()) reset_gpu_caches(*core);
  } else if (wayland) {
    // A Wayland window cannot be hidden while mapped: it is dropped and made
    // again by the next show; the renderer stays.
    m_window->surface.reset();
    m_window.reset();
    let_go_of_window_cell();
  } else {
    // The kept window is asked to draw once more after a while, so that
    // what ended with the hide (a drag out of it) settles while hidden.
    m_hidden_redraw_base = now();
  }
}

void WindowHost::let_go_of_window_cell() {
  if (!m_setup.handle) return;
  m_setup.handle->set_window(nullptr);
  m_setup.handle->set_first_frame(false);
  m_setup.handle->clear_marker();
}

void WindowHost::close_window(win::EventLoop& loop) {
  (void)m_runtime->take_minimize_request();
  if (m_window) reset_pacing();
  if (!m_window) return;
  if (!m_window->shown && m_setup.spec.hide_on_close) return;
  // The hook runs before a pending quit is honoured, so that a window
  // closing as the program quits still sees its close.
  run_close_callback();
  m_runtime->set_visible(false);
  if (m_frame_trace) m_frame_trace->wait_present_times(kPresentTimesWait);
  const CloseMarker marker = m_runtime->take_close_marker();
  if (marker == CloseMarker::quit) {
    cancel_popups_and_dialogs();
    loop.exit();
    return;
  }
  if (m_setup.spec.hide_on_close) {
    hide();
    return;
  }
  cancel_popups_and_dialogs();
  release_pointer();
  m_window->window->set_visible(false);
  m_window->shown = false;
  m_closed = true;
}

void WindowHost::settle_window(win::EventLoop& loop) {
  if (m_runtime->take_title_changed()) {
    if (auto title = m_runtime->title(); title && m_window) m_window->window->set_title(*title);
  }
  // Handlers may keep leaving close or minimise requests; a few passes, then
  // the next settling goes on.
  for (int pass = 0; pass < 8; ++pass) {
    const bool minimize = m_runtime->take_minimize_request();
    const CloseMarker marker = m_runtime->take_close_marker();
    if (marker == CloseMarker::close) {
      close_window(loop);
    } else if (marker == CloseMarker::quit) {
      cancel_popups_and_dialogs();
      loop.exit();
    } else if (minimize && m_window && m_window->shown && !m_setup.options.undecorated) {
      m_window->window->set_minimized(true);
    }
    if (m_closed || loop.exiting()) {
      cancel_popups_and_dialogs();
      return;
    }
    // A handler that only hides its window (the region picker after a
    // crop) keeps it open for the next show.
    if (marker == CloseMarker::none && m_runtime->take_hide_request() && m_window &&
        m_window->shown)
      hide();
    take_size_request();
    if (m_content_resize) apply_content_resize(loop);
    if (!popup_waits_for_frame())
      show_popup_menu(loop, m_window && m_window->shown ? &m_window->window : nullptr);
    // A dialog opens over a window on screen; a hidden one's request fails
    // in the next step.
    if (m_window && m_window->shown) {
      const win::Window& window = *m_window->window;
      const std::uint32_t parent =
          window.backend() == win::Backend::x11 ? window.x11_handles().window : 0;
      if (start_file_dialog(parent)) request_redraw();
    }
    if (marker == CloseMarker::none && !minimize) return;
  }
}

bool WindowHost::popup_waits_for_frame() {
  const WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core || !m_window || !m_window->shown || m_window->window->is_minimized()) return false;
  const PopupQueue& queue = core->hub.popups;
  // A menu hung from an element opens where the frame that is due lays
  // that element out, not where the last one did; it waits for one commit
  // only, or a window that changes every frame would never show it.
  const bool due = !queue.popup_open && core->tree.dirty != 0 && !queue.requests.empty() &&
                   std::holds_alternative<std::string>(queue.requests.front().anchor);
  if (!due || (m_popup_wait_serial && *m_popup_wait_serial != core->tree.commit_serial)) {
    m_popup_wait_serial.reset();
    return false;
  }
  if (!m_popup_wait_serial) m_popup_wait_serial = core->tree.commit_serial;
  return true;
}

void WindowHost::place_window(win::EventLoop& loop, std::optional<LogicalSize> size) {
  // Wayland compositors place windows themselves.
  if (!m_placement || !m_window || loop.backend() == win::Backend::wayland) return;
  const auto output = choose_output(loop.backend(), loop.monitors(),
                                    m_window->window->current_monitor(), *m_placement);
  if (!output) return sync_window_position(loop);
  const double scale = output->scale_factor;
  const float width = static_cast<float>(output->size.width / scale);
  const float height = static_cast<float>(output->size.height / scale);
  // A size the window asked for and the system has not answered yet is the
  // size it will have.
  const LogicalSize window = size.value_or(m_requested_size.value_or(m_logical_size));
  const FrameRect frame =
      placement_frame(m_placement->mode, width, height, window.width, window.height);
  m_window->window->request_inner_size(win::LogicalSize{frame.width, frame.height});
  m_window->window->set_outer_position(placed_position(output->position, scale, frame));
  sync_window_position(loop);
}

void WindowHost::move_window(win::EventLoop& loop, win::PhysicalPosition position) {
  // The latest of a placement and a position wins; a window not made yet
  // is created there. Wayland compositors place windows themselves.
  m_placement.reset();
  m_setup.options.position = position;
  if (!m_window) return;
  if (loop.backend() != win::Backend::wayland) m_window->window->set_outer_position(position);
  sync_window_position(loop);
}

void WindowHost::set_placement(win::EventLoop& loop, Placement placement) {
  m_setup.options.position.reset();
  m_placement = std::move(placement);
  place_window(loop);
}

void WindowHost::sync_window_position(win::EventLoop& loop,
                                      std::optional<win::PhysicalPosition> fallback) {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core || !m_window) return;
  std::optional<win::PhysicalPosition> at = m_window->window->inner_position();
  if (!at) at = fallback;
  if (!at) return;
  const auto [x, y] =
      logical_inner_position(*at, loop.primary_monitor(), m_window->window->scale_factor());
  if (set_window_origin(*core, x, y)) request_redraw();
}

void WindowHost::merge_content_resize(const ResizeRequest& request) {
  const WindowRuntimeCore* core = m_runtime->runtime_core();
  m_content_resize =
      merge_resize_request(m_content_resize, request, core && core->moves.motion_off != 0);
}

void WindowHost::apply_content_resize(win::EventLoop& loop) {
  // The frame that started this resize has been answered.
  if (WindowRuntimeCore* core = m_runtime->runtime_core())
    core->window.resize.kind = ResizeKind::none;
  const PendingResize pending = *std::exchange(m_content_resize, std::nullopt);
  std::optional<LogicalSize> size;
  if (pending.size) {
    size = clamp_to_size_limits(*pending.size,
                                minimum_inner_size(m_setup.options, m_setup.fallback_min_size),
                                m_setup.options.max_size);
    // A later re-creation of the window uses the new size.
    m_setup.initial_size = *size;
    m_setup.tooling.size.reset();
  }
  if (!m_window) return;
  win::Window& window = *m_window->window;
  const auto monitor = window.current_monitor();
  const auto outer = window.outer_position();
  // The window's place is worked out for the size it ends at.
  if (size) {
    m_requested_size = size;
    window.request_inner_size(win::LogicalSize{size->width, size->height});
  }
  // A placed window not shown yet is placed for its new size, so that its
  // first show is where the placement puts it.
  if (size && m_placement && !m_window->shown) return place_window(loop, size);
  if (window.backend() == win::Backend::wayland || !monitor || !outer) return;
  const ContentResizeGeometry geometry{
      monitor->position,   monitor->size,       *outer,
      window.outer_size(), window.inner_size(), window.scale_factor()};
  std::optional<win::LogicalSize> wanted;
  if (size) wanted = win::LogicalSize{size->width, size->height};
  if (auto position = content_resize_position(geometry, wanted, pending.centre)) {
    window.set_outer_position(*position);
    sync_window_position(loop);
  }
}

bool WindowHost::hook_animating() const {
  return m_setup.spec.desktop_hook && m_setup.spec.desktop_hook->animating();
}

void WindowHost::sync_shown() {
  m_setup.spec.app->set_shown(!m_closed && m_window && m_window->shown);
}

void WindowHost::clipboard_turn() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!m_clipboard || !core) return;
  if (m_clipboard->deliver(*core)) request_redraw();
  flush_platform_requests(*m_clipboard, *core);
}

void WindowHost::request_redraw() {
  if (m_window) m_window->window->request_redraw();
}

// ---- The OS window and its surface -----------------------------------------

void WindowHost::create_window(win::EventLoop& loop, std::optional<std::string> token,
                               bool active) {
  // What changed while the window was gone is built before it comes back.
  const bool remade = m_created_once;
  const bool ticked = remade && run_pending_tick(loop);
  const WindowOptions& options = m_setup.options;
  win::WindowAttributes attributes;
  attributes.title = m_runtime->title().value_or(m_setup.spec.title);
  if (options.physical_size) {
    attributes.inner_size = *options.physical_size;
  } else {
    attributes.inner_size =
        win::LogicalSize{m_setup.initial_size.width, m_setup.initial_size.height};
  }
  const LogicalSize minimum = minimum_inner_size(options, m_setup.fallback_min_size);
  if (!m_created_once && !options.physical_size && !m_setup.spec.fixed_size) {
    if (auto warning = small_default_size_warning(m_setup.key, m_setup.initial_size, minimum))
      report(*warning);
  }
  attributes.min_inner_size = win::LogicalSize{minimum.width, minimum.height};
  if (options.max_size)
    attributes.max_inner_size = win::LogicalSize{options.max_size->width, options.max_size->height};
  m_fixed_inner_size.reset();
  if (m_setup.spec.fixed_size) {
    attributes.min_inner_size = attributes.inner_size;
    attributes.max_inner_size = attributes.inner_size;
    m_fixed_inner_size = attributes.inner_size;
  }
  attributes.position = options.position;
  attributes.resizable = options.resizable;
  attributes.transparent = options.transparent;
  attributes.decorations = !options.undecorated;
  attributes.level =
      options.always_on_top ? win::WindowLevel::always_on_top : win::WindowLevel::normal;
  attributes.type = options.type;
  attributes.stack_role = options.stack_role;
  // Hidden until its first frame is ready (see `step`).
  attributes.visible = false;
  attributes.app_id = application_id();
  attributes.activation_token = std::move(token);
  attributes.active = active;

  auto failed = [&](const std::string& message) {
    report("oskel: could not create the window " + m_setup.key + ": " + message);
  };
  auto created = loop.create_window(attributes);
  if (!created) return failed(created.error().message);
  std::shared_ptr<win::Window> window = std::move(*created);
  if (options.click_through) {
    if (auto off = window->set_cursor_hittest(false); !off)
      report("click-through unavailable for " + m_setup.key + ": " + off.error().message);
  }
  window->set_ime_allowed(false);
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) {
    // The next frame switches the input method off and on again to match
    // the focused element.
    core->keys.input_method_resend = true;
  }
  clear_title_bar_inset(*window);

  // One device for every window it can present to.
  std::shared_ptr<gpu::Surface> surface;
  if (m_renderer) {
    auto made = make_window_surface(*m_gpu->instance, *window);
    if (!made) return failed(made.error().message);
    surface = std::move(*made);
  } else {
    const FeatureWords words =
        m_setup.spec.desktop_hook ? m_setup.spec.desktop_hook->required_features() : FeatureWords{};
    auto acquired =
        acquire_window_gpu(*m_context.gpu, *window, options.transparent, features_of(words));
    if (!acquired) return failed(acquired.error().message);
    m_gpu = std::move(acquired->context);
    surface = std::move(acquired->surface);
  }
  auto caps = m_gpu->adapter->surface_capabilities(*surface);
  if (!caps || caps->formats.empty() || !m_gpu->adapter->can_present(*surface))
    return failed("the GPU adapter can't present to this window");

  const win::PhysicalSize size = window->inner_size();
  const bool linear = m_runtime->linear_output();
  gpu::SurfaceConfiguration config = *surface_config_for(*caps, size.width, size.height, linear);
  if (options.transparent) {
    if (auto mode = transparent_alpha_mode(*m_gpu->adapter, *surface)) {
      config.alpha_mode = *mode;
    } else {
      report("transparency unavailable for " + m_setup.key + "; using an opaque window");
    }
    // An opaque surface shows black where nothing is drawn: such a window
    // keeps painting its root's fill.
    if (config.alpha_mode != gpu::CompositeAlphaMode::Opaque) m_runtime->set_transparent(true);
  }
  const gpu::TextureFormat target = render_target_format(config, linear);
  if (!m_renderer) {
    m_renderer = Renderer::create(m_gpu->device, target, linear);
  } else {
    m_renderer->add_format(target);
    m_renderer->set_srgb_blend(linear);
  }
  if (auto configured = surface->configure(m_gpu->device, config); !configured)
    return failed(configured.error().message);
  std::optional<StraightAlpha> straight;
  if (window_needs_straight_alpha(options.transparent, config.alpha_mode,
                                  m_gpu->adapter->info().backend))
    straight = straight_alpha_new(m_gpu->device, target, config.width, config.height);

  const double scale = window->scale_factor();
  m_logical_size = {static_cast<float>(size.width / scale),
                    static_cast<float>(size.height / scale)};
  m_runtime->window_resized(static_cast<float>(scale), m_logical_size.width, m_logical_size.height);
  // A window made again without a tick first builds a frame at once.
  if (remade && !ticked) m_runtime->mark_dirty();
  hand_in_host_word(*window);
  m_window = std::make_unique<WindowState>(
      WindowState{window, surface, config, size, false, linear, std::move(straight)});
  redraw_whole();
  update_appearance();
  m_created_once = true;
  if (m_setup.handle) {
    m_setup.handle->set_window(window);
    m_setup.handle->clear_marker();
  }
  // Before the hooks see it, the window is where its placement puts it.
  place_window(loop);
  if (m_setup.on_created) {
    auto hook = std::move(*m_setup.on_created);
    m_setup.on_created.reset();
    hook(window);
  }
  if (m_setup.on_every_creation) m_setup.on_every_creation(m_setup.handle);
  sync_created_window(loop);
}

void WindowHost::reconfigure_surface(win::PhysicalSize size) {
  m_window->size = size;
  m_window->config.width = size.width;
  m_window->config.height = size.height;
  if (auto configured = m_window->surface->configure(m_gpu->device, m_window->config);
      !configured) {
    report("oskel: a surface refused its configuration: " + configured.error().message);
  }
  if (m_window->straight_alpha)
    straight_alpha_resize(*m_window->straight_alpha, size.width, size.height);
}

void WindowHost::sync_created_window(win::EventLoop& loop) {
  if (!m_window || !m_renderer) return;
  win::Window& window = *m_window->window;
  // The placement or a hook may have resized the window already.
  const win::PhysicalSize size = window.inner_size();
  if (size.width != 0 && size.height != 0 && size != m_window->size) {
    reconfigure_surface(size);
    const double scale = window.scale_factor();
    m_logical_size = {static_cast<float>(size.width / scale),
                      static_cast<float>(size.height / scale)};
    m_runtime->window_resized(static_cast<float>(scale), m_logical_size.width,
                              m_logical_size.height);
  }
  // A creation hook may have stored an inset again.
  clear_title_bar_inset(window);
  // Elements that follow their place on screen know it before the first
  // move of the window.
  sync_window_position(loop);
  if (window.has_focus()) focus_changed(true);
  if (window.is_visible()) request_redraw();
}

void WindowHost::clear_title_bar_inset(win::Window& window) {
  // The desktop's window manager draws an OS window's title bar outside its
  // content, so nothing at the content's top needs keeping clear (a window of
  // the virtual desktop keeps its inset).
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core || core->window.title_bar_inset == 0) return;
  core->window.title_bar_inset = 0;
  m_runtime->mark_dirty();
  window.request_redraw();
}

void WindowHost::hand_in_host_word(const win::Window& window) {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return;
  // A window made anew has another id: its views build again with it.
  const auto word = static_cast<uint32_t>(window.id());
  if (core->window.host_word == word) return;
  core->window.host_word = word;
  m_runtime->mark_dirty();
}

bool WindowHost::update_appearance() {
  // The desktop asks listed windows to redraw when its preference changes;
  // every frame therefore takes the appearance afresh.
  std::optional<std::string_view> theme;
  if (m_setup.tooling.theme) theme = *m_setup.tooling.theme;
  const bool dark = window_prefers_dark(m_window->window, theme);
  const bool changed =
      m_runtime->set_appearance(dark ? WindowAppearance::dark : WindowAppearance::light);
  if (changed) redraw_whole();
  return changed;
}

void WindowHost::resized(win::EventLoop& loop, win::PhysicalSize size) {
  // A shown window is seen while it has an area and is not minimised; one
  // seen again is drawn whole. A hidden window is not seen: the frame its
  // show builds while it waits to map sets it seen again.
  const bool empty = size.width == 0 || size.height == 0;
  if (!m_window->shown || m_window->window->is_minimized()) {
    m_runtime->set_visible(false);
  } else if (!empty && !m_frame_pending && !m_runtime->visible()) {
    m_runtime->set_visible(true);
    redraw_whole();
    request_redraw();
  }
  if (empty) {
    drop_gpu_motion();
    runtime_idle(*m_runtime);
    m_idle = true;
    return;
  }
  // Elements that follow their place on screen hear where the content's
  // corner went when the frame around it grew or shrank.
  sync_window_position(loop, std::nullopt);
  const bool surface_changed = size != m_window->size;
  if (surface_changed) {
    reconfigure_surface(size);
    // The surface's new images hold nothing of the frames before.
    redraw_whole();
  }
  const double scale = m_window->window->scale_factor();
  // The answer to the application's own request lays out at the size it
  // asked for, not at that size rounded to whole pixels.
  const LogicalSize logical = size_answering_request(
      {static_cast<float>(size.width / scale), static_cast<float>(size.height / scale)},
      std::exchange(m_requested_size, std::nullopt));
  const WindowRuntimeCore* core = m_runtime->runtime_core();
  const bool same_scale =
      core && core->window.host_window.known() &&
      core->window.host_window.scale == std::max(static_cast<float>(scale), 1.0f);
  if (surface_changed || !same_scale || logical != m_logical_size) {
    m_logical_size = logical;
    m_runtime->window_resized(static_cast<float>(scale), m_logical_size.width,
                              m_logical_size.height);
    request_redraw();
  }
  drop_size_animation();
}

// ---- Drawing ---------------------------------------------------------------

void WindowHost::open_trace(Instant start) {
  // The frame trace of a window run with --native --trace: the header names
  // the wall clock and the display the window is on.
  const auto monitor = m_window->window->current_monitor();
  const double hz = monitor && monitor->refresh_rate_millihertz
                        ? *monitor->refresh_rate_millihertz / 1000.0
                        : 60.0;
  const auto scale = static_cast<float>(m_window->window->scale_factor());
  const std::string& path = *m_setup.tooling.trace;
  m_trace_start = start;
  if (m_trace_maker) {
    auto opened = m_trace_maker(path, m_logical_size.width, m_logical_size.height, hz, scale,
                                m_setup.tooling.trace_all);
    if (!opened) {
      report(opened.error().message);
      std::exit(2);
    }
    m_frame_trace = std::move(*opened);
    m_frame_trace->attach_pacing(m_stats.shared());
    // The trace hears the window's frames through the frame observer: how
    // late presents came after their input, and each frame turn.
    m_frame_observer = FrameObserver{
        [trace = m_frame_trace.get()](const FrameNotice& notice) { trace->frame_notice(notice); },
        nullptr, 0};
    // Where the driver or the display says when presents reach the screen,
    // the trace's lines carry those times.
    m_present_feedback = PresentFeedback::for_window(m_window->surface, *m_window->window);
    if (m_present_feedback) {
      m_frame_trace->attach_presents(
          [feedback = std::weak_ptr(m_present_feedback)](std::vector<gpu::PresentedImage>& out) {
            if (auto known = feedback.lock()) known->collect(out);
          },
          m_trace_start);
    }
    return;
  }
  auto opened =
      open_trace_writer(path, "wall", m_logical_size.width, m_logical_size.height, hz, scale);
  if (!opened) {
    report(opened.error().message);
    std::exit(2);
  }
  m_trace.emplace(std::move(*opened));
  m_trace->flush();
}

bool WindowHost::frame_limit_reached() {
  const ToolingOptions& tooling = m_setup.tooling;
  if (!tooling.native || !tooling.frames || ++m_frames_presented < *tooling.frames) return false;
  if (m_frame_trace) m_frame_trace->wait_present_times(kPresentTimesWait);
  drop_file_dialog();
  m_runtime->set_visible(false);
  m_window->window->set_visible(false);
  m_window->shown = false;
  m_closed = true;
  return true;
}

void WindowHost::run_turn_frame() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return;
  if (core->pending_input.empty() && !core->pending_result &&
      core->hub.finished_drag_outs->empty()) {
    window_tick_now(*core);
    return;
  }
  if (m_runtime->frame_tick(0, kFrameSubStep)) (void)m_runtime->frame_tick(0, kFrameSubStep);
}

void WindowHost::drag_out_host_frame(std::optional<AcquireFailure> not_presented, bool skip_frame,
                                     Instant t) {
  // A presented frame is what the next redraw may find unchanged and keep;
  // one that was not presented is drawn anew, after its retry's wait.
  if (not_presented) {
    m_presented.forget();
    m_frame_deadline = *not_presented == AcquireFailure::timeout
                           ? t + m_frame_interval
                           : next_frame_deadline(*not_presented, t, m_retry_backoff);
    m_stats.set_pacing(
        {*not_presented == AcquireFailure::occluded ? PacingTag::idle : PacingTag::vsync});
    if (*not_presented == AcquireFailure::occluded) {
      m_frame_pending = true;
      // A window hidden behind others before its first present is as late
      // as it will be: its first-frame hook need not wait out the second.
      if (!m_first_present_reported) m_first_present_due = t;
      m_runtime->set_visible(false);
      m_idle = true;
    }
  }
  if (!m_runtime->runtime_core()) return;
  if (!skip_frame) run_turn_frame();
  clipboard_turn();
  notify_frame_observer(m_frame_observer, FrameNoticeKind::turn_ended, now());
}

void WindowHost::drag_out_host_end() {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return;
  m_presented.forget();
  if (!core->frame.needs_frame) return;
  m_pacing_redraw = false;
  run_turn_frame();
  clipboard_turn();
  notify_frame_observer(m_frame_observer, FrameNoticeKind::turn_ended, now());
}

void WindowHost::draw(win::EventLoop& loop) {
  if (!m_renderer || !m_window) return;
  if (!m_window->shown && m_show_pending) return build_hidden_first_frame();
  if (!m_window->shown || m_frame_pending || m_window->window->is_minimized()) {
    drag_out_host_end();
    return;
  }
  Instant t = now();
  if (m_frame_deadline && *m_frame_deadline > t && !m_first_frame_poll_at) return;
  // Pixels the server lost to a window that covered this one come back with
  // a whole present of the kept frame, though nothing in it changed.
  if (m_window->window->take_exposed()) {
    m_present_whole = true;
    m_presented.forget();
  }
  const bool paced = std::exchange(m_pacing_redraw, false);
  m_stats.redraw(paced, t);
  // The redraw cleared the statistics' wake mark: the observer hears a turn.
  notify_frame_observer_now(m_frame_observer);
  m_frame_deadline.reset();
  if (const bool linear = m_runtime->linear_output(); linear != m_window->linear) {
    drop_gpu_motion();
    SurfaceTarget target{m_gpu, m_window->surface, m_window->config,
                         std::move(m_window->straight_alpha)};
    const bool switched = switch_surface_blend(target, *m_renderer, linear);
    m_window->straight_alpha = std::move(target.straight_alpha);
    if (!switched) return;
    m_window->config = target.config;
    m_window->linear = linear;
    // The same records show other pixels in the new encoding.
    m_presented.forget();
  }
  const bool whole = std::exchange(m_whole_frame_due, false);
  if (paced && !whole && draw_gpu_motion(loop, t)) return;
  drop_gpu_motion();

  if (m_setup.tooling.trace && !m_trace && !m_frame_trace) open_trace(t);
  update_appearance();
  if (m_interactions) m_interactions->frame_started(m_runtime->runtime_core());
  const double cpu_at_start_ms = m_frame_trace ? thread_cpu_ms() : 0;
  // A window that draws itself moves on the wall clock while it animates.
  DesktopHook* const hook = m_setup.spec.desktop_hook.get();
  // Without a hook the framework draws the paint list itself, and springs
  // may move its records on the GPU.
  if (WindowRuntimeCore* core = m_runtime->runtime_core()) core->paint.gpu_springs = !hook;
  FrameAdvance advance = advance_frame_clock(m_previous_frame, *m_runtime, t, hook_animating());
  if (WindowRuntimeCore* core = m_runtime->runtime_core();
      core && std::exchange(core->frame.text_input_changed, false))
    sync_input_method();
  // Media moves with the frames a person sees: recorders meter and finish,
  // audio players advance on the same clock.
  step_media_at(t);
  clipboard_turn();

  // A window that an occluded acquire hid is tried again: all of it
  // goes to the screen.
  if (const win::PhysicalSize inner = m_window->window->inner_size();
      !m_runtime->visible() && inner.width > 0 && inner.height > 0) {
    m_runtime->set_visible(true);
    m_present_whole = true;
  }
  // The frame is built before a surface image is taken: one that would show
  // just what the window shows already takes none and presents nothing.
  const std::vector<GlyphPageUpload> glyph_pages = m_runtime->glyph_pages();
  WindowRuntimeCore* const frame_core = m_runtime->runtime_core();
  FramePixelsInput pixels{m_runtime->paint_list().instances,
                          glyph_pages,
                          frame_core ? &frame_core->paint.images : nullptr,
                          m_runtime->clear_color(),
                          {m_window->config.width, m_window->config.height}};
  pixels.runtime = frame_core;
  pixels.format = static_cast<std::uint32_t>(m_window->config.format);
  pixels.scale = static_cast<float>(m_window->window->scale_factor());
  const ToolingOptions& frame_tooling = m_setup.tooling;
  const bool counts_presents = frame_tooling.native && frame_tooling.frames.has_value();
  // What a window that draws itself shows is not in its paint list.
  if (!hook && m_first_frame_seen && !m_present_whole && !counts_presents && !m_frame_trace &&
      !m_trace && m_presented.same_pixels(pixels)) {
    finish_frame(loop, advance, t);
    return;
  }

  const std::uint64_t outdated_before = m_stats.value(StatCounter::failed_outdated);
  auto texture = acquire_surface_texture(
      surface_ops(*m_window->surface, m_gpu->device, m_window->config), 1, m_stats, t);
  if (m_stats.value(StatCounter::failed_outdated) != outdated_before) {
    // The swapchain was made again: one whole frame onto its new images.
    redraw_whole();
  }
  if (!texture) {
    // This host runs the frame before it asks for a surface image.
    drag_out_host_frame(texture.error(), true, t);
    return;
  }
  m_retry_backoff = kRetryBackoff;
  m_frame_interval = kTimeoutRetry;
  const PaintList& list = m_runtime->paint_list();
  m_paint_peak = std::max(m_paint_peak, list.instances.size());
  const std::uint32_t width = texture->texture->width();
  const std::uint32_t height = texture->texture->height();
  if (WindowRuntimeCore* core = m_runtime->runtime_core())
    m_renderer->upload_images(core->paint.images);
  m_renderer->upload_native_surfaces(list.surfaces, width, height);
  const Instant update_ended = now();
  if (!hook) m_renderer->render_layers(glyph_pages, list.instances, width, height);
  auto encoder = m_gpu->device->create_command_encoder("frame");
  // A surface that can be copied into gets the frame from the renderer's kept
  // image, of which only what changed is drawn again; one viewed in its
  // plain twin for linear output is drawn into through that view.
  const gpu::TextureFormat target = render_target_format(m_window->config, m_window->linear);
  const bool twin = target != texture->texture->format();
  const std::optional<StraightAlpha>& straight = m_window->straight_alpha;
  const bool damaged =
      !hook && !twin && !straight && (texture->texture->usage() & gpu::TextureUsage::CopyDst) != 0;
  if (hook) {
    const auto view = texture->texture->create_view_as(target);
    const double time_ms = std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
    DesktopHookFrame frame{*m_gpu->device, *encoder,   view,    target,
                           width,          height,     time_ms, m_logical_size.width,
                           *m_runtime,     *m_renderer};
    hook->render(frame);
    // Asked after it drew: a hook that goes on animating wants the next frame.
    advance.wants_another_frame = advance.wants_another_frame || hook->animating();
  } else if (damaged) {
    m_renderer->render_frame_damaged(*encoder, texture->texture, m_runtime->clear_color());
  } else if (straight) {
    // Drawn premultiplied, shown as the surface composes it.
    m_renderer->render_frame(*encoder, straight->view, m_runtime->clear_color());
    straight_alpha_encode(*straight, *encoder, texture->texture->create_view_as(target));
  } else {
    m_renderer->render_frame(*encoder, texture->texture->create_view_as(target),
                             m_runtime->clear_color());
  }
  // Through the renderer, which sends what it (or the hook) staged first.
  m_renderer->submit_frame(std::move(encoder));
  if (WindowRuntimeCore* core = m_runtime->runtime_core(); core && !hook)
    note_held_layers(*core, *m_renderer);
  m_window->window->pre_present_notify();
  std::vector<gpu::ScissorRect> changed;
  if (damaged && !m_present_whole && !m_renderer->last_damage().full) {
    for (const DamageRect& r : m_renderer->last_damage().rects) {
      changed.push_back({static_cast<std::uint32_t>(r.x0), static_cast<std::uint32_t>(r.y0),
                         static_cast<std::uint32_t>(r.x1 - r.x0),
                         static_cast<std::uint32_t>(r.y1 - r.y0)});
    }
    // Nothing changed: one pixel keeps the present from meaning "everything".
    if (changed.empty()) changed.push_back({0, 0, 1, 1});
  }
  if (auto presented = m_window->surface->present(*texture, changed); !presented) {
    m_frame_deadline = next_frame_deadline(AcquireFailure::outdated, t, m_retry_backoff);
    // A failed reconfigure shows again at the next acquire, which retries it.
    (void)m_window->surface->configure(m_gpu->device, m_window->config);
    // What this frame changed never reached the screen.
    redraw_whole();
    return;
  }
  m_present_whole = false;
  m_presented.remember(pixels);
  m_stats.present(now());
  // The frame ran before it was drawn: the turn only hears of the present.
  drag_out_host_frame(std::nullopt, true, t);
  // The new frame's hit regions may put something else under a still pointer.
  sync_cursor();
  if (m_interactions)
    m_interactions->finish_interaction_at_present(*m_runtime->runtime_core(), update_ended, now());
  if (m_frame_trace) {
    const double frame_ms = std::chrono::duration<double, std::milli>(t - m_trace_start).count();
    m_frame_trace->frame_drawn(
        *m_runtime, frame_ms, thread_cpu_ms() - cpu_at_start_ms,
        m_present_feedback ? std::optional(m_present_feedback->presented()) : std::nullopt);
  }
  if (frame_limit_reached()) return;
  if (m_setup.handle && !m_setup.handle->has_first_frame()) m_setup.handle->set_first_frame(true);
  if (!m_first_present_reported) report_first_present(false);
  {
    const auto monitor = m_window->window->current_monitor();
    const double hz = monitor && monitor->refresh_rate_millihertz
                          ? *monitor->refresh_rate_millihertz / 1000.0
                          : 60.0;
    notify_frame_presented(m_frame_observer, std::exchange(m_frame_input, std::nullopt), now(),
                           1000.0 / hz);
  }

  // Only a window animating on its own hands its motion over: frames that
  // input or work brought would each make a renderer for a batch that the
  // next input ends.
  if (paced) keep_gpu_motion(advance);
  finish_frame(loop, advance, t);
}

bool WindowHost::draw_gpu_motion(win::EventLoop& loop, Instant t) {
  WindowRuntimeCore* const core = m_runtime->runtime_core();
  // A tooling run that counts or traces frames sees each of them run.
  if (!core || !core->gpu_motion || m_setup.spec.desktop_hook || m_trace || m_frame_trace ||
      m_setup.tooling.frames || !m_runtime->visible() || m_runtime->has_pending_work())
    return false;
  const double elapsed =
      t < m_previous_frame ? 0.0 : std::chrono::duration<double>(t - m_previous_frame).count();
  m_previous_frame = std::max(m_previous_frame, t);
  if (!step_gpu_motion(*core, std::min(elapsed, kMaxFrameStep))) return false;
  if (std::exchange(core->frame.text_input_changed, false)) sync_input_method();

  auto texture = acquire_surface_texture(
      surface_ops(*m_window->surface, m_gpu->device, m_window->config), 1, m_stats, t);
  if (!texture) {
    drop_gpu_motion();
    drag_out_host_frame(texture.error(), true, t);
    return true;
  }
  m_retry_backoff = kRetryBackoff;
  m_frame_interval = kTimeoutRetry;
  const PaintList& list = m_runtime->paint_list();
  const std::uint32_t width = texture->texture->width();
  const std::uint32_t height = texture->texture->height();
  m_spring_renderer->set_spring_clock(core->motion.store.clock);
  m_spring_renderer->render_layers(m_runtime->glyph_pages(), list.instances, width, height);
  auto encoder = m_gpu->device->create_command_encoder("frame");
  const gpu::TextureFormat target = render_target_format(m_window->config, m_window->linear);
  m_spring_renderer->render_frame(*encoder, texture->texture->create_view_as(target),
                                  m_runtime->clear_color());
  m_spring_renderer->submit_frame(std::move(encoder));
  m_window->window->pre_present_notify();
  if (auto presented = m_window->surface->present(*texture, {}); !presented) {
    m_frame_deadline = next_frame_deadline(AcquireFailure::outdated, t, m_retry_backoff);
    (void)m_window->surface->configure(m_gpu->device, m_window->config);
    drop_gpu_motion();
    return true;
  }
  m_stats.present(now());
  // The window runs no frame: to its pacing it is idle, though it draws on.
  m_stats.set_pacing({PacingTag::idle});
  settle_window(loop);
  return true;
}

void WindowHost::keep_gpu_motion(const FrameAdvance& advance) {
  WindowRuntimeCore* const core = m_runtime->runtime_core();
  if (!core || !advance.wants_another_frame || m_setup.spec.desktop_hook || m_trace ||
      m_frame_trace || m_setup.tooling.frames || m_runtime->has_pending_work())
    return;
  std::optional<GpuMotionBatch> batch = gpu_motion_batch(*core);
  if (!batch) return;
  // The springs renderer of an earlier batch takes the new springs: its
  // pipelines cost tens of milliseconds to compile, too long for the first
  // frames of every animation.
  const gpu::TextureFormat format = m_renderer->current_format();
  if (m_spring_renderer && m_spring_format == format) {
    if (!gpu_springs_refill(*m_spring_renderer, core->motion.store, batch->nodes,
                            core->paint.list.spring_ids))
      return;
  } else {
    auto renderer = gpu_springs_prepare(m_gpu->device, format, false, core->motion.store,
                                        batch->nodes, core->paint.list.spring_ids);
    if (!renderer) return;
    m_spring_renderer = std::move(*renderer);
    m_spring_format = format;
  }
  // A new renderer has none of the glyph atlas yet.
  for (const GlyphPageUpload& page : m_runtime->glyph_pages()) {
    if (page.dirty_rows) *page.dirty_rows = std::pair{0u, kGlyphAtlasSide};
  }
  hold_gpu_motion(*core, std::move(*batch));
  m_spring_used = now();
}

void WindowHost::drop_gpu_motion() {
  WindowRuntimeCore* const core = m_runtime->runtime_core();
  if (core && oskel::drop_gpu_motion(*core)) redraw_whole();
}

bool WindowHost::holds_gpu_motion() const {
  const WindowRuntimeCore* const core = m_runtime->runtime_core();
  return core && core->gpu_motion.has_value();
}

void WindowHost::redraw_whole() {
  if (m_renderer) m_renderer->redraw_all();
  m_presented.forget();
  m_present_whole = true;
}

// The allocator keeps freed memory for the process; once the window paints a
// quarter less than it did (a pane or a long note closed, a list filtered),
// what those nodes held goes back to the system while the window is idle.
void WindowHost::give_back_what_the_window_let_go() {
  const std::size_t painted = m_runtime->paint_list().instances.size();
  if (painted * 4 >= m_paint_peak * 3) return;
  m_paint_peak = painted;
  malloc_trim(0);
}

void WindowHost::finish_frame(win::EventLoop& loop, const FrameAdvance& advance, Instant t) {
  // An animating window draws again one 60 Hz frame after this one began:
  // every tick presents a new frame, and never more often than that.
  // A tooling run with a frame limit draws until it has its frames, idle or not.
  const bool counts_presents = m_setup.tooling.native && m_setup.tooling.frames.has_value();
  // Springs the GPU carries leave the window idle: the runtime's wakes,
  // the springs' next frame among them, take the quiet step.
  if (holds_gpu_motion()) {
    m_idle = true;
    m_next_tick.reset();
    m_stats.set_pacing({PacingTag::idle});
    settle_window(loop);
    return;
  }
  m_idle = !advance.wants_another_frame && !m_runtime->has_pending_work() && !counts_presents;
  if (m_idle) {
    m_next_tick.reset();
    m_stats.set_pacing({PacingTag::idle});
    if (m_first_frame_seen && m_renderer) m_renderer->warm_layer_pipelines();
    // A window that has not animated for a while gives back the second
    // renderer's atlas and buffers.
    if (m_spring_renderer && t - m_spring_used > kSpringRendererKeep) m_spring_renderer.reset();
    give_back_what_the_window_let_go();
  } else {
    m_next_tick = t + kRuntimeWakeFloor;
    m_stats.set_pacing({PacingTag::vsync});
  }
  settle_window(loop);
}

}  // namespace oskel
