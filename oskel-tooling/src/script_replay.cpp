/*
 * Plays a script's timed events into a window as if they were real input. Events that have come
 * due are taken in list order; each is given a position in window points and then handed to the
 * runtime's pointer, key, wheel, gesture, dialog or paste entry points. Events for the application
 * as a whole take a separate path that works without a window runtime. The last press and the size
 * at the start of a resize are remembered between events, because later events are measured from
 * them. An event that cannot be carried out ends the run with a message.
 */
#include "oskel-tooling/script_replay.h"

#include "oskel-app/native_menu.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/secret_string.h"
#include "oskel-platform/shortcut_error.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/content_zoom.h"
#include "oskel-runtime/file_dialogs.h"
#include "oskel-runtime/gestures.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-runtime/window_focus.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/keycap_overlay.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel/html_sanitize.h"

namespace oskel {

namespace {

using Kind = ScriptEventKind;

// Lies above U+10FFFF, the last Unicode code point, so it cannot collide with a real base
// character.
constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

// Events whose position is the pointer's, not the last press's.
bool at_pointer(Kind kind) {
  return kind == Kind::scroll_step || kind == Kind::fling || kind == Kind::wheel ||
         kind == Kind::magnify || kind == Kind::rotate || kind == Kind::smart_magnify;
}

// The centre of the first element, not leaving, whose key is `text` (or,
// for a text with '/', whose path is it or ends with "/" and it).
std::array<float, 2> element_centre(const WindowRuntimeCore& runtime, const std::string& text) {
  const bool by_path = text.find('/') != std::string::npos;
  for (const TraceElement& e : collect_trace_elements(runtime)) {
    if (e.exiting) continue;
    // The added "/" makes a path match whole segments: "list/row" fits "root/list/row" but not
    // "root/mylist/row". With duplicates the first element collected wins.
    const bool matches = by_path ? e.path == text || e.path.ends_with("/" + text) : e.key == text;
    if (matches) return {e.rect[0] + e.rect[2] / 2, e.rect[1] + e.rect[3] / 2};
  }
  exit_with_message("script: no element with key " + text);
}

// Reads `event.key` without a test, so it may be called only for events that carry a key.
KeyInput key_input(const ScriptEvent& event) {
  const ScriptModifiers& m = event.modifiers;
  auto bit = [](bool on) { return static_cast<uint8_t>(on ? 1 : 0); };
  return {*event.key, {bit(m.shift), bit(m.cmd), bit(m.alt), bit(m.ctrl), bit(m.logo)}};
}

PointerInput pointer_input(PointerInput::Kind kind, std::array<float, 2> at,
                           PointerButton button = {}) {
  PointerInput input;
  input.kind = kind;
  input.x = at[0];
  input.y = at[1];
  input.button = button;
  return input;
}

// Left and right have event kinds of their own and do not pass through here. A named button
// carries 0 in place of its number; any other keeps the number, so 7 becomes `other` with 7.
PointerButton other_button(std::uint16_t number) {
  switch (number) {
    case 2:
      return {PointerButtonKind::middle, 0};
    case 3:
      return {PointerButtonKind::back, 0};
    case 4:
      return {PointerButtonKind::forward, 0};
    default:
      return {PointerButtonKind::other, number};
  }
}

}  // namespace

// Events must be sorted by time, since the loop stops at the first one not yet due and later ones
// wait behind it. The small tolerance absorbs rounding: an event at 0.30000000000000004 still runs
// in a frame at 0.3.
void ScriptReplay::apply_due(double time, WindowFrames& frames) {
  while (m_next < m_events.size() && m_events[m_next].time <= time + 1e-9)
    apply(m_events[m_next++], frames);
}

void ScriptReplay::apply(const ScriptEvent& event, WindowFrames& frames) {
  if (event.kind == Kind::mark) return;
  // Handled before the runtime is asked for, so these work even when the window has none.
  if (event.kind == Kind::reopen || event.kind == Kind::menu || event.kind == Kind::shortcut) {
    app_event(event, frames);
    caption(event, frames);
    return;
  }
  if (event.kind == Kind::resize) {
    // A resize's first record (no change yet) takes the size it starts from.
    if (event.x == 0 && event.y == 0) m_resize_base = m_size;
    // Changes are totals since the start of the resize, not steps: from a width of 800, records of
    // 10 and then 25 end at 825, not 835. Neither side goes below 1.
    m_size = {std::max(m_resize_base[0] + event.x, 1.0f),
              std::max(m_resize_base[1] + event.y, 1.0f)};
    frames.window_resized(m_scale, m_size[0], m_size[1]);
    return;
  }
  WindowRuntimeCore* core = frames.runtime_core();
  if (!core) exit_with_message("script: this window takes no input");
  WindowRuntimeCore& runtime = *core;

  // Script positions are window points; the tree's are content points.
  const auto to_window = [&](std::array<float, 2> p) {
    return std::array<float, 2>{p[0] * runtime.window.content_zoom,
                                p[1] * runtime.window.content_zoom};
  };
  std::array<float, 2> at{0, 0};
  // An explicit element or point wins over the pointer's position, even for wheel and gesture
  // events. An element centre at (100, 50) under a content zoom of 1.5 becomes (150, 75), while a
  // script point is used unchanged.
  if (const auto* key = std::get_if<TargetKey>(&event.target)) {
    at = to_window(element_centre(runtime, key->key));
  } else if (const auto* point = std::get_if<TargetPoint>(&event.target)) {
    at = {point->x, point->y};
  } else if (at_pointer(event.kind)) {
    at = to_window(runtime.pointer.pointer_position.value_or(std::array<float, 2>{0, 0}));
  } else {
    const auto& offset = std::get<TargetOffset>(event.target);
    // Measured from the last press, which moves do not change. After a press at (100, 80), offsets
    // of (30, 0) and then (50, 0) give x = 130 and then 150.
    at = {m_last_press[0] + offset.dx, m_last_press[1] + offset.dy};
  }
  deliver(event, at, frames);
}

// Takes `at` in window points. Pointer and file-drag input pass it on as it is, while wheel,
// scroll and gesture routes get `inner`, the same place in content points.
void ScriptReplay::deliver(const ScriptEvent& event, std::array<float, 2> at,
                           WindowFrames& frames) {
  WindowRuntimeCore* core = frames.runtime_core();
  if (!core) exit_with_message("script: this window takes no input");
  WindowRuntimeCore& runtime = *core;
  using P = PointerInput::Kind;
  // Where the routes below that take content points find the pointer.
  const std::array<float, 2> inner = content_point(runtime, at[0], at[1]);
  const PointerButton left{PointerButtonKind::left, 0}, right{PointerButtonKind::right, 0};
  switch (event.kind) {
    case Kind::focus:
      window_focus_changed(runtime, event.focused);
      break;
    case Kind::move:
      // The runtime first: it tells a drag's move by the position it had.
      handle_pointer_input(runtime, pointer_input(P::moved, at));
      frames.handle_pointer_move(at[0], at[1]);
      break;
    case Kind::down:
    case Kind::secondary_down:
    case Kind::button_down: {
      // Each button's press sets the origin for later offset targets; ripples, below, are kept for
      // the left button only.
      m_last_press = at;
      const PointerButton button = event.kind == Kind::down ? left
                                   : event.kind == Kind::secondary_down
                                       ? right
                                       : other_button(event.button);
      handle_pointer_input(runtime, pointer_input(P::press, at, button));
      if (m_keep_ripples && event.kind == Kind::down) m_ripples.push_back({event.time, at});
      break;
    }
    case Kind::up:
      // Only the left button's release can end a drag that has left the window. The exchange
      // empties `active_drag_out` while its key goes into the finished list, so the next release
      // takes the normal path below.
      if (runtime.pointer.active_drag_out) {
        // The drag left the window: the release is its drop somewhere else,
        // not a release over the window. Linux desktops refuse drags of
        // our content to other programs, so it ends cancelled, as on screen.
        m_drag_out_drop = at;
        runtime.pointer.drag_out_request.reset();
        runtime.hub.finished_drag_outs->push_back(
            {std::exchange(runtime.pointer.active_drag_out, std::nullopt)->key,
             DragOutcome::cancelled});
        break;
      }
      [[fallthrough]];
    case Kind::secondary_up:
    case Kind::button_up: {
      const PointerButton button = event.kind == Kind::up             ? left
                                   : event.kind == Kind::secondary_up ? right
                                                                      : other_button(event.button);
      handle_pointer_input(runtime, pointer_input(P::release, at, button));
      break;
    }
    case Kind::key: {
      KeyInput key = key_input(event);
      // A repeat is pushed as a record directly, since it has to carry the `repeat` flag; a first
      // press goes through the window's key route.
      if (event.repeat) {
        push_input_record(runtime.pending_input,
                          input::QueuedKey{.key = std::move(key), .repeat = true});
        runtime.frame.needs_frame = true;
      } else {
        queue_key_input(runtime, std::move(key), input::KeyRoute::window);
      }
      break;
    }
    case Kind::key_up:
      queue_key_release(runtime, key_input(event));
      break;
    case Kind::key_state:
      handle_key_signal(runtime, KeySignal{event.word});
      break;
    case Kind::key_with_code: {
      const KeySignal signal{event.word};
      // A release sends the signal first and then queues the key's release. A press hands signal,
      // key, base character and typed text over in one call, with the text present only for text
      // keys.
      if (!signal.pressed()) {
        handle_key_signal(runtime, signal);
        queue_key_release(runtime, key_input(event));
        break;
      }
      std::optional<kiv::SecretString> typed;
      if (event.key->kind == KeyKind::text) typed = event.key->text;
      handle_key_event(runtime, signal, key_input(event), event.base.value_or(kNoCharacter),
                       std::move(typed));
      break;
    }
    case Kind::menu_answer:
      if (const auto error = deliver_popup_result(runtime, event.text))
        exit_with_message("script pop-up menu: " +
                          popup_menu_error_text(*error, event.text.value_or("")));
      break;
    case Kind::file_dialog_answer: {
      std::optional<std::vector<std::string>> paths;
      // A missing text is passed on as no list at all, which differs from a list holding one empty
      // path.
      if (event.text) paths.emplace(1, *event.text);
      if (const auto error = answer_file_dialog(runtime, std::move(paths)))
        exit_with_message("script file dialog: " + *error);
      break;
    }
    case Kind::paste: {
      ClipboardContent content;
      content.text.assign(event.paste->text);
      if (event.paste->html) {
        // Only the cleaned markup goes on; the copy taken for cleaning is
        // wiped before it is freed, like any transfer a paste clones.
        std::string raw = *event.paste->html;
        content.html = sanitize_html(raw);
        kiv::wipe_string(raw);
      }
      if (event.paste->image) content.image = event.paste->image->png;
      push_input_record(runtime.pending_input, input::Paste{std::move(content)});
      break;
    }
    // At scale 2, a precise delta of 10 points goes on as 20, while one that is not precise stays
    // 10.
    case Kind::wheel:
      // Script deltas are points; a precise wheel reports pixels.
      host_wheel(runtime, inner[0], inner[1],
                 HostWheel{event.precise ? event.x * m_scale : event.x,
                           event.precise ? event.y * m_scale : event.y, !event.precise,
                           event.modifiers.shift, false, event.phase});
      break;
    case Kind::scroll_step:
      route_gesture_input(runtime, inner[0], inner[1], event.x, event.y);
      break;
    case Kind::fling:
      route_wheel(runtime, inner[0], inner[1], event.x, event.y);
      break;
    case Kind::file_drag: {
      const P kind = event.file_phase == FileDragPhase::over   ? P::files_hovered
                     : event.file_phase == FileDragPhase::drop ? P::files_dropped
                                                               : P::files_cancelled;
      PointerInput input = pointer_input(kind, at);
      // The paths go along in each phase, also when the drag is cancelled.
      input.items = event.paths;
      handle_pointer_input(runtime, input);
      break;
    }
    // For a pinch and a rotation `event.x` holds the amount, not a position; the place is `inner`.
    case Kind::magnify:
      queue_pinch(runtime, event.x, inner[0], inner[1], event.phase);
      break;
    case Kind::rotate:
      queue_rotation(runtime, event.x, inner[0], inner[1], event.phase);
      break;
    case Kind::smart_magnify:
      queue_double_tap(runtime, inner[0], inner[1]);
      break;
    default:
      // Application events are not the window's (`app_event`).
      break;
  }
  // Each case that does not end the run comes here, so input that was only queued gets a frame to
  // be handled in. The caption comes last, after the event has been handed on.
  runtime.frame.needs_frame = true;
  caption(event, frames);
}

void ScriptReplay::app_event(const ScriptEvent& event, WindowFrames& frames) {
  switch (event.kind) {
    case Kind::reopen: {
      // Leaves before the frame request at the end, so an ignored reopen asks for no frame; the
      // caller still captions it.
      if (!m_app.reopen) return;  // an application without the hook ignores it
      WindowRuntimeCore* core = frames.runtime_core();
      WindowRequests requests = core ? window_requests_new(*core) : window_requests_new();
      m_app.reopen(frames, requests, true);  // the run's window is on screen
      // What a handler's record carries out at once (its clipboard, links,
      // pop-ups, dialogs, playground messages) happens now, as after any
      // handler; the rest waits for the frame.
      if (core) apply_handler_requests(*core, requests);
      // Has to come last, because the requests are moved away here.
      merge_window_requests(frames.pending_requests(), std::move(requests));
      break;
    }
    case Kind::menu: {
      // The item runs with the frame's other posted work.
      const std::string id = event.text.value_or("");
      // Without an application the error is built here, so both failures leave through the same
      // message below.
      const auto activated = m_app.app
                                 ? native_menu_activate(m_app.app, id)
                                 : std::expected<void, NativeMenuError>(std::unexpected(
                                       NativeMenuError{NativeMenuErrorKind::app_not_running, {}}));
      if (!activated)
        exit_with_message("script menu: " + native_menu_error_text(activated.error()));
      break;
    }
    case Kind::shortcut: {
      if (!m_app.shortcuts)
        exit_with_message("script shortcut: " +
                          shortcut_error_display({ShortcutErrorKind::app_not_running, {}}));
      if (auto pressed = m_app.shortcuts->dispatch_shortcut_press(event.chord); !pressed)
        exit_with_message("script shortcut: " + shortcut_error_display(pressed.error()));
      break;
    }
    default:
      break;
  }
  // An application event may run with no window runtime, and then there is no frame to ask for.
  if (WindowRuntimeCore* core = frames.runtime_core()) core->frame.needs_frame = true;
}

// Does nothing unless a caption overlay is set. Whether the focus is secure is passed along with
// the event, and without a runtime it counts as not secure. An event for which no entry comes back
// adds no caption.
void ScriptReplay::caption(const ScriptEvent& event, WindowFrames& frames) {
  if (!m_keycaps) return;
  const WindowRuntimeCore* core = frames.runtime_core();
  const bool secure = core && focus_is_secure(*core);
  if (auto entry = keycap_entry(event, secure))
    push_key_caption(*m_keycaps, std::move(entry->text), entry->is_text, event.time);
}

}  // namespace oskel
