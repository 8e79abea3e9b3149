/*
 * Opens the display connection that the event loop and its windows share, and offers helpers for
 * properties, client messages and window lookup. connect_x11 loads the libraries, opens the
 * display, interns the atoms, selects keyboard events, probes XInput, reads the keyboard and then
 * the scale factor, and may open an input method. A failure on the way drops the half-built state,
 * whose destructor closes what was opened. Code that may run after the connection broke asks
 * lost() first.
 */
#include "x11_shared.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "x11_window.h"

namespace kiv::window::detail {

namespace {

// Xlib's default error handler ends the process. Errors here come from
// requests about windows other clients destroyed meanwhile (a drag source
// that went away), which are harmless to ignore.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// The event loop reports a lost connection as its own error.
int quiet_io_error(Display*) {
  return 0;
}

// Called by Xlib instead of exit() when the connection breaks.
void note_connection_lost(Display*, void* shared) {
  static_cast<X11Shared*>(shared)->connection_lost = true;
}

// Atom fields are named by C++ identifiers, which cannot hold the slash and hyphen of a MIME type,
// so that one name is translated.
std::string atom_name(const char* symbol) {
  std::string_view name = symbol;
  if (name == "text_uri_list") return "text/uri-list";
  return std::string(name);
}

}  // namespace

double scale_from_resources(const char* resources) {
  if (!resources) return 1;
  std::string_view text = resources;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline and then runs to the end of the text.
    std::string_view line = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    constexpr std::string_view kKey = "Xft.dpi:";
    if (!line.starts_with(kKey)) continue;
    // strtod needs a terminated string, which a view into the text is not; it skips the blanks
    // after the colon itself.
    std::string value(line.substr(kKey.size()));
    char* parsed_end = nullptr;
    double dpi = std::strtod(value.c_str(), &parsed_end);
    // The first Xft.dpi line decides, even when its value is unusable: no number, zero, negative,
    // NaN or above 1536 gives 1. A value of 144 gives 144 / 96 = 1.5.
    if (parsed_end == value.c_str() || !(dpi > 0) || dpi > 96.0 * 16) return 1;
    return dpi / 96.0;
  }
  return 1;
}

// The input method and the keyboard must go while the display is still open. Without libraries
// nothing was opened, so there is nothing to close.
X11Shared::~X11Shared() {
  if (!libs) return;
  if (input_method) libs->x.XCloseIM(input_method);
  keyboard.reset();
  if (display) libs->x.XCloseDisplay(display);
}

// The map holds plain pointers that X11Window::create enters and its destructor removes. Windows
// of other clients give null.
X11Window* X11Shared::find(::Window window) const {
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : found->second;
}

std::vector<unsigned char> X11Shared::property(::Window window, Atom name, Atom type,
                                               int* format_out) const {
  if (lost()) return {};
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 4 MiB are read. An absent property or one of another
  // type gives no bytes.
  if (libs->x.XGetWindowProperty(display, window, name, 0, 1 << 20, False, type, &actual_type,
                                 &format, &count, &remaining, &data) != Success ||
      !data) {
    return {};
  }
  // Xlib hands out 32-bit items as longs, which take 8 bytes each on 64-bit Linux: two items give
  // 16 bytes. Callers therefore read such a result as an array of long.
  size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
  std::vector<unsigned char> bytes(data, data + count * unit);
  libs->x.XFree(data);
  if (format_out) *format_out = format;
  return bytes;
}

// The target receives the event, while the window it concerns is named inside it; for window
// manager requests these are the root and the program's window. The event is only queued, so
// callers flush.
void X11Shared::send_client_message(::Window target, ::Window about, Atom type,
                                    const long (&data)[5], long mask) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = about;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  libs->x.XSendEvent(display, target, False, mask, &event);
}

Result<std::shared_ptr<X11Shared>> connect_x11() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name)
    return fail(ErrorKind::not_found,
                "no X11 display: the environment variable DISPLAY is not set");
  auto shared = std::make_shared<X11Shared>();
  shared->libs = KIV_TRY(load_x11_libraries());
  const auto& x = shared->libs->x;

  shared->display = x.XOpenDisplay(nullptr);
  if (!shared->display)
    return fail(ErrorKind::io, std::string("could not open the X11 display \"") + name + "\"");
  // Both handlers apply to the whole process, not just to this display.
  x.XSetErrorHandler(ignore_x_error);
  x.XSetIOErrorHandler(quiet_io_error);
  // This Xlib function is optional. The handler gets a plain pointer to the shared state, which
  // stays valid because the state's destructor closes the display.
  if (shared->libs->XSetIOErrorExitHandler)
    shared->libs->XSetIOErrorExitHandler(shared->display, note_connection_lost, shared.get());
  // This is the connection beneath the Xlib display, not a second one, so XCloseDisplay ends it
  // too.
  shared->connection = shared->libs->xx.XGetXCBConnection(shared->display);
  shared->screen = x.XDefaultScreen(shared->display);
  shared->root = x.XRootWindow(shared->display, shared->screen);

#define KIV_INTERN_ATOM(symbol) \
  shared->atoms.symbol = x.XInternAtom(shared->display, atom_name(#symbol).c_str(), False);
  KIV_X11_ATOMS(KIV_INTERN_ATOM)
#undef KIV_INTERN_ATOM

  int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!x.XkbQueryExtension(shared->display, &opcode, &shared->xkb_event_base, &error_base, &major,
                           &minor))
    return fail(ErrorKind::unsupported, "the X server lacks the XKEYBOARD extension");
  x.XkbSelectEventDetails(shared->display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                          XkbAllStateComponentsMask);
  x.XkbSelectEventDetails(shared->display, XkbUseCoreKbd, XkbNewKeyboardNotify, XkbNKN_KeycodesMask,
                          XkbNKN_KeycodesMask);
  x.XkbSelectEventDetails(shared->display, XkbUseCoreKbd, XkbMapNotify, XkbAllMapComponentsMask,
                          XkbAllMapComponentsMask);
  // XInput 2.1 brings smooth scrolling; without it wheels come as buttons.
  // 2.4 brings touchpad gestures; the server answers the lower of its
  // version and the one asked for.
  int xi_opcode = 0, xi_event = 0, xi_error = 0;
  if (x.XQueryExtension(shared->display, "XInputExtension", &xi_opcode, &xi_event, &xi_error)) {
    int xi_major = 2, xi_minor = 4;
    // A server of version 2.2 sets xi_opcode but not xi_gestures; with 2.0 the opcode stays -1 and
    // core pointer events remain in use.
    if (shared->libs->xi_api.XIQueryVersion(shared->display, &xi_major, &xi_minor) == Success &&
        (xi_major > 2 || (xi_major == 2 && xi_minor >= 1))) {
      shared->xi_opcode = xi_opcode;
      shared->xi_gestures = xi_major > 2 || xi_minor >= 4;
    }
  }

  Bool detectable = False;
  // With detectable repeat a held key sends further presses without releases between them, which
  // the keyboard's set of held keys needs to recognise a repeat.
  x.XkbSetDetectableAutoRepeat(shared->display, True, &detectable);
  // Keyboard events were selected above, so a keymap change during this read still arrives as an
  // event.
  shared->keyboard.emplace(KIV_TRY(Keyboard::create(*shared->libs, shared->connection)));

  // Root properties tell of a window manager and of a changed Xft.dpi.
  x.XSelectInput(shared->display, shared->root, PropertyChangeMask);
  shared->has_window_manager =
      !shared->property(shared->root, shared->atoms._NET_SUPPORTING_WM_CHECK, XA_WINDOW).empty();
  auto resources = shared->property(shared->root, shared->atoms.RESOURCE_MANAGER, XA_STRING);
  // The property's bytes carry no terminator. When the property is absent, the terminator stands
  // alone and the scale is 1.
  resources.push_back(0);
  shared->scale_factor = scale_from_resources(reinterpret_cast<const char*>(resources.data()));

  // An input method only when the session names one; without it compose
  // sequences come from xkbcommon.
  if (const char* modifiers = std::getenv("XMODIFIERS");
      modifiers && std::strstr(modifiers, "@im=")) {
    x.XSetLocaleModifiers("");
    // XOpenIM chooses by the locale modifiers, so they are set first. If it finds no input method,
    // the pointer stays null.
    shared->input_method = x.XOpenIM(shared->display, nullptr, nullptr, nullptr);
  }
  x.XFlush(shared->display);
  return shared;
}

// The flag covers what Xlib reported, the query what XCB has noticed. Before the connection
// exists, the query is left out.
bool X11Shared::lost() const {
  return connection_lost || (connection && libs->xcb_api.xcb_connection_has_error(connection));
}

}  // namespace kiv::window::detail
