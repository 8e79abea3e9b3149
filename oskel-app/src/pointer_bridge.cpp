/*
 * Translates window events into pointer input for the runtime, dividing physical coordinates by
 * the scale. The bridge remembers the last pointer position, because button events carry none, and
 * collects file reports, which arrive one path at a time, until flush delivers them as lists. Once
 * the runtime has handled an input, the bridge carries out what it left behind: a paste, a window
 * move, a drag out and the cursor. flush has to follow a run of events, or the gathered files
 * never reach the runtime.
 */
#include "oskel-app/pointer_bridge.h"

#include <algorithm>

#include "oskel-runtime/gestures.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/primary_selection.h"

namespace oskel {

namespace win = kiv::window;

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

PointerButton button_of(const win::MouseInput& input) {
  switch (input.button) {
    case win::MouseButton::left:
      return {PointerButtonKind::left, 0};
    case win::MouseButton::right:
      return {PointerButtonKind::right, 0};
    case win::MouseButton::middle:
      return {PointerButtonKind::middle, 0};
    case win::MouseButton::back:
      return {PointerButtonKind::back, 0};
    case win::MouseButton::forward:
      return {PointerButtonKind::forward, 0};
    case win::MouseButton::other:
      break;
  }
  // The number is passed on for other buttons alone; the named ones carry 0, so that two presses
  // of the same button compare alike.
  return {PointerButtonKind::other, input.number};
}

GesturePhase gesture_phase(win::TouchPhase phase) {
  switch (phase) {
    case win::TouchPhase::started:
      return GesturePhase::began;
    case win::TouchPhase::moved:
      return GesturePhase::changed;
    case win::TouchPhase::ended:
    case win::TouchPhase::cancelled:
      break;
  }
  // A cancelled gesture ends like a finished one, so the elements aren't left with a gesture still
  // open.
  return GesturePhase::ended;
}

// A touchpad pinch or rotation goes to the elements under the pointer;
// before the pointer was ever over the window there are none.
bool queue_gesture(WindowRuntimeCore& runtime, const win::WindowEventData& event) {
  // Gestures use the position the runtime holds, not m_position, and so need no scaling here.
  const auto& at = runtime.pointer.pointer_position;
  if (const auto* pinch = std::get_if<win::PinchGesture>(&event)) {
    return at && queue_pinch(runtime, static_cast<float>(pinch->delta), (*at)[0], (*at)[1],
                             gesture_phase(pinch->phase));
  }
  if (const auto* rotation = std::get_if<win::RotationGesture>(&event)) {
    return at && queue_rotation(runtime, static_cast<float>(rotation->delta), (*at)[0], (*at)[1],
                                gesture_phase(rotation->phase));
  }
  return false;
}

PointerInput make_input(PointerInput::Kind kind, float x = 0, float y = 0,
                        PointerButton button = {}) {
  PointerInput input;
  input.kind = kind;
  input.x = x;
  input.y = y;
  input.button = button;
  return input;
}

}  // namespace

// Returns whether the runtime reported work from this event. File hovers and drops return false
// because nothing is handed over until flush, and so does an event that yields no input.
bool PointerBridge::event(WindowRuntimeCore& runtime, const std::shared_ptr<win::Window>& window,
                          const win::WindowEventData& event, float scale) {
  if (std::holds_alternative<win::PinchGesture>(event) ||
      std::holds_alternative<win::RotationGesture>(event))
    return queue_gesture(runtime, event);
  // A scale of zero, below zero or NaN fails the test and becomes 1, which keeps the divisions
  // below finite.
  const float s = scale > 0 ? scale : 1.0f;
  using Kind = PointerInput::Kind;
  std::optional<PointerInput> input;
  bool gathered = false;
  std::visit(
      Overloaded{
          [&](const win::CursorMoved& e) {
            m_position = {static_cast<float>(e.x) / s, static_cast<float>(e.y) / s};
            input = make_input(Kind::moved, (*m_position)[0], (*m_position)[1]);
          },
          [&](const win::CursorLeft&) { input = make_input(Kind::left); },
          [&](const win::MouseInput& e) {
            // Buttons act where the pointer last was (outside the window
            // too while a press holds it); before any position, nowhere.
            if (!m_position) return;
            const auto at = *m_position;
            input = make_input(e.pressed ? Kind::press : Kind::release, at[0], at[1], button_of(e));
            // The event's own time replaces the default only when the platform supplies one.
            if (e.time_ms) input->time = device_seconds(runtime, *e.time_ms);
          },
          [&](const win::FileHovered& e) {
            const std::array<float, 2> at{static_cast<float>(e.x) / s, static_cast<float>(e.y) / s};
            // Reports for a, b and then a again leave the list holding just a, so repeated rounds
            // of one drag don't pile up.
            FileBatch& batch = file_batch(Batch::hover);
            // Each report of a drag names one file; a report that
            // names the first file again starts the next one.
            if (!batch.items.empty() && batch.items.front() == e.path) batch.items.clear();
            // Each report overwrites the position, so the batch is delivered at the latest one.
            batch.at = at;
            batch.items.push_back(e.path);
            gathered = true;
          },
          [&](const win::FileDropped& e) {
            FileBatch& batch = file_batch(Batch::drop);
            batch.at = {static_cast<float>(e.x) / s, static_cast<float>(e.y) / s};
            batch.items.push_back(e.path);
            gathered = true;
          },
          [&](const win::FileHoverCancelled&) {
            // Discards the lists still waiting for flush, so a hover isn't delivered after its own
            // cancellation.
            m_batches.clear();
            input = make_input(Kind::files_cancelled);
          },
          [](const auto&) {},
      },
      event);
  if (gathered) return false;
  if (!input) return false;
  bool work = handle_pointer_input(runtime, *input);
  // The call stands to the left of work so that it runs even when work is already true; the paste
  // and drag-out lines keep the same order.
  if (input->kind == Kind::moved || input->kind == Kind::left)
    work = hover_target_stale(runtime) || work;
  // A middle press in a text field pastes the PRIMARY selection at the pointer.
  if (input->kind == Kind::press && input->button.kind == PointerButtonKind::middle)
    work = paste_primary_at(runtime, input->x, input->y) || work;
  // This runs after handle_pointer_input, so a drag that this very move set off is picked up at
  // once.
  if (input->kind == Kind::moved) work = start_drag_out(runtime) || work;
  // The window operation is likewise carried out only after the runtime has seen the press and
  // could leave a request.
  if (input->kind == Kind::press && input->button.kind == PointerButtonKind::left)
    window_move(runtime, *window);
  // A drag out sets the cursor as for a window without keyboard focus.
  update_cursor(runtime, window, s, !m_started && runtime.hub.recorded_focus.value_or(true));
  return work;
}

// Turns device milliseconds into seconds on the runtime's clock. The first stamp is tied to the
// current runtime time; later ones advance from there by the device's own difference, so the gap
// between two presses doesn't depend on how late their events were handled.
double PointerBridge::device_seconds(WindowRuntimeCore& runtime, uint32_t time_ms) {
  if (!m_device_clock) {
    m_device_clock = std::pair{time_ms, runtime_now(runtime)};
  } else {
    // The server's clock wraps after 49 days; the difference as a signed
    // count stays right across the wrap.
    const auto passed = static_cast<int32_t>(time_ms - m_device_clock->first);
    // A stamp of 4294967290 followed by 10 differs by 16, so the clock moves on 0.016 seconds. The
    // pair is renewed each time, which keeps the differences small enough for the signed count.
    m_device_clock = std::pair{time_ms, m_device_clock->second + passed / 1000.0};
  }
  return m_device_clock->second;
}

// Joins a report to the last batch when the kinds match and starts a new one otherwise, so hovers
// and drops reach the runtime in the order they came. The reference is for use at once, as another
// report may move the batches.
PointerBridge::FileBatch& PointerBridge::file_batch(Batch kind) {
  if (m_batches.empty() || m_batches.back().kind != kind) {
    FileBatch batch;
    batch.kind = kind;
    m_batches.push_back(std::move(batch));
  }
  return m_batches.back();
}

bool PointerBridge::flush(WindowRuntimeCore& runtime) {
  // True is returned only when at least one batch was handed over.
  if (m_batches.empty()) return false;
  // The next report starts a new list.
  for (FileBatch& batch : std::exchange(m_batches, {})) {
    PointerInput input = make_input(batch.kind == Batch::drop ? PointerInput::Kind::files_dropped
                                                              : PointerInput::Kind::files_hovered,
                                    batch.at[0], batch.at[1]);
    // The list is moved out, which is fine because the loop owns the batches that std::exchange
    // took from the member.
    input.items = std::move(batch.items);
    handle_pointer_input(runtime, input);
  }
  return true;
}

void PointerBridge::update_cursor(WindowRuntimeCore& runtime,
                                  const std::shared_ptr<win::Window>& window, float scale,
                                  bool focused) {
  const CursorChoice choice = update_pointer_cursor(runtime, focused);
  // The cursor target is kept across events and replaced only when it doesn't hold this window.
  if (!m_cursor_target || !m_cursor_target->holds(window.get()))
    m_cursor_target = std::make_shared<WindowCursorTarget>(window);
  const auto hotspot = choice.image.hotspot();
  set_window_cursor(m_cursor, m_cursor_target, *borrow_ui_thread_cursor_cache(),
                    *borrow_ui_thread_pending_cursors(),
                    Cursor{choice.kind, {choice.image.image_bytes(), hotspot[0], hotspot[1]}},
                    choice.inside, scale);
}

void PointerBridge::window_move(WindowRuntimeCore& runtime, win::Window& window) {
  WindowMoveRequest& request = runtime.pointer.background.request;
  // Reading and clearing in one step makes each request act once; otherwise the next left press
  // would repeat it.
  switch (std::exchange(request, WindowMoveRequest::none)) {
    case WindowMoveRequest::start_move:
      (void)window.drag_window();
      break;
    case WindowMoveRequest::toggle_maximized:
      window.set_maximized(!window.is_maximized());
      break;
    case WindowMoveRequest::none:
      break;
  }
}

bool PointerBridge::start_drag_out(WindowRuntimeCore& runtime) {
  auto request = std::exchange(runtime.pointer.drag_out_request, std::nullopt);
  if (!request) return false;
  // The desktop drag takes over from here; the host starts it, and its
  // outcome reaches the element in a later frame.
  runtime.pointer.active_drag_out.reset();
  // Once m_started holds a request, event passes focused as false to update_cursor.
  m_started = std::move(request);
  return true;
}

}  // namespace oskel
