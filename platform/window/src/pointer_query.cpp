/*
 * Asks the X server for the pointer's position and for the CRTC behind an output, over connections
 * separate from any window's. A `PointerQuery` keeps its connection open for repeated queries,
 * while the free functions at the end open one for a single answer and close it again. Failures
 * come back as an empty optional.
 */
#include "window/pointer_query.h"

#include <cstdlib>

#include "window/window.h"
#include "x11_api.h"

namespace kiv::window {

namespace {

// The query answers none once its connection is gone; Xlib's own handlers
// would print a line and end the program.
int quiet_io_error(Display*) {
  return 0;
}

void note_connection_lost(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}

}  // namespace

// Lives on the heap because Xlib keeps the address of `lost`; moving the `PointerQuery` moves only
// the pointer to it.
struct PointerQuery::State {
  std::unique_ptr<detail::X11Libraries> libs;
  Display* display = nullptr;
  ::Window root = 0;
  bool lost = false;

  // The body runs before the members are destroyed, so the library is still loaded when its close
  // function is called.
  ~State() {
    if (display) libs->x.XCloseDisplay(display);
  }
};

PointerQuery::PointerQuery(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PointerQuery::PointerQuery(PointerQuery&&) noexcept = default;
PointerQuery& PointerQuery::operator=(PointerQuery&&) noexcept = default;
// Defined here, where `State` is complete, as unique_ptr needs for deletion.
PointerQuery::~PointerQuery() = default;

std::optional<PointerQuery> PointerQuery::open() {
  auto libs = detail::load_x11_libraries();
  if (!libs) return std::nullopt;
  auto state = std::make_unique<State>();
  state->libs = std::move(*libs);
  const auto& x = state->libs->x;
  state->display = x.XOpenDisplay(nullptr);
  // From here on an early return leaves the cleanup to `State`, whose destructor skips a null
  // display.
  if (!state->display) return std::nullopt;
  if (state->libs->XSetIOErrorExitHandler) {
    // This handler is global to the process, whereas the exit handler below belongs to this
    // display alone. Both are set only if the library has the second, since without it Xlib exits
    // even after the first returns.
    x.XSetIOErrorHandler(quiet_io_error);
    state->libs->XSetIOErrorExitHandler(state->display, note_connection_lost, &state->lost);
  }
  int screen = x.XDefaultScreen(state->display);
  // XRootWindow indexes the display's screen array unchecked, so the number is tested first.
  if (screen < 0 || screen >= ScreenCount(state->display)) return std::nullopt;
  state->root = x.XRootWindow(state->display, screen);
  return PointerQuery(std::move(state));
}

// `lost` is tested before the call, as a dead connection must not be used, and again after it, as
// the connection may break during the query. A moved-from object has no state and answers none.
std::optional<PhysicalPosition> PointerQuery::root_position() const {
  if (!m_state || m_state->lost) return std::nullopt;
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int buttons = 0;
  // False: the pointer is on another screen.
  if (!m_state->libs->x.XQueryPointer(m_state->display, m_state->root, &root, &child, &root_x,
                                      &root_y, &window_x, &window_y, &buttons) ||
      m_state->lost)
    return std::nullopt;
  return PhysicalPosition{root_x, root_y};
}

// The result is relative to the window's inner area and is not clipped to it: pointer x 500, inner
// x 300 and scale 2 give 100, while pointer x 200 gives -50.
std::optional<LogicalPosition> pointer_over_window(const PointerQuery& query,
                                                   const Window& window) {
  const auto pointer = query.root_position();
  if (!pointer) return std::nullopt;
  const auto inner = window.inner_position();
  if (!inner) return std::nullopt;
  const double scale = window.scale_factor();
  return LogicalPosition{static_cast<float>((pointer->x - inner->x) / scale),
                         static_cast<float>((pointer->y - inner->y) / scale)};
}

std::optional<uint32_t> x11_output_crtc(uint32_t output) {
  auto libs = detail::load_x11_libraries();
  if (!libs || !(*libs)->randr) return std::nullopt;
  const auto& x = (*libs)->x;
  Display* display = x.XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  std::optional<uint32_t> crtc;
  int opcode = 0, event = 0, error = 0;
  // Sending a request of an extension the server lacks makes xcb shut the connection down, so its
  // presence is checked first.
  if (x.XQueryExtension(display, "RANDR", &opcode, &event, &error)) {
    const auto& r = *(*libs)->randr;
    // This is the display's own connection, not a second one; XCloseDisplay ends it.
    xcb_connection_t* c = (*libs)->xx.XGetXCBConnection(display);
    xcb_generic_error_t* failure = nullptr;
    auto* info = r.xcb_randr_get_output_info_reply(
        c, r.xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), &failure);
    // An unknown output gives a null reply, and one that is switched off has CRTC 0; both leave
    // `crtc` empty.
    if (info && info->crtc != 0) crtc = info->crtc;
    // xcb allocates replies and errors with malloc and leaves them to the caller; free accepts
    // null.
    std::free(info);
    std::free(failure);
  }
  x.XCloseDisplay(display);
  return crtc;
}

std::optional<PhysicalPosition> x11_pointer_position() {
  auto query = PointerQuery::open();
  if (!query) return std::nullopt;
  return query->root_position();
}

}  // namespace kiv::window
