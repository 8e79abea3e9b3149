#include "oskel-app/runtime_frames.h"

#include <algorithm>
#include <cmath>

#include "oskel-app/key_record.h"
#include "oskel-app/pacing.h"
#include "oskel-runtime/content_zoom.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/key_entry.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-runtime/window_tick.h"
#include "oskel-text/text_system.h"

namespace oskel {

bool RuntimeFramesBase::window_resized(float scale, float width, float height) {
  return apply_host_window_size(core(), width, height, scale);
}

bool RuntimeFramesBase::frame_tick(double rest, double step) {
  return oskel::frame_tick(core(), rest, step);
}

bool RuntimeFramesBase::wants_another_frame() const {
  return core().frame.wants_frames;
}

void RuntimeFramesBase::set_frame_instant(Instant instant) {
  // The first frame starts the window's clock.
  WindowRuntimeCore& runtime = core();
  if (!runtime.frame.clock_origin) runtime.frame.clock_origin = instant;
}

bool RuntimeFramesBase::has_pending_work() const {
  // Work is a state change, input or requests, or default fonts another
  // window of the thread installed; a window that only wants frames to
  // animate has none (it is shown at once and paced by ticks).
  const WindowRuntimeCore& runtime = core();
  return runtime.tree.dirty != 0 || runtime.tree.relayout != 0 ||
         (runtime.text && text_defaults_changed(*runtime.text)) ||
         runtime.frame.input_commit_pending || !runtime.pending_input.empty() ||
         runtime.pointer.pending_press || runtime.pending_result ||
         window_requests_have_content(runtime.requests) || !runtime.requests.wake_after.empty() ||
         !runtime.requests.links.empty() || runtime.window.resize.kind == ResizeKind::pending;
}

bool RuntimeFramesBase::linear_output() const {
  return core().hub.linear_surface;
}

const PaintList& RuntimeFramesBase::paint_list() const {
  return core().paint.list;
}

std::vector<GlyphPageUpload> RuntimeFramesBase::glyph_pages() {
  return glyph_page_uploads(*core().text);
}

std::array<float, 4> RuntimeFramesBase::clear_color() const {
  return window_clear_color(core());
}

WindowRequests& RuntimeFramesBase::pending_requests() {
  return core().requests;
}

RuntimeFramesBase::RuntimeFramesBase() {
  // Live values that other threads changed while the window could not be
  // seen wake it once it can: their wakes wait for it till then.
  visibility_cell()->listen([this] { live_window_set_active(core().live.window, true); });
}

void RuntimeFramesBase::visibility_changed(bool visible) {
  core().frame.active = visible ? 1 : 0;
  if (visible) return;
  // Live values stop waking a window nobody sees; the visibility cell's
  // listener lets them again.
  live_window_set_active(core().live.window, false);
  // The frame a motion asked for is for the screen: a hidden window's next
  // frame after its show asks again.
  core().frame.earliest_wake.reset();
}

bool RuntimeFramesBase::visible() const {
  return core().frame.active != 0;
}

void RuntimeFramesBase::key_event(kiv::window::KeyEvent& event,
                                  const kiv::window::Modifiers& held) {
  deliver_window_key(core(), event, held);
}

void RuntimeFramesBase::modifiers_changed(const kiv::window::Modifiers& held) {
  HostKey change;
  change.phase = HostKey::Phase::modifiers_changed;
  change.modifiers = key_modifiers(held);
  host_key_entry(core(), std::move(change));
}

void RuntimeFramesBase::keyboard_cleared() {
  HostKey cleared;
  cleared.phase = HostKey::Phase::cleared;
  host_key_entry(core(), std::move(cleared));
}

void RuntimeFramesBase::ime_event(kiv::window::Ime& event) {
  using Kind = kiv::window::Ime::Kind;
  KeyEditEvent edit;
  switch (event.kind) {
    case Kind::preedit:
      edit.set_kind(event.cursor ? ImeEditKind::preedit_with_cursor : ImeEditKind::preedit);
      if (event.cursor) edit.cursor = std::pair<uint64_t, uint64_t>(*event.cursor);
      break;
    case Kind::commit:
      edit.set_kind(ImeEditKind::commit);
      break;
    case Kind::enabled:
      edit.set_kind(ImeEditKind::enabled);
      break;
    case Kind::disabled:
      edit.set_kind(ImeEditKind::disabled);
      break;
  }
  edit.text = kiv::SecretString(std::move(event.text));  // wipes the event's text
  push_input_record(core().pending_input, input::KeyEdit{std::move(edit)});
  core().frame.needs_frame = true;
}

std::optional<Instant> RuntimeFramesBase::next_wake() const {
  const WindowRuntimeCore& runtime = core();
  const FrameState& f = runtime.frame;
  WakeSchedule schedule;
  schedule.origin = f.clock_origin;
  schedule.wake_times = f.wake_times;
  if (f.earliest_wake) schedule.requested_next = f.earliest_wake->wall;
  // The frame it last ran, or the tick that frame carried over from before it.
  schedule.reference_time = runtime.hub.carried_tick.value_or(f.wall_time);
  return next_wake_instant(schedule);
}

std::uint64_t RuntimeFramesBase::layout_node_count() const {
  const LayoutStore& layout = core().layout;
  return layout.nodes.size() - layout.free.size();
}

std::uint64_t RuntimeFramesBase::glyph_count() const {
  return core().text->glyph_atlas.glyph_map.size();
}

void RuntimeFramesBase::mark_dirty() {
  core().tree.dirty = 1;
}

CloseMarker RuntimeFramesBase::take_close_marker() {
  WindowDismissal& dismissal = core().hub.dismissal;
  // A closure posted from another thread leaves its dismissal among the
  // pending requests, which no handler applies.
  WindowDismissal& posted = core().requests.dismissal;
  dismissal = std::max(dismissal, posted);
  posted = WindowDismissal::none;
  if (dismissal == WindowDismissal::quit) {
    dismissal = WindowDismissal::none;
    return CloseMarker::quit;
  }
  if (dismissal == WindowDismissal::close) {
    dismissal = WindowDismissal::none;
    return CloseMarker::close;
  }
  return CloseMarker::none;
}

bool RuntimeFramesBase::take_hide_request() {
  WindowDismissal& dismissal = core().hub.dismissal;
  WindowDismissal& posted = core().requests.dismissal;
  dismissal = std::max(dismissal, posted);
  posted = WindowDismissal::none;
  if (dismissal != WindowDismissal::hide) return false;
  dismissal = WindowDismissal::none;
  return true;
}

bool RuntimeFramesBase::take_minimize_request() {
  WindowRuntimeCore& runtime = core();
  // A posted closure's request waits among the pending requests.
  const bool asked = runtime.hub.minimize_request || runtime.requests.minimize;
  runtime.hub.minimize_request = false;
  runtime.requests.minimize = false;
  return asked;
}

bool RuntimeFramesBase::has_close_marker() const {
  const WindowRuntimeCore& runtime = core();
  return std::max(runtime.hub.dismissal, runtime.requests.dismissal) >= WindowDismissal::close;
}

bool RuntimeFramesBase::set_appearance(WindowAppearance appearance) {
  const uint8_t value = appearance == WindowAppearance::dark ? 1 : 0;
  if (value == core().window.window_appearance) return false;
  core().window.window_appearance = value;
  core().tree.dirty = 1;
  core().frame.needs_frame = true;
  return true;
}

void RuntimeFramesBase::set_transparent(bool transparent) {
  core().window.transparent_background = transparent;
}

void RuntimeFramesBase::handle_pointer_move(float x, float y) {
  core().pointer.pointer_position = content_point(core(), x, y);
}

void RuntimeFramesBase::wheel(const kiv::window::MouseWheel& wheel) {
  using Phase = kiv::window::TouchPhase;
  WindowRuntimeCore& runtime = core();
  const auto at = runtime.pointer.pointer_position.value_or(std::array<float, 2>{0, 0});
  HostWheel step{wheel.dx, wheel.dy, wheel.unit == kiv::window::MouseWheel::Unit::lines};
  step.shift = runtime.keys.modifiers[0] != 0;
  step.ctrl = runtime.keys.modifiers[1] != 0;
  step.phase = wheel.phase == Phase::started ? GesturePhase::began
               : wheel.phase == Phase::moved ? GesturePhase::changed
                                             : GesturePhase::ended;
  host_wheel(runtime, at[0], at[1], step);
}

}  // namespace oskel
