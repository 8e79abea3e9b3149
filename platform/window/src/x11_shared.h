#pragma once
// What the X11 event loop and its windows share on the UI thread: the
// libraries, the display connection, interned atoms, the keyboard, the input
// method and the list of live windows.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scroll_tracker.h"
#include "window/window.h"
#include "window_queues.h"
#include "x11_api.h"
#include "x11_gestures.h"
#include "x11_keyboard.h"

namespace kiv::window::detail {

class X11Window;

// clang-format off
#define KIV_X11_ATOMS(X)                                                                       \
  X(WM_PROTOCOLS) X(WM_DELETE_WINDOW) X(WM_STATE) X(UTF8_STRING) X(_NET_WM_NAME)               \
  X(_NET_WM_PING) X(_NET_WM_PID) X(_NET_WM_STATE) X(_NET_WM_STATE_ABOVE)                       \
  X(_NET_WM_STATE_MAXIMIZED_VERT) X(_NET_WM_STATE_MAXIMIZED_HORZ) X(_NET_WM_STATE_HIDDEN)      \
  X(_NET_WM_STATE_DEMANDS_ATTENTION) X(_NET_WM_MOVERESIZE) X(_NET_ACTIVE_WINDOW)               \
  X(_NET_STARTUP_ID) X(_NET_STARTUP_INFO_BEGIN) X(_NET_STARTUP_INFO) X(_MOTIF_WM_HINTS)        \
  X(_GTK_THEME_VARIANT) X(_NET_FRAME_EXTENTS) X(RESOURCE_MANAGER) X(XdndAware) X(XdndEnter)     \
  X(XdndPosition) X(XdndStatus) X(XdndLeave) X(XdndDrop) X(XdndFinished) X(XdndSelection)      \
  X(XdndTypeList) X(XdndActionCopy) X(XdndActionPrivate) X(text_uri_list) X(KIV_XDND_DATA)      \
  X(_NET_SUPPORTING_WM_CHECK) X(WM_CHANGE_STATE) X(_NET_WM_USER_TIME)                          \
  X(_NET_WM_WINDOW_TYPE) X(_NET_WM_WINDOW_TYPE_NORMAL) X(_NET_WM_WINDOW_TYPE_UTILITY)          \
  X(_NET_WM_WINDOW_TYPE_NOTIFICATION) X(_NET_WM_WINDOW_TYPE_DIALOG)
// clang-format on

struct Atoms {
#define KIV_DECLARE_ATOM(name) Atom name = 0;
  KIV_X11_ATOMS(KIV_DECLARE_ATOM)
#undef KIV_DECLARE_ATOM
};

struct X11Shared : WindowQueues {
  std::unique_ptr<X11Libraries> libs;
  Display* display = nullptr;
  xcb_connection_t* connection = nullptr;
  int screen = 0;
  ::Window root = 0;
  Atoms atoms;
  int xkb_event_base = 0;
  int xi_opcode = -1;        // XInput 2.1 or later, -1 without it
  bool xi_gestures = false;  // XInput 2.4: touchpad pinches and swipes
  ScrollTracker scroll;
  X11GestureDecoder gestures;
  std::optional<Keyboard> keyboard;
  XIM input_method = nullptr;
  // Xft.dpi / 96 from the resource database, 1 without it.
  double scale_factor = 1;
  // Root window has an EWMH window manager (_NET_SUPPORTING_WM_CHECK).
  bool has_window_manager = false;
  std::map<::Window, X11Window*> windows;
  // The window whose role is `StackRole::main`, 0 while there is none.
  ::Window main_window = 0;
  ::Window focused = 0;
  // The server went away; Xlib calls on the display only return errors now.
  bool connection_lost = false;
  // Once the connection is gone every Xlib request on it crashes: callers
  // outside the loop's own reads check this first.
  bool lost() const;
  Modifiers modifiers;

  X11Shared() = default;
  X11Shared(const X11Shared&) = delete;
  X11Shared& operator=(const X11Shared&) = delete;
  ~X11Shared();

  X11Window* find(::Window window) const;
  // Reads one property of `window`; empty when absent.
  std::vector<unsigned char> property(::Window window, Atom property, Atom type,
                                      int* format = nullptr) const;
  void send_client_message(::Window target, ::Window about, Atom type, const long (&data)[5],
                           long mask) const;
};

// Opens the display named by DISPLAY with every library loaded.
Result<std::shared_ptr<X11Shared>> connect_x11();

// The scale factor that an Xft.dpi line of a resource database string gives.
double scale_from_resources(const char* resources);

}  // namespace kiv::window::detail

namespace kiv::window::detail {

// Every active monitor, from RandR when the server and libxcb-randr offer it,
// else the whole screen as one.
std::vector<MonitorInfo> query_monitors(const X11Shared& shared);

// A RandR mode's refresh rate in millihertz; none when the server gives no
// timings (Xvfb).
std::optional<uint32_t> refresh_millihertz(uint32_t dot_clock, uint16_t htotal, uint16_t vtotal,
                                           uint32_t flags);

}  // namespace kiv::window::detail
