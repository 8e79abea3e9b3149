#pragma once
// The X11 and xkbcommon functions this layer calls, looked up at run time in
// the libraries named by their sonames. The program never links them, so it
// starts on machines without X11 and says what is missing when asked for a
// window. Include only in sources: the X headers define many bare macros.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <memory>
#include <optional>

#include "library.h"
#include "xkb_api.h"

namespace kiv::window::detail {

// clang-format off
#define KIV_XLIB_SYMBOLS(X) \
  X(XOpenDisplay) X(XCloseDisplay) X(XFlush) X(XPending) X(XNextEvent) X(XInternAtom) \
  X(XCreateWindow) X(XDestroyWindow) X(XMapRaised) X(XUnmapWindow) X(XMoveWindow) \
  X(XResizeWindow) X(XChangeProperty) X(XDeleteProperty) X(XGetWindowProperty) X(XFree) \
  X(XSendEvent) X(XSetWMProtocols) X(XSetWMNormalHints) X(XAllocSizeHints) X(XSetClassHint) \
  X(XSelectInput) X(XMatchVisualInfo) X(XCreateColormap) X(XFreeColormap) \
  X(XTranslateCoordinates) X(XDefineCursor) X(XUndefineCursor) X(XFreeCursor) \
  X(XSetInputFocus) X(XGetWindowAttributes) X(XConvertSelection) X(XQueryPointer) \
  X(XUngrabPointer) X(XSetErrorHandler) X(XQueryExtension) X(XkbQueryExtension) \
  X(XkbSelectEventDetails) X(XkbSetDetectableAutoRepeat) X(XOpenIM) X(XCloseIM) \
  X(XCreateIC) X(XDestroyIC) X(XSetICFocus) X(XUnsetICFocus) X(XFilterEvent) \
  X(Xutf8LookupString) X(XSetLocaleModifiers) X(XSetICValues) X(XVaCreateNestedList) \
  X(XGetEventData) X(XFreeEventData) X(XDefaultScreen) X(XRootWindow) X(XConnectionNumber) \
  X(XRaiseWindow) X(XSetSelectionOwner) X(XSetIOErrorHandler) X(XGetIMValues) \
  X(XGrabKeyboard) X(XUngrabKeyboard)

#define KIV_XLIB_XCB_SYMBOLS(X) \
  X(XGetXCBConnection)

#define KIV_XCURSOR_SYMBOLS(X) \
  X(XcursorLibraryLoadCursor) X(XcursorImageCreate) X(XcursorImageDestroy) \
  X(XcursorImageLoadCursor)

#define KIV_XI_SYMBOLS(X) \
  X(XIQueryVersion) X(XISelectEvents) X(XIQueryDevice) X(XIFreeDeviceInfo) \
  X(XIGetClientPointer) X(XIUngrabDevice) X(XIGrabDevice) X(XIGetSelectedEvents)

#define KIV_XCB_SYMBOLS(X) \
  X(xcb_connection_has_error) X(xcb_request_check) X(xcb_get_atom_name) \
  X(xcb_get_atom_name_reply) X(xcb_get_atom_name_name) X(xcb_get_atom_name_name_length)

#define KIV_XKB_X11_SYMBOLS(X) \
  X(xkb_x11_setup_xkb_extension) X(xkb_x11_get_core_keyboard_device_id) \
  X(xkb_x11_keymap_new_from_device) X(xkb_x11_state_new_from_device)

#define KIV_RANDR_SYMBOLS(X) \
  X(xcb_randr_get_monitors) X(xcb_randr_get_monitors_reply) \
  X(xcb_randr_get_monitors_monitors_iterator) X(xcb_randr_monitor_info_next) \
  X(xcb_randr_monitor_info_outputs) X(xcb_randr_monitor_info_outputs_length) \
  X(xcb_randr_get_output_info) X(xcb_randr_get_output_info_reply) \
  X(xcb_randr_get_crtc_info) X(xcb_randr_get_crtc_info_reply) \
  X(xcb_randr_get_screen_resources_current) X(xcb_randr_get_screen_resources_current_reply) \
  X(xcb_randr_get_screen_resources_current_modes) \
  X(xcb_randr_get_screen_resources_current_modes_length)

#define KIV_SHAPE_SYMBOLS(X) \
  X(xcb_shape_rectangles_checked)

// clang-format on

KIV_LIBRARY_TABLE(XlibApi, KIV_XLIB_SYMBOLS)
KIV_LIBRARY_TABLE(XlibXcbApi, KIV_XLIB_XCB_SYMBOLS)
KIV_LIBRARY_TABLE(XcursorApi, KIV_XCURSOR_SYMBOLS)
KIV_LIBRARY_TABLE(XiApi, KIV_XI_SYMBOLS)
KIV_LIBRARY_TABLE(XcbApi, KIV_XCB_SYMBOLS)
KIV_LIBRARY_TABLE(XkbX11Api, KIV_XKB_X11_SYMBOLS)
KIV_LIBRARY_TABLE(RandrApi, KIV_RANDR_SYMBOLS)
KIV_LIBRARY_TABLE(ShapeApi, KIV_SHAPE_SYMBOLS)

// Every library the X11 backend needs, loaded and with every symbol found.
// RandR and SHAPE come from libraries outside that list; without them the
// backend reports one monitor for the whole screen and refuses click-through.
struct X11Libraries {
  Library xlib, xlib_xcb, xcursor, xi, xcb, xkb, xkb_x11;
  std::optional<Library> randr_library, shape_library;
  XlibApi x;
  XlibXcbApi xx;
  XcursorApi xcursor_api;
  XiApi xi_api;
  XcbApi xcb_api;
  XkbApi k;
  XkbX11Api kx;
  std::optional<RandrApi> randr;
  std::optional<ShapeApi> shape;
  // libX11 1.7.1 and later; older ones end the process when the server goes.
  decltype(&::XSetIOErrorExitHandler) XSetIOErrorExitHandler = nullptr;
};

// Loads them all; the first failure names the library or the symbol.
Result<std::unique_ptr<X11Libraries>> load_x11_libraries();

}  // namespace kiv::window::detail
