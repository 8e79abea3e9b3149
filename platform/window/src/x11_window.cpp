/*
 * Creates an X11 window, changes it at the program's request and turns server and input method
 * notifications into window events. create writes the hints and properties before it maps the
 * window, and enters the window in the shared map by which it is found; the destructor undoes
 * both. State changes go to the window manager as messages to the root window, or are written
 * directly when none runs or the window is not mapped. Handlers such as configured, mapped and
 * focus_changed refresh cached fields that the setters rely on. Input method events go through the
 * shared pending queue.
 */
#include "x11_window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>

#include "base/utf8.h"
#include "cursor_images.h"

namespace kiv::window::detail {

namespace {

// Core pointer events stay in the mask for servers without XInput 2.1; create selects the XInput
// ones in addition.
constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask | VisibilityChangeMask |
                            PropertyChangeMask;

// The actions that EWMH defines for a _NET_WM_STATE message.
constexpr long kNetWmStateRemove = 0, kNetWmStateAdd = 1;
constexpr long kMoveResizeMove = 8;
constexpr long kXdndVersion = 5;

// X size hints are signed, so a limit of 4294967295 becomes 2147483647 instead of a negative
// number.
int clamp_to_int(uint32_t value) {
  return static_cast<int>(std::min<uint32_t>(value, std::numeric_limits<int>::max()));
}

// On-the-spot pre-edit: the input method tells the window what to show
// while a text is being composed. Called from inside XFilterEvent.
int on_preedit_start(XIC, XPointer, XPointer) {
  return -1;
}  // no length limit
// The pointer is the window itself, registered in set_ime_allowed, so the input context must not
// outlive the window.
void on_preedit_done(XIC, XPointer window, XPointer) {
  reinterpret_cast<X11Window*>(window)->preedit_done();
}
void on_preedit_draw(XIC, XPointer window, XPointer data) {
  reinterpret_cast<X11Window*>(window)->preedit_draw(
      *reinterpret_cast<XIMPreeditDrawCallbackStruct*>(data));
}
void on_preedit_caret(XIC, XPointer window, XPointer data) {
  auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
  // Relative caret movements are ignored; an absolute position is the one kind passed on.
  if (caret->direction == XIMAbsolutePosition)
    reinterpret_cast<X11Window*>(window)->preedit_caret(caret->position);
}

// Through void (*)(), which converts to and from any function pointer.
template <class F>
XIMProc as_xim_proc(F* function) {
  return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(function));
}

// The characters of an XIM text, which comes as wide characters or in the
// locale's multibyte encoding.
std::u32string xim_text(const XIMText* text) {
  // A null text gives an empty string, which preedit_draw then uses as a plain deletion.
  std::u32string out;
  if (!text) return out;
  if (text->encoding_is_wchar) {
    if (!text->string.wide_char) return out;
    for (unsigned i = 0; i < text->length; ++i)
      out.push_back(static_cast<char32_t>(text->string.wide_char[i]));
    return out;
  }
  const char* bytes = text->string.multi_byte;
  if (!bytes) return out;
  std::mbstate_t state{};
  size_t left = std::strlen(bytes);
  // The length counts characters, not bytes, so both limits are needed. In a UTF-8 locale a
  // two-byte character takes 2 from the bytes left and adds one to the output.
  while (left > 0 && out.size() < text->length) {
    wchar_t wide = 0;
    size_t used = std::mbrtowc(&wide, bytes, left, &state);
    // An invalid or cut-off sequence ends the conversion; the characters decoded so far are kept.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) break;
    if (used == 0) break;
    out.push_back(static_cast<char32_t>(wide));
    bytes += used;
    left -= used;
  }
  return out;
}

}  // namespace

// Builds the window unmapped, then writes its properties, and maps it near the end, because window
// managers read hints, type and initial state when a window is mapped. The shared state must come
// from a successful connect_x11, as its atoms, scale and XInput version are used here.
Result<std::shared_ptr<X11Window>> X11Window::create(std::shared_ptr<X11Shared> shared,
                                                     const WindowAttributes& attributes) {
  const auto& x = shared->libs->x;
  Display* display = shared->display;
  double scale = shared->scale_factor;
  // Without a requested size this is 800 x 600 logical, which at a scale of 1.5 makes 1200 x 900
  // pixels.
  PhysicalSize size = to_physical(attributes.inner_size.value_or(LogicalSize{800, 600}), scale);
  // X refuses a window with a side of 0, and the upper bound keeps sizes within the protocol's
  // signed 16-bit coordinates.
  size.width = std::clamp<uint32_t>(size.width, 1, 32767);
  size.height = std::clamp<uint32_t>(size.height, 1, 32767);

  XSetWindowAttributes values{};
  // The border pixel has to be given for the 32-bit visual: by default the border is copied from
  // the parent, which fails when the depths differ.
  unsigned long mask = CWEventMask | CWBorderPixel | CWBackPixel;
  values.event_mask = kEventMask;
  // Override-redirect keeps the window manager out, so the popup appears at once and where it was
  // put.
  if (attributes.popup) {
    values.override_redirect = True;
    mask |= CWOverrideRedirect;
  }
  Visual* visual = CopyFromParent;
  int depth = CopyFromParent;
  Colormap colormap = 0;
  uint32_t visual_id = 0;
  if (attributes.transparent) {
    XVisualInfo info{};
    // Without a 32-bit visual the window is created with the parent's visual instead of failing.
    if (x.XMatchVisualInfo(display, shared->screen, 32, TrueColor, &info)) {
      visual = info.visual;
      depth = info.depth;
      visual_id = static_cast<uint32_t>(info.visualid);
      // A visual that differs from the parent's needs a colormap of its own. The window keeps it
      // until its destructor.
      colormap = x.XCreateColormap(display, shared->root, visual, AllocNone);
      values.colormap = colormap;
      mask |= CWColormap;
    }
  }
  PhysicalPosition position = attributes.position.value_or(PhysicalPosition{});
  ::Window xid = x.XCreateWindow(display, shared->root, position.x, position.y, size.width,
                                 size.height, 0, depth, InputOutput, visual, mask, &values);
  if (!xid) {
    if (colormap) x.XFreeColormap(display, colormap);
    return fail(ErrorKind::io, "the X server refused to create the window");
  }
  // The window took over the parent's visual, so its id has to be asked from the server.
  if (!visual_id) {
    XWindowAttributes current{};
    x.XGetWindowAttributes(display, xid, &current);
    visual_id = current.visual ? static_cast<uint32_t>(current.visual->visualid) : 0;
  }

  auto window = std::shared_ptr<X11Window>(new X11Window(shared, xid));
  window->m_colormap = colormap;
  window->m_visual_id = visual_id;
  window->m_size = size;
  window->m_min_size = attributes.min_inner_size;
  window->m_max_size = attributes.max_inner_size;
  window->m_resizable = attributes.resizable;
  window->m_theme = attributes.theme;
  window->m_level = attributes.level;
  window->m_popup = attributes.popup;
  // Left unset when no position was asked for, since write_size_hints would otherwise ask the
  // window manager to honour the default one.
  if (attributes.position) window->m_position = position;
  // From here on events can find the window, and the destructor takes the entry out again.
  shared->windows[xid] = window.get();

  if (shared->xi_opcode >= 0) {
    // Buttons and motion through XInput 2, which also carries smooth
    // scrolling; the server then sends this client no core events for them.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_Motion);
    XISetMask(bits, XI_DeviceChanged);
    // Gesture events exist since XInput 2.4, so they are selected only where the server agreed to
    // that version.
    if (shared->xi_gestures) {
      for (int gesture = XI_GesturePinchBegin; gesture <= XI_GestureSwipeEnd; ++gesture)
        XISetMask(bits, gesture);
    }
    XIEventMask xi_mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    shared->libs->xi_api.XISelectEvents(display, xid, &xi_mask, 1);
  }

  const Atoms& atoms = shared->atoms;
  // With WM_DELETE_WINDOW listed, closing the window arrives as a message instead of the window
  // manager cutting the connection.
  Atom protocols[] = {atoms.WM_DELETE_WINDOW, atoms._NET_WM_PING};
  x.XSetWMProtocols(display, xid, protocols, 2);
  // Xlib takes 32-bit property items as longs, so the pid must be widened; an int would be read
  // past its end on 64-bit Linux. The same holds for the other format-32 writes in this class.
  long pid = getpid();
  x.XChangeProperty(display, xid, atoms._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  long wm_hints[9] = {1 /* InputHint */, 1 /* input */};
  x.XChangeProperty(display, xid, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(wm_hints), 9);
  window->write_title(attributes.title);
  if (attributes.app_id) {
    std::string name = *attributes.app_id;
    // One name serves as both the instance and the class of WM_CLASS.
    XClassHint hint{name.data(), name.data()};
    x.XSetClassHint(display, xid, &hint);
  }
  // With a position the hints also ask the window manager to honour it.
  window->write_size_hints();
  if (!attributes.popup) window->write_window_type(attributes.type);
  window->m_stack_role = attributes.stack_role;
  if (attributes.stack_role == StackRole::main) shared->main_window = xid;
  // The window is already in the map with its role and level, so this pass covers it whether it is
  // the main window or one over it.
  if (attributes.stack_role != StackRole::ordinary) own_windows_over_main(*shared);
  if (!attributes.decorations) window->set_decorations(false);
  // The window is not mapped yet, so the list can be written directly, with no request to the
  // window manager.
  if (attributes.level == WindowLevel::always_on_top)
    window->write_net_wm_state(atoms._NET_WM_STATE_ABOVE, true);
  if (attributes.theme) window->set_theme(attributes.theme);
  long xdnd_version = kXdndVersion;
  x.XChangeProperty(display, xid, atoms.XdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&xdnd_version), 1);
  if (attributes.activation_token && !attributes.activation_token->empty()) {
    const std::string& token = *attributes.activation_token;
    x.XChangeProperty(display, xid, atoms._NET_STARTUP_ID, atoms.UTF8_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(token.data()),
                      static_cast<int>(token.size()));
  }

  if (!attributes.active) {
    // A user time of 0 asks the window manager not to focus the window
    // when it maps.
    long never = 0;
    x.XChangeProperty(display, xid, atoms._NET_WM_USER_TIME, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&never), 1);
  }
  if (attributes.visible) {
    // mapped() consumes this when the server confirms the mapping.
    window->m_focus_on_map = attributes.active;
    window->set_visible(true);
  }
  if (attributes.activation_token && !attributes.activation_token->empty()) {
    // Tell the launcher the start is complete ("remove" message of the
    // startup-notification protocol), in 20-byte pieces, nul included.
    std::string message = "remove: ID=";
    for (char c : *attributes.activation_token) {
      if (c == '"' || c == '\\' || c == ' ') message += '\\';
      message += c;
    }
    message.push_back('\0');
    // A message of 45 bytes goes out as pieces of 20, 20 and 5. The first has the BEGIN type, and
    // the zeroed event pads the last.
    for (size_t at = 0; at < message.size(); at += 20) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = xid;
      event.xclient.message_type =
          at == 0 ? atoms._NET_STARTUP_INFO_BEGIN : atoms._NET_STARTUP_INFO;
      event.xclient.format = 8;
      std::memcpy(event.xclient.data.b, message.data() + at,
                  std::min<size_t>(20, message.size() - at));
      x.XSendEvent(display, shared->root, False, PropertyChangeMask, &event);
    }
  }
  x.XFlush(display);
  return window;
}

// Removes each trace of the window from the shared state before releasing its X resources, so that
// neither queues nor lookups still refer to it.
X11Window::~X11Window() {
  const auto& x = m_x->libs->x;
  m_x->windows.erase(m_window);
  if (m_x->main_window == m_window) {
    // The window has left the map and main_window is 0, so this pass finds no owner and removes
    // the transient hint from the windows over it.
    m_x->main_window = 0;
    own_windows_over_main(*m_x);
  }
  std::erase(m_x->redraw_requests, m_window);
  std::erase_if(m_x->pending_events, [&](const auto& entry) { return entry.first == m_window; });
  if (m_x->focused == m_window) m_x->focused = 0;
  // The context refers to this window and its callbacks hold a pointer to this object, so it goes
  // before the X window does.
  if (m_input_context) x.XDestroyIC(m_input_context);
  if (m_cursor) x.XFreeCursor(m_x->display, m_cursor);
  if (m_blank_cursor) x.XFreeCursor(m_x->display, m_blank_cursor);
  x.XDestroyWindow(m_x->display, m_window);
  if (m_colormap) x.XFreeColormap(m_x->display, m_colormap);
  x.XFlush(m_x->display);
}

X11Handles X11Window::x11_handles() const {
  return {m_x->display, m_x->connection, static_cast<uint32_t>(m_window), m_visual_id, m_x->screen};
}

PhysicalSize X11Window::outer_size() const {
  auto extents = m_x->property(m_window, m_x->atoms._NET_FRAME_EXTENTS, XA_CARDINAL);
  // No frame is known, for example without a window manager, so the outer size equals the inner
  // one.
  if (extents.size() < 4 * sizeof(long)) return m_size;
  const long* e = reinterpret_cast<const long*>(extents.data());
  // The extents come as left, right, top, bottom: 800 x 600 with 1, 1, 30, 1 gives 802 x 631.
  return {m_size.width + static_cast<uint32_t>(e[0] + e[1]),
          m_size.height + static_cast<uint32_t>(e[2] + e[3])};
}

std::optional<PhysicalPosition> X11Window::inner_position() const {
  if (m_x->lost()) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  // Asks where the window's own origin lies on the root, which holds however many frames the
  // window manager put around it.
  if (!m_x->libs->x.XTranslateCoordinates(m_x->display, m_window, m_x->root, 0, 0, &x, &y, &child))
    return std::nullopt;
  return PhysicalPosition{x, y};
}

std::optional<PhysicalPosition> X11Window::outer_position() const {
  auto inner = inner_position();
  if (!inner) return inner;
  auto extents = m_x->property(m_window, m_x->atoms._NET_FRAME_EXTENTS, XA_CARDINAL);
  if (extents.size() < 4 * sizeof(long)) return inner;
  const long* e = reinterpret_cast<const long*>(extents.data());
  // Only the left and top extents matter here: an inner origin of (101, 130) with 1 and 30 gives
  // (100, 100).
  return PhysicalPosition{inner->x - static_cast<int32_t>(e[0]),
                          inner->y - static_cast<int32_t>(e[2])};
}

std::optional<MonitorInfo> X11Window::current_monitor() const {
  auto monitors = query_monitors(*m_x);
  auto position = inner_position().value_or(PhysicalPosition{});
  int64_t cx = position.x + m_size.width / 2, cy = position.y + m_size.height / 2;
  for (const auto& monitor : monitors) {
    // The right and bottom edges are exclusive, so of two monitors meeting at x = 1920 only the
    // second contains that column.
    if (cx >= monitor.position.x && cy >= monitor.position.y &&
        cx < monitor.position.x + int64_t{monitor.size.width} &&
        cy < monitor.position.y + int64_t{monitor.size.height})
      return monitor;
  }
  // With no monitor matched, the primary one is taken, then the first listed.
  for (const auto& monitor : monitors)
    if (monitor.primary) return monitor;
  if (!monitors.empty()) return monitors.front();
  return std::nullopt;
}

void X11Window::request_inner_size(const Size& size) {
  PhysicalSize physical = to_physical(size, scale_factor());
  physical.width = std::clamp<uint32_t>(physical.width, 1, 32767);
  physical.height = std::clamp<uint32_t>(physical.height, 1, 32767);
  // m_size follows only when the server reports the new size, so the wish is kept apart for
  // write_size_hints to use meanwhile.
  m_requested_size = physical;
  // A window the user cannot resize is held at the size the program asks.
  if (!m_resizable) write_size_hints();
  // For a fixed-size window the hints above come first; a window manager that still saw the old
  // equal limits could hold the window at the old size.
  m_x->libs->x.XResizeWindow(m_x->display, m_window, physical.width, physical.height);
  m_x->libs->x.XFlush(m_x->display);
}

void X11Window::set_outer_position(PhysicalPosition position) {
  // A window not mapped yet keeps the position in its hints too, so that a
  // window manager places it there rather than by its own policy.
  if (!m_mapped) {
    // Done before mapping only; afterwards m_position follows the notifications handled in
    // configured.
    m_position = position;
    write_size_hints();
  }
  m_x->libs->x.XMoveWindow(m_x->display, m_window, position.x, position.y);
  m_x->libs->x.XFlush(m_x->display);
}

void X11Window::set_min_inner_size(const std::optional<Size>& size) {
  // The limit is stored as given and converted at each write, so a logical size follows the scale
  // factor of that moment.
  m_min_size = size;
  write_size_hints();
}

void X11Window::set_max_inner_size(const std::optional<Size>& size) {
  m_max_size = size;
  write_size_hints();
}

void X11Window::set_resizable(bool resizable) {
  m_resizable = resizable;
  // Pins a window that becomes fixed to its present size rather than to an earlier request.
  m_requested_size = m_size;
  write_size_hints();
}

// Rebuilds the complete hints from the fields, because the property is replaced as a whole:
// writing just the changed hint would drop the others.
void X11Window::write_size_hints() {
  const auto& x = m_x->libs->x;
  XSizeHints* hints = x.XAllocSizeHints();
  // Out of memory leaves the previous hints in place. An allocated structure comes zeroed, so
  // flags starts empty.
  if (!hints) return;
  double scale = scale_factor();
  if (m_resizable) {
    if (m_min_size) {
      auto min = to_physical(*m_min_size, scale);
      hints->flags |= PMinSize;
      hints->min_width = clamp_to_int(min.width);
      hints->min_height = clamp_to_int(min.height);
    }
    if (m_max_size) {
      auto max = to_physical(*m_max_size, scale);
      hints->flags |= PMaxSize;
      hints->max_width = clamp_to_int(max.width);
      hints->max_height = clamp_to_int(max.height);
    }
  } else {
    // X has no flag for a fixed size; equal minimum and maximum express it. The last requested
    // size wins over m_size, which may lag behind it.
    hints->flags |= PMinSize | PMaxSize;
    PhysicalSize fixed = m_requested_size.value_or(m_size);
    hints->min_width = hints->max_width = clamp_to_int(fixed.width);
    hints->min_height = hints->max_height = clamp_to_int(fixed.height);
  }
  if (m_position) {
    // USPosition claims the user chose the place, which window managers tend to respect more than
    // PPosition alone.
    hints->flags |= PPosition | USPosition;
    hints->x = m_position->x;
    hints->y = m_position->y;
  }
  x.XSetWMNormalHints(m_x->display, m_window, hints);
  x.XFree(hints);
  x.XFlush(m_x->display);
}

// Writes the title twice, for EWMH window managers and for those that read just WM_NAME. It does
// not flush: create does so at its end and set_title right after.
void X11Window::write_title(const std::string& title) {
  const auto& x = m_x->libs->x;
  auto bytes = reinterpret_cast<const unsigned char*>(title.data());
  int length = static_cast<int>(title.size());
  x.XChangeProperty(m_x->display, m_window, m_x->atoms._NET_WM_NAME, m_x->atoms.UTF8_STRING, 8,
                    PropModeReplace, bytes, length);
  x.XChangeProperty(m_x->display, m_window, XA_WM_NAME, m_x->atoms.UTF8_STRING, 8, PropModeReplace,
                    bytes, length);
}

void X11Window::set_title(const std::string& title) {
  write_title(title);
  m_x->libs->x.XFlush(m_x->display);
}

void X11Window::set_visible(bool visible) {
  const auto& x = m_x->libs->x;
  // A repeated call must stop here, or a popup would grab its input again and the window manager
  // would get another withdrawal.
  if (visible == m_visible) return;
  m_visible = visible;
  if (visible) {
    x.XMapRaised(m_x->display, m_window);
    if (m_popup) grab_input();
  } else {
    x.XUnmapWindow(m_x->display, m_window);
    // ICCCM: tell the window manager the window is withdrawn.
    XEvent event{};
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = m_x->root;
    event.xunmap.window = m_window;
    // An iconified window is already unmapped and yields no real UnmapNotify, so this sent one is
    // what tells the window manager.
    x.XSendEvent(m_x->display, m_x->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
  }
  x.XFlush(m_x->display);
}

void X11Window::grab_input() {
  // Mapping an override-redirect window takes effect at once, so the grabs
  // that follow find it viewable. Both end when the window goes away.
  const auto& x = m_x->libs->x;
  x.XGrabKeyboard(m_x->display, m_window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  int pointer = 0;
  // Without XInput 2.1 or a client pointer, the popup has the keyboard grab alone.
  if (m_x->xi_opcode < 0 || !m_x->libs->xi_api.XIGetClientPointer(m_x->display, None, &pointer))
    return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_ButtonPress);
  XISetMask(bits, XI_ButtonRelease);
  XISetMask(bits, XI_Motion);
  XIEventMask xi_mask{pointer, static_cast<int>(sizeof bits), bits};
  // Not owner events: presses on the program's other windows count as
  // outside the menu too.
  m_x->libs->xi_api.XIGrabDevice(m_x->display, pointer, m_window, CurrentTime, None, GrabModeAsync,
                                 GrabModeAsync, False, &xi_mask);
}

void X11Window::write_transient_for(::Window owner) {
  const auto& x = m_x->libs->x;
  if (!owner) {
    // No owner means no property at all; this undoes an earlier hint.
    x.XDeleteProperty(m_x->display, m_window, XA_WM_TRANSIENT_FOR);
    return;
  }
  long value = static_cast<long>(owner);
  x.XChangeProperty(m_x->display, m_window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

// Makes the windows over the main one transient for it while the main window is always on top, and
// removes the hint otherwise. Window managers stack a transient above its owner, so those windows
// are not covered by a raised main window. It has to run again whenever the main window, its level
// or the set of such windows changes.
void X11Window::own_windows_over_main(const X11Shared& shared) {
  const X11Window* main = shared.main_window ? shared.find(shared.main_window) : nullptr;
  const ::Window owner =
      main && main->m_level == WindowLevel::always_on_top ? shared.main_window : 0;
  for (const auto& [id, window] : shared.windows)
    if (window->m_stack_role == StackRole::over_main) window->write_transient_for(owner);
}

void X11Window::write_window_type(WindowType type) {
  const Atoms& atoms = m_x->atoms;
  // The specific type first, the ordinary one after it for window managers
  // that do not know the first (EWMH lists types in order of preference).
  std::vector<Atom> types;
  switch (type) {
    case WindowType::normal:
      break;
    case WindowType::utility:
      types.push_back(atoms._NET_WM_WINDOW_TYPE_UTILITY);
      break;
    case WindowType::notification:
      types.push_back(atoms._NET_WM_WINDOW_TYPE_NOTIFICATION);
      break;
    case WindowType::dialog:
      types.push_back(atoms._NET_WM_WINDOW_TYPE_DIALOG);
      break;
  }
  // A utility window thus lists UTILITY, NORMAL, and a normal one lists NORMAL alone.
  types.push_back(atoms._NET_WM_WINDOW_TYPE_NORMAL);
  m_x->libs->x.XChangeProperty(m_x->display, m_window, atoms._NET_WM_WINDOW_TYPE, XA_ATOM, 32,
                               PropModeReplace, reinterpret_cast<unsigned char*>(types.data()),
                               static_cast<int>(types.size()));
}

void X11Window::set_decorations(bool decorations) {
  // _MOTIF_WM_HINTS: flags (2 = decorations), functions, decorations,
  // input mode, status.
  long hints[5] = {2, 0, decorations ? 1 : 0, 0, 0};
  m_x->libs->x.XChangeProperty(m_x->display, m_window, m_x->atoms._MOTIF_WM_HINTS,
                               m_x->atoms._MOTIF_WM_HINTS, 32, PropModeReplace,
                               reinterpret_cast<unsigned char*>(hints), 5);
  m_x->libs->x.XFlush(m_x->display);
}

bool X11Window::net_wm_state_has(Atom state) const {
  auto bytes = m_x->property(m_window, m_x->atoms._NET_WM_STATE, XA_ATOM);
  const long* atoms = reinterpret_cast<const long*>(bytes.data());
  // An absent property gives no bytes, so the loop does not run and the state counts as off.
  for (size_t i = 0; i < bytes.size() / sizeof(long); ++i)
    if (static_cast<Atom>(atoms[i]) == state) return true;
  return false;
}

// Writes the state list itself: right for a window that is not mapped yet,
// and the only way when no window manager would answer a request.
void X11Window::write_net_wm_state(Atom state, bool on) {
  auto bytes = m_x->property(m_window, m_x->atoms._NET_WM_STATE, XA_ATOM);
  std::vector<long> atoms(bytes.size() / sizeof(long));
  if (!atoms.empty()) std::memcpy(atoms.data(), bytes.data(), atoms.size() * sizeof(long));
  // Removing the state first keeps it from appearing twice: switching A on in the list A, B gives
  // B, A. The other states are preserved.
  std::erase(atoms, static_cast<long>(state));
  if (on) atoms.push_back(static_cast<long>(state));
  m_x->libs->x.XChangeProperty(m_x->display, m_window, m_x->atoms._NET_WM_STATE, XA_ATOM, 32,
                               PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                               static_cast<int>(atoms.size()));
}

void X11Window::send_net_wm_state(Atom first, Atom second, bool on) {
  // Chooses between writing the property and asking for it. A window manager owns the list of a
  // mapped window, so there the change is a request, and the property follows when it is granted.
  if (!m_mapped || !m_x->has_window_manager) {
    write_net_wm_state(first, on);
    if (second) write_net_wm_state(second, on);
  } else {
    // The fields are the action, up to two states and the source, where 1 stands for an ordinary
    // application. A second state of 0 means none.
    long data[5] = {on ? kNetWmStateAdd : kNetWmStateRemove, static_cast<long>(first),
                    static_cast<long>(second), 1, 0};
    m_x->send_client_message(m_x->root, m_window, m_x->atoms._NET_WM_STATE, data,
                             SubstructureRedirectMask | SubstructureNotifyMask);
  }
  m_x->libs->x.XFlush(m_x->display);
}

void X11Window::set_window_level(WindowLevel level) {
  // The level is stored first because own_windows_over_main reads it from the main window.
  m_level = level;
  send_net_wm_state(m_x->atoms._NET_WM_STATE_ABOVE, 0, level == WindowLevel::always_on_top);
  if (m_stack_role == StackRole::main) own_windows_over_main(*m_x);
}

void X11Window::set_minimized(bool minimized) {
  const auto& x = m_x->libs->x;
  if (minimized) {
    // XIconifyWindow's request to the window manager (WM_CHANGE_STATE).
    long data[5] = {IconicState, 0, 0, 0, 0};
    m_x->send_client_message(m_x->root, m_window, m_x->atoms.WM_CHANGE_STATE, data,
                             SubstructureRedirectMask | SubstructureNotifyMask);
  } else {
    // Mapping is the ICCCM way to bring an iconified window back to its normal state.
    x.XMapRaised(m_x->display, m_window);
    focus_window();
  }
  x.XFlush(m_x->display);
}

bool X11Window::is_minimized() const {
  auto state = m_x->property(m_window, m_x->atoms.WM_STATE, m_x->atoms.WM_STATE);
  // The first item of WM_STATE is the ICCCM state. Window managers that do not report iconic there
  // may still mark the window hidden, which the check below covers.
  if (state.size() >= sizeof(long) && *reinterpret_cast<const long*>(state.data()) == IconicState)
    return true;
  return net_wm_state_has(m_x->atoms._NET_WM_STATE_HIDDEN);
}

void X11Window::set_maximized(bool maximized) {
  // Only a window manager maximises; without one, writing the state onto a
  // mapped window would claim a size it does not have.
  if (m_mapped && !m_x->has_window_manager) return;
  // Both directions travel in one message, so the window manager can maximise in a single step.
  // Before mapping they are written to the state list, which it reads when the window appears.
  send_net_wm_state(m_x->atoms._NET_WM_STATE_MAXIMIZED_VERT,
                    m_x->atoms._NET_WM_STATE_MAXIMIZED_HORZ, maximized);
}

bool X11Window::is_maximized() const {
  // One direction alone is a window stretched along a single axis and does not count.
  return net_wm_state_has(m_x->atoms._NET_WM_STATE_MAXIMIZED_VERT) &&
         net_wm_state_has(m_x->atoms._NET_WM_STATE_MAXIMIZED_HORZ);
}

// Takes one of three ways: a request to the window manager, the focus set directly on a mapped
// window, or a note for later.
void X11Window::focus_window() {
  const auto& x = m_x->libs->x;
  if (m_x->has_window_manager) {
    long data[5] = {1 /* from an application */, CurrentTime, 0, 0, 0};
    m_x->send_client_message(m_x->root, m_window, m_x->atoms._NET_ACTIVE_WINDOW, data,
                             SubstructureRedirectMask | SubstructureNotifyMask);
  } else if (m_mapped) {
    x.XRaiseWindow(m_x->display, m_window);
    x.XSetInputFocus(m_x->display, m_window, RevertToParent, CurrentTime);
  } else {
    // X refuses to focus a window that is not viewable, so mapped() makes up for it.
    m_focus_on_map = true;
  }
  x.XFlush(m_x->display);
}

void X11Window::request_user_attention() {
  send_net_wm_state(m_x->atoms._NET_WM_STATE_DEMANDS_ATTENTION, 0, true);
}

void X11Window::set_theme(std::optional<Theme> theme) {
  m_theme = theme;
  const auto& x = m_x->libs->x;
  if (!theme) {
    // Without a theme the property goes away, leaving the choice to the desktop.
    x.XDeleteProperty(m_x->display, m_window, m_x->atoms._GTK_THEME_VARIANT);
  } else {
    std::string variant = *theme == Theme::dark ? "dark" : "light";
    x.XChangeProperty(m_x->display, m_window, m_x->atoms._GTK_THEME_VARIANT, m_x->atoms.UTF8_STRING,
                      8, PropModeReplace, reinterpret_cast<const unsigned char*>(variant.data()),
                      static_cast<int>(variant.size()));
  }
  x.XFlush(m_x->display);
}

// Shows the cursor that matches the current visibility. A cursor of 0 undefines the window's own,
// and the parent's is then shown.
void X11Window::apply_cursor() {
  const auto& x = m_x->libs->x;
  Cursor shown = m_cursor_visible ? m_cursor : m_blank_cursor;
  if (shown) {
    x.XDefineCursor(m_x->display, m_window, shown);
  } else {
    x.XUndefineCursor(m_x->display, m_window);
  }
  x.XFlush(m_x->display);
}

void X11Window::set_cursor(CursorIcon icon) {
  const auto& x = m_x->libs->x;
  Cursor cursor = 0;
  for (const char* name : cursor_theme_names(icon))
    if (!cursor) cursor = m_x->libs->xcursor_api.XcursorLibraryLoadCursor(m_x->display, name);
  // The server keeps a freed cursor as long as a window shows it, so the old one stays visible
  // until apply_cursor replaces it.
  if (m_cursor) x.XFreeCursor(m_x->display, m_cursor);
  m_cursor = cursor;  // none: the parent's cursor
  apply_cursor();
}

Result<void> X11Window::set_cursor_image(const CustomCursor& image) {
  KIV_TRY(check_custom_cursor(image));
  const auto& xc = m_x->libs->xcursor_api;
  XcursorImage* cursor_image =
      xc.XcursorImageCreate(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!cursor_image) return fail(ErrorKind::internal, "could not allocate a cursor image");
  cursor_image->xhot = image.hotspot_x;
  cursor_image->yhot = image.hotspot_y;
  auto pixels = premultiplied_argb(image.rgba);
  // The count copied comes from the rgba data while the buffer was sized from width and height, so
  // the two must agree.
  std::copy(pixels.begin(), pixels.end(), cursor_image->pixels);
  Cursor cursor = xc.XcursorImageLoadCursor(m_x->display, cursor_image);
  xc.XcursorImageDestroy(cursor_image);
  // The current cursor has not been touched yet, so a failure leaves it in use.
  if (!cursor) return fail(ErrorKind::io, "the X server refused the cursor image");
  if (m_cursor) m_x->libs->x.XFreeCursor(m_x->display, m_cursor);
  m_cursor = cursor;
  apply_cursor();
  return {};
}

void X11Window::set_cursor_visible(bool visible) {
  m_cursor_visible = visible;
  // The blank cursor, one fully transparent pixel, is made at the first hiding and kept for later
  // ones.
  if (!visible && !m_blank_cursor) {
    const auto& xc = m_x->libs->xcursor_api;
    if (XcursorImage* blank = xc.XcursorImageCreate(1, 1)) {
      blank->pixels[0] = 0;
      m_blank_cursor = xc.XcursorImageLoadCursor(m_x->display, blank);
      xc.XcursorImageDestroy(blank);
    }
  }
  apply_cursor();
}

Result<void> X11Window::set_cursor_hittest(bool hittest) {
  int opcode = 0, event = 0, error = 0;
  if (!m_x->libs->shape)
    return fail(ErrorKind::unsupported, "click-through needs libxcb-shape.so.0, which is missing");
  if (!m_x->libs->x.XQueryExtension(m_x->display, "SHAPE", &opcode, &event, &error))
    return fail(ErrorKind::unsupported, "the X server lacks the SHAPE extension");
  // The input shape is clipped to the window, so this largest 16-bit rectangle covers it at any
  // size and needs no update on resizing.
  xcb_rectangle_t everything{0, 0, 65535, 65535};
  // The count decides: one rectangle takes input everywhere, while zero rectangles leave an empty
  // shape and clicks fall through to what lies below.
  auto cookie = m_x->libs->shape->xcb_shape_rectangles_checked(
      m_x->connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
      static_cast<xcb_window_t>(m_window), 0, 0, hittest ? 1 : 0, &everything);
  if (xcb_generic_error_t* failure =
          m_x->libs->xcb_api.xcb_request_check(m_x->connection, cookie)) {
    // The error is malloc'ed and owned here, so its code is read before it is freed.
    int code = failure->error_code;
    std::free(failure);
    return fail(ErrorKind::io,
                "the X server refused the input shape (error " + std::to_string(code) + ")");
  }
  return {};
}

void X11Window::set_ime_allowed(bool allowed) {
  if (allowed == m_ime_allowed) return;
  m_ime_allowed = allowed;
  const auto& x = m_x->libs->x;
  // The context is created on first use and kept when input is disallowed, so allowing it again
  // merely restores its focus.
  if (allowed && !m_input_context && m_x->input_method) {
    // Pre-edit drawn by the program when the input method offers it,
    // else by the input method itself.
    bool callbacks = false;
    XIMStyles* styles = nullptr;
    // XGetIMValues returns null on success and otherwise the name of the value it could not read.
    if (!x.XGetIMValues(m_x->input_method, XNQueryInputStyle, &styles, nullptr) && styles) {
      for (unsigned i = 0; i < styles->count_styles; ++i)
        if (styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing))
          callbacks = true;
      x.XFree(styles);
    }
    if (callbacks) {
      XPointer self = reinterpret_cast<XPointer>(this);
      // Xlib declares every callback as an XIMProc and calls each with the
      // IC first.
      XIMCallback start{self, as_xim_proc(&on_preedit_start)};
      XIMCallback done{self, as_xim_proc(&on_preedit_done)};
      XIMCallback draw{self, as_xim_proc(&on_preedit_draw)};
      XIMCallback caret{self, as_xim_proc(&on_preedit_caret)};
      XVaNestedList preedit = x.XVaCreateNestedList(
          0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done, XNPreeditDrawCallback,
          &draw, XNPreeditCaretCallback, &caret, nullptr);
      m_input_context = x.XCreateIC(
          m_x->input_method, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing, XNClientWindow,
          m_window, XNFocusWindow, m_window, XNPreeditAttributes, preedit, nullptr);
      x.XFree(preedit);
    }
    // Reached both when the input method lacks the callback style and when creating such a context
    // failed.
    if (!m_input_context) {
      m_input_context =
          x.XCreateIC(m_x->input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                      XNClientWindow, m_window, XNFocusWindow, m_window, nullptr);
    }
  }
  // Without a context no Ime event is reported, although the wish has been recorded.
  if (!m_input_context) return;
  if (allowed) {
    // An unfocused window waits for focus_changed to do this.
    if (m_focused) x.XSetICFocus(m_input_context);
    m_x->pending_events.emplace_back(m_window, Ime{Ime::Kind::enabled, {}, {}});
  } else {
    x.XUnsetICFocus(m_input_context);
    m_x->pending_events.emplace_back(m_window, Ime{Ime::Kind::disabled, {}, {}});
  }
}

void X11Window::set_ime_cursor_area(PhysicalPosition position, PhysicalSize size) {
  if (!m_input_context) return;
  XPoint spot{
      static_cast<short>(std::clamp(position.x, -32768, 32767)),
      static_cast<short>(std::clamp<int64_t>(position.y + int64_t{size.height}, -32768, 32767))};
  const auto& x = m_x->libs->x;
  XVaNestedList attributes = x.XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  x.XSetICValues(m_input_context, XNPreeditAttributes, attributes, nullptr);
  x.XFree(attributes);
}

Result<void> X11Window::drag_window() {
  const auto& x = m_x->libs->x;
  if (!m_x->has_window_manager)
    return fail(ErrorKind::unsupported, "no window manager runs to move the window");
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  if (!x.XQueryPointer(m_x->display, m_x->root, &root, &child, &root_x, &root_y, &window_x,
                       &window_y, &buttons))
    return fail(ErrorKind::unsupported, "the pointer is on another screen");
  // The press that starts the move holds an implicit grab; the window
  // manager can only take the pointer once it is released.
  x.XUngrabPointer(m_x->display, CurrentTime);
  int pointer = 0;
  // With XInput the press is held by a device grab, which the core ungrab above does not end.
  if (m_x->xi_opcode >= 0 && m_x->libs->xi_api.XIGetClientPointer(m_x->display, None, &pointer))
    m_x->libs->xi_api.XIUngrabDevice(m_x->display, pointer, CurrentTime);
  // The fields are the pointer's place on the root, the kind of drag, the button held and the
  // source, an ordinary application.
  long data[5] = {root_x, root_y, kMoveResizeMove, Button1, 1};
  m_x->send_client_message(m_x->root, m_window, m_x->atoms._NET_WM_MOVERESIZE, data,
                           SubstructureRedirectMask | SubstructureNotifyMask);
  x.XFlush(m_x->display);
  return {};
}

void X11Window::request_redraw() {
  // Further requests fold into the pending one, so the window is queued once until the flag is
  // cleared.
  if (m_redraw_pending) return;
  m_redraw_pending = true;
  m_x->redraw_requests.push_back(m_window);
}

void X11Window::configured(const XConfigureEvent& event, std::vector<WindowEventData>& out) {
  PhysicalSize size{static_cast<uint32_t>(std::max(event.width, 0)),
                    static_cast<uint32_t>(std::max(event.height, 0))};
  // A move alone repeats the old size and must not report a resize.
  if (size != m_size) {
    m_size = size;
    out.emplace_back(Resized{size});
  }
  // A real ConfigureNotify gives the position relative to the parent, which
  // is a frame under a reparenting window manager; ask the server instead.
  std::optional<PhysicalPosition> position;
  // An event sent by the window manager already carries root coordinates, as ICCCM prescribes,
  // which saves the round trip.
  if (event.send_event) {
    position = PhysicalPosition{event.x, event.y};
  } else {
    position = inner_position();
  }
  // The comparison uses the inner position, while the event reports the outer one where it can be
  // found. If the position is unknown, nothing is reported.
  if (position && position != m_position) {
    m_position = position;
    out.emplace_back(Moved{outer_position().value_or(*position)});
  }
}

void X11Window::mapped(bool mapped) {
  m_mapped = mapped;
  if (!mapped || !m_focus_on_map) return;
  // Cleared before focusing, so a later mapping does not take the focus again. m_mapped is already
  // true here, which lets focus_window act directly.
  m_focus_on_map = false;
  focus_window();
}

void X11Window::focus_changed(bool focused) {
  // Remembered even without a context, because set_ime_allowed reads it when it creates one.
  m_focused = focused;
  if (!m_input_context || !m_ime_allowed) return;
  if (focused) {
    m_x->libs->x.XSetICFocus(m_input_context);
  } else {
    m_x->libs->x.XUnsetICFocus(m_input_context);
  }
}

void X11Window::preedit_draw(const XIMPreeditDrawCallbackStruct& draw) {
  size_t first =
      std::min<size_t>(static_cast<size_t>(std::max(draw.chg_first, 0)), m_preedit.size());
  // first never exceeds the text's size, so the subtraction cannot wrap. Replacing 2 characters
  // from index 1 of abcd with X gives aXd.
  size_t length =
      std::min<size_t>(static_cast<size_t>(std::max(draw.chg_length, 0)), m_preedit.size() - first);
  m_preedit.replace(first, length, xim_text(draw.text));
  m_preedit_caret =
      std::min<size_t>(static_cast<size_t>(std::max(draw.caret, 0)), m_preedit.size());
  report_preedit();
}

void X11Window::preedit_caret(int position) {
  m_preedit_caret = std::min<size_t>(static_cast<size_t>(std::max(position, 0)), m_preedit.size());
  report_preedit();
}

void X11Window::preedit_done() {
  m_preedit.clear();
  m_preedit_caret = 0;
  // Reports an empty pre-edit without a cursor, which tells the program to remove the composed
  // text.
  m_x->pending_events.emplace_back(m_window, Ime{Ime::Kind::preedit, {}, std::nullopt});
}

void X11Window::report_preedit() {
  std::string text;
  size_t caret = 0;
  for (size_t i = 0; i < m_preedit.size(); ++i) {
    // The caret counts characters but the event wants a byte offset: after one character of two
    // UTF-8 bytes, caret 1 becomes offset 2. A caret at the end is handled after the loop.
    if (i == m_preedit_caret) caret = text.size();
    append_utf8(text, m_preedit[i]);
  }
  if (m_preedit_caret >= m_preedit.size()) caret = text.size();
  std::optional<std::pair<size_t, size_t>> cursor;
  // Equal ends mark a caret without a selection; an empty text has no cursor.
  if (!text.empty()) cursor = std::pair{caret, caret};
  m_x->pending_events.emplace_back(m_window, Ime{Ime::Kind::preedit, std::move(text), cursor});
}

bool X11Window::pointer_moved_to(double x, double y) {
  // The comparison is exact, and the first position counts as a move because none is stored yet.
  if (m_pointer && m_pointer->first == x && m_pointer->second == y) return false;
  m_pointer = std::pair{x, y};
  return true;
}

// Gives the new state when it differs from the stored one, and nothing on a repeat, so the caller
// reports changes only.
std::optional<bool> X11Window::visibility_changed(bool fully_obscured) {
  if (fully_obscured == m_occluded) return std::nullopt;
  m_occluded = fully_obscured;
  return fully_obscured;
}

}  // namespace kiv::window::detail
