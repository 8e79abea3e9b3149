/*
 * Turns what the X server sends into window events for a LoopHandler. dispatch takes queued
 * XEvents one at a time, handle_x_event sorts them, and XKB and XInput2 events go on to handlers
 * of their own. The core and XInput2 handlers collect results in a local list and deliver them at
 * the end, looking the window up again before each one, because a handler may drop it. Connection,
 * window table, keyboard, scroll and focus state live in one X11Shared that the windows are
 * created with too. wait only polls, so events already queued inside Xlib must be dispatched
 * first.
 */
#include "x11_event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backend_loop.h"
#include "x11_window.h"
#include "x11_xdnd.h"

namespace kiv::window::detail {

namespace {

// The three events of a gesture kind come in the order begin, update, end.
GestureStage gesture_stage(int offset) {
  // The offset is the event type minus the Begin type of its kind, so 0 is begin, 1 is update and
  // anything else counts as end.
  return offset == 0 ? GestureStage::begin : offset == 1 ? GestureStage::update : GestureStage::end;
}

class X11EventLoop final : public BackendLoop {
 public:
  // Bases are initialised before members, so *shared is still valid when BackendLoop takes it;
  // only afterwards is the pointer moved into m_x.
  X11EventLoop(std::shared_ptr<X11Shared> shared, std::shared_ptr<ProxyChannel> channel)
      : BackendLoop(*shared, std::move(channel)), m_x(std::move(shared)) {}

  Backend backend() const override { return Backend::x11; }
  Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override {
    if (m_x->connection_lost) return fail(ErrorKind::io, "the connection to the X server was lost");
    return KIV_TRY(X11Window::create(m_x, attributes));
  }
  std::vector<MonitorInfo> monitors() override { return query_monitors(*m_x); }
  // Falls back to the first monitor when none is marked primary, and gives nullopt only when the
  // list is empty.
  std::optional<MonitorInfo> primary_monitor() override {
    auto all = monitors();
    for (auto& monitor : all)
      if (monitor.primary) return monitor;
    if (all.empty()) return std::nullopt;
    return all.front();
  }

 private:
  void dispatch(LoopHandler& handler) override;
  Result<void> check_connection() override;
  // XPending also flushes requests and reads what the socket holds, so this counts events that
  // poll on the descriptor could no longer see.
  bool input_waiting() override { return m_x->libs->x.XPending(m_x->display) > 0; }
  Result<void> wait(int timeout_ms) override;
  void flush() override { m_x->libs->x.XFlush(m_x->display); }
  bool window_alive(WindowId id) const override { return m_x->find(id) != nullptr; }
  bool take_redraw_flag(WindowId id) override {
    X11Window* window = m_x->find(id);
    if (window) window->take_redraw_flag();
    return window != nullptr;
  }

  void handle_x_event(XEvent& event, LoopHandler& handler);
  void handle_xkb_event(const XEvent& event, LoopHandler& handler);
  void handle_xi_event(XEvent& event, LoopHandler& handler);
  void load_scroll_axes(int device);
  void button(unsigned int number, bool pressed, std::optional<uint32_t> time_ms,
              std::vector<WindowEventData>& out);
  void rescale(LoopHandler& handler);

  std::shared_ptr<X11Shared> m_x;
};

// Buttons 4 to 7 never get here, since button() turns them into wheel steps first. Numbers without
// a name become other; the MouseInput still carries the raw number to tell them apart.
MouseButton button_kind(unsigned int button) {
  switch (button) {
    case Button1:
      return MouseButton::left;
    case Button2:
      return MouseButton::middle;
    case Button3:
      return MouseButton::right;
    case 8:
      return MouseButton::back;
    case 9:
      return MouseButton::forward;
    default:
      return MouseButton::other;
  }
}

// Runs when the resource string on the root window changes. Windows are updated first and told
// afterwards, so a handler that reacts to one ScaleFactorChanged already finds the other windows
// at the new scale.
void X11EventLoop::rescale(LoopHandler& handler) {
  auto resources = m_x->property(m_x->root, m_x->atoms.RESOURCE_MANAGER, XA_STRING);
  // The property bytes are parsed as a C string, so they need a terminator; it also makes an empty
  // property a valid empty string.
  resources.push_back(0);
  double scale = scale_from_resources(reinterpret_cast<const char*>(resources.data()));
  // The resource string holds many unrelated settings, and a change to those ends here without an
  // event.
  if (scale == m_x->scale_factor) return;
  m_x->scale_factor = scale;
  // The ids are copied because a handler may create or drop windows during deliver, which would
  // break an iteration over m_x->windows.
  std::vector<::Window> ids;
  for (auto& [id, window] : m_x->windows) {
    ids.push_back(id);
    window->rescaled();
  }
  for (::Window id : ids)
    if (m_x->find(id)) deliver(handler, id, ScaleFactorChanged{scale});
}

// Keeps the keyboard state in step with the server. A state change and a new keymap both end in
// the same comparison, as either can alter the effective modifiers; only a real difference is
// delivered, and only to the focused window.
void X11EventLoop::handle_xkb_event(const XEvent& event, LoopHandler& handler) {
  const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
  Keyboard& keyboard = *m_x->keyboard;
  if (xkb.any.xkb_type == XkbStateNotify) {
    const XkbStateNotifyEvent& state = xkb.state;
    keyboard.update_state(state.base_mods, state.latched_mods, state.locked_mods, state.base_group,
                          state.latched_group, state.locked_group);
  } else if (xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify) {
    // Keep the old keymap when the new one cannot be read.
    (void)keyboard.reload(m_x->connection);
  } else {
    return;
  }
  Modifiers modifiers = keyboard.modifiers();
  if (modifiers == m_x->modifiers) return;
  // Stored even when no window has the focus, because FocusIn and key events to unfocused windows
  // report this value.
  m_x->modifiers = modifiers;
  if (m_x->focused && m_x->find(m_x->focused))
    deliver(handler, m_x->focused, ModifiersChanged{modifiers});
}

// Shared by core and XInput2 button events. Buttons 4 to 7 are wheel steps: pressing 5 gives dy =
// -1 and its release gives nothing, so one notch scrolls one line.
void X11EventLoop::button(unsigned int number, bool pressed, std::optional<uint32_t> time_ms,
                          std::vector<WindowEventData>& out) {
  if (number >= 4 && number <= 7) {
    if (!pressed) return;  // a wheel notch is one press and one release
    MouseWheel wheel;
    wheel.unit = MouseWheel::Unit::lines;
    if (number == 4) wheel.dy = 1;
    if (number == 5) wheel.dy = -1;
    if (number == 6) wheel.dx = 1;
    if (number == 7) wheel.dx = -1;
    out.emplace_back(wheel);
    return;
  }
  out.emplace_back(
      MouseInput{button_kind(number), static_cast<uint16_t>(number), pressed, time_ms});
}

// Queries the device for its scroll valuators, keeping for each its number, direction and the
// increment that makes up one scroll step. set_axes is called even with an empty list, when the
// device has no such valuators or the query fails.
void X11EventLoop::load_scroll_axes(int device) {
  const auto& xi = m_x->libs->xi_api;
  std::vector<ScrollTracker::Axis> axes;
  int count = 0;
  if (XIDeviceInfo* info = xi.XIQueryDevice(m_x->display, device, &count)) {
    for (int d = 0; d < count; ++d) {
      for (int c = 0; c < info[d].num_classes; ++c) {
        if (info[d].classes[c]->type != XIScrollClass) continue;
        auto* scroll = reinterpret_cast<XIScrollClassInfo*>(info[d].classes[c]);
        axes.push_back(
            {scroll->number, scroll->scroll_type == XIScrollTypeVertical, scroll->increment});
      }
    }
    xi.XIFreeDeviceInfo(info);
  }
  m_x->scroll.set_axes(device, std::move(axes));
}

void X11EventLoop::handle_xi_event(XEvent& event, LoopHandler& handler) {
  const auto& x = m_x->libs->x;
  XGenericEventCookie* cookie = &event.xcookie;
  // Data obtained here must be released by XFreeEventData below, so the cases leave with break and
  // never return.
  if (!x.XGetEventData(m_x->display, cookie)) return;
  ::Window id = 0;
  std::vector<WindowEventData> out;
  switch (cookie->evtype) {
    case XI_ButtonPress:
    case XI_ButtonRelease:
    case XI_Motion: {
      auto* device_event = static_cast<XIDeviceEvent*>(cookie->data);
      X11Window* window = m_x->find(device_event->event);
      if (!window) break;
      id = window->xid();
      if (cookie->evtype != XI_Motion) {
        // Wheel buttons the server made up from smooth scrolling; the
        // valuators already told of that scroll.
        if (device_event->flags & XIPointerEmulated) break;
        button(static_cast<unsigned int>(device_event->detail), cookie->evtype == XI_ButtonPress,
               static_cast<uint32_t>(device_event->time), out);
        break;
      }
      // Axes are loaded on the first motion from a source device, before its values are passed to
      // the tracker that needs them.
      if (!m_x->scroll.knows(device_event->sourceid)) load_scroll_axes(device_event->sourceid);
      std::vector<std::pair<int, double>> values;
      const double* value = device_event->valuators.values;
      // The mask length is in bytes, and values are packed: only set bits have an entry. With bits
      // 0 and 3 set, the first value belongs to valuator 0 and the second to valuator 3, so the
      // pointer advances only on a set bit.
      for (int bit = 0; bit < device_event->valuators.mask_len * 8; ++bit)
        if (XIMaskIsSet(device_event->valuators.mask, bit)) values.emplace_back(bit, *value++);
      if (auto scroll = m_x->scroll.motion(device_event->sourceid, values)) {
        MouseWheel wheel;
        wheel.unit = MouseWheel::Unit::lines;
        wheel.dx = scroll->first;
        wheel.dy = scroll->second;
        out.emplace_back(wheel);
      }
      // A motion event may carry scroll values alone, so CursorMoved depends on whether the window
      // sees a new position. One event can yield both a wheel and a move, in that order.
      if (window->pointer_moved_to(device_event->event_x, device_event->event_y))
        out.emplace_back(CursorMoved{device_event->event_x, device_event->event_y});
      break;
    }
    case XI_GesturePinchBegin:
    case XI_GesturePinchUpdate:
    case XI_GesturePinchEnd: {
      const auto* pinch = static_cast<XIGesturePinchEvent*>(cookie->data);
      X11Window* window = m_x->find(pinch->event);
      if (!window) break;
      id = window->xid();
      m_x->gestures.pinch(gesture_stage(cookie->evtype - XI_GesturePinchBegin), pinch->scale,
                          pinch->delta_angle, (pinch->flags & XIGesturePinchEventCancelled) != 0,
                          out);
      break;
    }
    case XI_GestureSwipeBegin:
    case XI_GestureSwipeUpdate:
    case XI_GestureSwipeEnd: {
      const auto* swipe = static_cast<XIGestureSwipeEvent*>(cookie->data);
      X11Window* window = m_x->find(swipe->event);
      if (!window) break;
      id = window->xid();
      X11GestureDecoder::swipe(gesture_stage(cookie->evtype - XI_GestureSwipeBegin), swipe->delta_x,
                               swipe->delta_y, (swipe->flags & XIGestureSwipeEventCancelled) != 0,
                               out);
      break;
    }
    case XI_DeviceChanged:
      // The device's axes may have changed, so the stored ones are dropped and the next motion
      // loads them again. No window is involved; id stays 0 and the list empty.
      m_x->scroll.forget(static_cast<XIDeviceChangedEvent*>(cookie->data)->sourceid);
      break;
    default:
      break;
  }
  x.XFreeEventData(m_x->display, cookie);
  for (auto& data : out) {
    if (!m_x->find(id)) break;
    deliver(handler, id, std::move(data));
  }
}

void X11EventLoop::handle_x_event(XEvent& event, LoopHandler& handler) {
  const auto& x = m_x->libs->x;
  // The input method must see events first: those it filters belong to its composition and would
  // otherwise show up as key presses too.
  if (m_x->input_method && x.XFilterEvent(&event, None)) return;
  // Extensions share the GenericEvent type, so the opcode has to match before the cookie is read
  // as XInput2 data.
  if (event.type == GenericEvent && event.xcookie.extension == m_x->xi_opcode)
    return handle_xi_event(event, handler);
  // XKB events share a single event type; their kind is in xkb_type, which the handler tests.
  if (event.type == m_x->xkb_event_base) return handle_xkb_event(event, handler);
  if (event.type == PropertyNotify && event.xproperty.window == m_x->root) {
    if (event.xproperty.atom == m_x->atoms.RESOURCE_MANAGER) rescale(handler);
    return;
  }

  X11Window* window = m_x->find(event.xany.window);
  if (!window) return;
  ::Window id = window->xid();
  std::vector<WindowEventData> out;
  switch (event.type) {
    case KeyPress:
    case KeyRelease: {
      bool pressed = event.type == KeyPress;
      if (pressed && event.xkey.keycode == 0) {
        // A string committed by the input method.
        if (XIC context = window->input_context()) {
          char buffer[512];
          KeySym keysym = 0;
          Status status = 0;
          int size =
              x.Xutf8LookupString(context, &event.xkey, buffer, sizeof buffer, &keysym, &status);
          std::string text;
          // On overflow nothing usable is in the buffer and size is the length needed. A commit of
          // 600 bytes does not fit in 512, so the text is resized to 600 and looked up again, then
          // cut to what was really written.
          if (status == XBufferOverflow && size > 0) {
            text.resize(static_cast<size_t>(size));
            size = x.Xutf8LookupString(context, &event.xkey, text.data(), size, &keysym, &status);
            text.resize(static_cast<size_t>(std::max(size, 0)));
          } else if (size > 0 && (status == XLookupChars || status == XLookupBoth)) {
            text.assign(buffer, static_cast<size_t>(size));
          }
          if (!text.empty()) out.emplace_back(Ime{Ime::Kind::commit, std::move(text), {}});
        }
        break;
      }
      // Keys also reach a window that never got FocusIn (the pointer's
      // window with no window manager, or while another of ours holds the
      // focus): it learns the held modifiers with the key, or Ctrl+End
      // would arrive as End.
      if (id != m_x->focused) out.emplace_back(ModifiersChanged{m_x->modifiers});
      out.emplace_back(KeyboardInput{m_x->keyboard->translate_in_event_state(
          event.xkey.keycode, pressed, event.xkey.send_event != 0, event.xkey.state)});
      break;
    }
    case ButtonPress:
    case ButtonRelease:
      button(event.xbutton.button, event.type == ButtonPress,
             static_cast<uint32_t>(event.xbutton.time), out);
      break;
    case MotionNotify:
      if (window->pointer_moved_to(event.xmotion.x, event.xmotion.y))
        out.emplace_back(CursorMoved{static_cast<double>(event.xmotion.x),
                                     static_cast<double>(event.xmotion.y)});
      break;
    case EnterNotify:
      // Scroll valuators can move on while the pointer is over other windows; without the reset
      // that distance could appear here as one sudden jump.
      m_x->scroll.reset();
      // The result is ignored, so entering reports a position even if it equals the last one
      // known.
      window->pointer_moved_to(event.xcrossing.x, event.xcrossing.y);
      out.emplace_back(CursorEntered{});
      out.emplace_back(CursorMoved{static_cast<double>(event.xcrossing.x),
                                   static_cast<double>(event.xcrossing.y)});
      break;
    case LeaveNotify:
      // Crossings caused by a grab starting or ending have another mode and do not mean that the
      // pointer left.
      if (event.xcrossing.mode == NotifyNormal) out.emplace_back(CursorLeft{});
      break;
    case FocusIn:
    case FocusOut: {
      const auto& focus = event.xfocus;
      // A keyboard grab takes the focus only for a while, and the window is not told of it.
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) break;
      // NotifyPointer concerns the window under the pointer, not the focus itself, and
      // NotifyInferior a move between this window and its own child. Neither changes whether this
      // window has the focus.
      if (focus.detail == NotifyPointer || focus.detail == NotifyInferior) break;
      bool focused = event.type == FocusIn;
      if (focused == window->has_focus()) break;
      window->focus_changed(focused);
      if (focused) {
        m_x->focused = id;
        out.emplace_back(Focused{true});
        out.emplace_back(ModifiersChanged{m_x->modifiers});
      } else {
        // Another of our windows may have gained the focus already. If B's FocusIn was handled
        // before A's FocusOut, m_x->focused is B and must stay so.
        if (m_x->focused == id) m_x->focused = 0;
        m_x->keyboard->forget_held_keys();
        m_x->keyboard->reset_compose();
        // Sent before Focused{false}, so the window does not keep a modifier whose release it will
        // not see. m_x->modifiers is left alone, as the keys may still be held.
        out.emplace_back(ModifiersChanged{});
        out.emplace_back(Focused{false});
      }
      break;
    }
    case Expose:
      // Count tells how many Expose events follow in the same series, so the window is marked
      // once, at the last.
      if (event.xexpose.count == 0) window->exposed();
      break;
    case ConfigureNotify:
      window->configured(event.xconfigure, out);
      break;
    case MapNotify:
      window->mapped(true);
      break;
    case DestroyNotify:
      // Destroyed by another client (xkill, a window manager); windows this
      // process drops are unregistered before they are destroyed.
      if (event.xdestroywindow.window == id) out.emplace_back(Destroyed{});
      break;
    case UnmapNotify:
      window->mapped(false);
      break;
    case VisibilityNotify:
      if (auto occluded =
              window->visibility_changed(event.xvisibility.state == VisibilityFullyObscured))
        out.emplace_back(Occluded{*occluded});
      break;
    case ClientMessage: {
      const auto& message = event.xclient;
      if (message.message_type == m_x->atoms.WM_PROTOCOLS) {
        Atom protocol = static_cast<Atom>(message.data.l[0]);
        if (protocol == m_x->atoms.WM_DELETE_WINDOW) {
          out.emplace_back(CloseRequested{});
        } else if (protocol == m_x->atoms._NET_WM_PING) {
          // The reply is the ping itself, with its data unchanged and the window set to the root,
          // which is how the window manager recognises it as an answer.
          XEvent reply = event;
          reply.xclient.window = m_x->root;
          x.XSendEvent(m_x->display, m_x->root, False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &reply);
        }
        break;
      }
      handle_xdnd_message(*m_x, *window, message, out);
      break;
    }
    case SelectionNotify:
      handle_xdnd_selection(*m_x, *window, event.xselection, out);
      break;
    default:
      break;
  }
  for (auto& data : out) {
    if (!m_x->find(id)) break;  // the handler dropped the window
    deliver(handler, id, std::move(data));
  }
}

void X11EventLoop::dispatch(LoopHandler& handler) {
  const auto& x = m_x->libs->x;
  // Conditions are tested again after each event because a handler may end the loop or the
  // connection may break. XNextEvent would block on an empty queue, hence the XPending test.
  while (!exiting() && !m_x->connection_lost && x.XPending(m_x->display) > 0) {
    XEvent event;
    x.XNextEvent(m_x->display, &event);
    handle_x_event(event, handler);
    deliver_pending(handler);
  }
}

Result<void> X11EventLoop::check_connection() {
  // The state is tested again after the flush, since writing to the socket can be what reveals a
  // broken connection.
  if (!m_x->lost()) m_x->libs->x.XFlush(m_x->display);
  if (m_x->lost()) return fail(ErrorKind::io, "the connection to the X server was lost");
  return {};
}

// Sleeps until the X socket or the wake descriptor is readable or the time is up; a negative
// timeout has no limit. It does not tell which happened, so the caller has to look at both
// sources.
Result<void> X11EventLoop::wait(int timeout_ms) {
  if (timeout_ms == 0) return {};
  pollfd fds[2] = {{m_x->libs->x.XConnectionNumber(m_x->display), POLLIN, 0},
                   {wake_fd(), POLLIN, 0}};
  // A signal that interrupts poll counts as a normal wake-up, not as an error.
  if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR)
    return fail(ErrorKind::io, std::string("poll: ") + std::strerror(errno));
  return {};
}

}  // namespace

Result<std::unique_ptr<EventLoop>> create_x11_event_loop(std::shared_ptr<ProxyChannel> channel) {
  auto shared = KIV_TRY(connect_x11());
  return std::unique_ptr<EventLoop>(new X11EventLoop(std::move(shared), std::move(channel)));
}

}  // namespace kiv::window::detail
