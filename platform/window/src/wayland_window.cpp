/*
 * Runs one Wayland surface as a window in one of three roles: a plain xdg toplevel, a libdecor
 * frame or a pop-up. C listeners cast their data pointer back to the window and call its methods.
 * Creation picks the role and waits for the first configure; both configure paths end in
 * configured_with, which settles size, tiling and focus. Later size and scale changes pass through
 * set_logical_size and set_scale, which queue events in the shared state. Drawing is asked for
 * through request_redraw and paced by frame callbacks.
 */
#include "wayland_window.h"

#include <algorithm>
#include <cmath>

#include "cursor_images.h"
#include "wayland_seat.h"
#include "wayland_shm.h"

namespace kiv::window::detail {

namespace {

constexpr LogicalSize kDefaultSize{800, 600};
// Round trips to wait for the first configure before giving up.
constexpr int kConfigureRoundtrips = 5;

// The listeners are registered with the window's address as data, so a window must not move, and
// it destroys its protocol objects before it goes.
WaylandWindow& window_of(void* data) {
  return *static_cast<WaylandWindow*>(data);
}

void surface_enter(void* data, wl_surface*, wl_output* output) {
  window_of(data).output_entered(output);
}
void surface_leave(void* data, wl_surface*, wl_output* output) {
  window_of(data).output_left(output);
}
const wl_surface_listener kSurfaceListener = {surface_enter, surface_leave};

void xdg_surface_configure(void* data, xdg_surface*, uint32_t serial) {
  window_of(data).surface_configure(serial);
}
const xdg_surface_listener kXdgSurfaceListener = {xdg_surface_configure};

void toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                        wl_array* states) {
  window_of(data).toplevel_configure(width, height, states);
}
void toplevel_close(void* data, xdg_toplevel*) {
  window_of(data).close_requested();
}
// Events of no interest still need a handler, because libwayland aborts when an event arrives for
// a null listener entry.
void toplevel_configure_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevel_wm_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {
    toplevel_configure, toplevel_close, toplevel_configure_bounds, toplevel_wm_capabilities};

// The pop-up's place is the compositor's; the surface keeps the size it asked for.
void popup_configure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}
// Dismissed by the compositor (a press outside it): the menu is cancelled.
void popup_done(void* data, xdg_popup*) {
  window_of(data).close_requested();
}
void popup_repositioned(void*, xdg_popup*, uint32_t) {}
const xdg_popup_listener kPopupListener = {popup_configure, popup_done, popup_repositioned};

void decoration_configure(void*, zxdg_toplevel_decoration_v1*, uint32_t) {}
const zxdg_toplevel_decoration_v1_listener kDecorationListener = {decoration_configure};

void fractional_preferred_scale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  window_of(data).preferred_scale(scale);
}
const wp_fractional_scale_v1_listener kFractionalListener = {fractional_preferred_scale};

void frame_done(void* data, wl_callback*, uint32_t) {
  window_of(data).frame_done();
}
const wl_callback_listener kFrameListener = {frame_done};

// The token an attention request asked for arrives here and is spent on
// activating the window, which is how Wayland asks for attention.
void attention_token_done(void* data, xdg_activation_token_v1* token, const char* value) {
  window_of(data).activation_token_done(token, value);
}
const xdg_activation_token_v1_listener kAttentionListener = {attention_token_done};

// A decorated window's events, from libdecor.
void decor_frame_configure(libdecor_frame*, libdecor_configuration* configuration, void* data) {
  window_of(data).decor_configure(configuration);
}
void decor_frame_close(libdecor_frame*, void* data) {
  window_of(data).close_requested();
}
void decor_frame_commit(libdecor_frame*, void* data) {
  window_of(data).decor_commit();
}
void decor_frame_dismiss_popup(libdecor_frame*, const char*, void*) {}
// The empty entries fill the slots libdecor reserves in its interface struct. It is not const
// because libdecor_decorate takes a plain pointer.
libdecor_frame_interface kDecorFrameInterface = {decor_frame_configure,
                                                 decor_frame_close,
                                                 decor_frame_commit,
                                                 decor_frame_dismiss_popup,
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {}};

// Rounds and clamps before the cast, since converting a double outside the int32_t range is
// undefined. 799.6 gives 800 and -3 gives 0, so callers that need at least 1 raise the result
// themselves.
int32_t to_int(double value) {
  return static_cast<int32_t>(std::clamp(std::round(value), 0.0, 1e6));
}

}  // namespace

// Builds the surface and its role, then blocks until the compositor has configured it. On an early
// return the shared_ptr drops the half-made window, and the destructor unlists it and destroys
// whatever exists by then.
Result<std::shared_ptr<WaylandWindow>> WaylandWindow::create(std::shared_ptr<WaylandShared> shared,
                                                             const WindowAttributes& attributes) {
  KIV_TRY(shared->check_connection());
  auto window = std::shared_ptr<WaylandWindow>(new WaylandWindow(shared));
  WaylandWindow& w = *window;
  WaylandShared& s = *shared;
  w.m_surface = wl_compositor_create_surface(s.compositor);
  wl_surface_add_listener(w.m_surface, &kSurfaceListener, &w);
  // The surface's protocol id serves as the window id. libwayland may hand an id out again after
  // its object is destroyed, so it names this window only while the window lives.
  w.m_id = wayland_client().proxy_get_id(reinterpret_cast<wl_proxy*>(w.m_surface));
  // Fractional scales need the viewport to map the larger buffer back onto
  // the surface's logical size.
  if (s.fractional_scale_manager && s.viewporter) {
    w.m_viewport = wp_viewporter_get_viewport(s.viewporter, w.m_surface);
    w.m_fractional_scale = wp_fractional_scale_manager_v1_get_fractional_scale(
        s.fractional_scale_manager, w.m_surface);
    wp_fractional_scale_v1_add_listener(w.m_fractional_scale, &kFractionalListener, &w);
  }

  // Until the surface is on an output, the largest output scale is the best
  // guess, so that the first frame is sharp on a HiDPI screen.
  w.m_scale = s.largest_output_scale();
  // A physical size is converted with the guessed scale. If the real scale differs, the logical
  // size stays and the pixel size changes.
  if (attributes.inner_size) {
    if (auto* logical = std::get_if<LogicalSize>(&*attributes.inner_size))
      w.m_logical = *logical;
    else
      w.m_logical = to_logical(std::get<PhysicalSize>(*attributes.inner_size), w.m_scale);
  } else {
    w.m_logical = kDefaultSize;
  }
  // The protocol takes whole sizes and refuses zero, so a width of 0.4, which rounds to 0, is
  // raised to 1.
  w.m_logical.width = std::max(1.0, std::round(w.m_logical.width));
  w.m_logical.height = std::max(1.0, std::round(w.m_logical.height));
  w.m_min_size = attributes.min_inner_size;
  w.m_max_size = attributes.max_inner_size;
  w.m_resizable = attributes.resizable;
  w.m_visible = attributes.visible;
  w.m_theme = attributes.theme;
  w.m_decorated = attributes.decorations;
  w.apply_scale_to_surface();
  // The map does not own the window; the destructor removes the entry.
  s.windows[w.m_id] = &w;
  // An undecorated window needs no libdecor frame: its plain toplevel shows
  // no title bar (and libdecor 0.1 crashes hiding a frame's decorations on a
  // compositor that draws none itself).
  if (attributes.popup && attributes.popup_parent)
    KIV_TRY(w.make_xdg_popup(attributes));
  else if (attributes.decorations && s.decor_context())
    w.make_decor_frame(attributes);
  else
    w.make_xdg_toplevel(attributes);
  // Each round trip dispatches events, so the configure handlers run inside this loop and set
  // m_configured, which ends it early.
  for (int i = 0; i < kConfigureRoundtrips && !w.m_configured; ++i) KIV_TRY(s.roundtrip());
  if (!w.m_configured)
    return fail(ErrorKind::timed_out, "the Wayland compositor did not configure the new window");
  if (attributes.activation_token && !attributes.activation_token->empty())
    w.activate_with(*attributes.activation_token);
  s.flush();
  return window;
}

// The role, title and limits come first, then a commit without a buffer. That commit makes the
// compositor send the first configure, and xdg-shell allows no buffer on the surface before it.
void WaylandWindow::make_xdg_toplevel(const WindowAttributes& attributes) {
  WaylandShared& s = *m_w;
  m_xdg_surface = xdg_wm_base_get_xdg_surface(s.wm_base, m_surface);
  xdg_surface_add_listener(m_xdg_surface, &kXdgSurfaceListener, this);
  m_toplevel = xdg_surface_get_toplevel(m_xdg_surface);
  xdg_toplevel_add_listener(m_toplevel, &kToplevelListener, this);
  xdg_toplevel_set_title(m_toplevel, attributes.title.c_str());
  if (attributes.app_id) xdg_toplevel_set_app_id(m_toplevel, attributes.app_id->c_str());
  if (s.decoration_manager) {
    // xdg-decoration treats it as an error to create this object once the toplevel has a buffer,
    // so it is made before the first frame.
    m_decoration =
        zxdg_decoration_manager_v1_get_toplevel_decoration(s.decoration_manager, m_toplevel);
    zxdg_toplevel_decoration_v1_add_listener(m_decoration, &kDecorationListener, this);
    zxdg_toplevel_decoration_v1_set_mode(
        m_decoration, m_decorated ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                  : ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
  }
  apply_size_limits();
  wl_surface_commit(m_surface);
}

// libdecor owns the xdg_surface of a framed window, so m_xdg_surface is null there and the frame
// is asked instead. A pop-up returns its own, which lets a submenu use it as parent.
xdg_surface* WaylandWindow::xdg_surface_for_popups() const {
  if (m_frame) return m_w->libs->decor->libdecor_frame_get_xdg_surface(m_frame);
  return m_xdg_surface;
}

// Describes size and place from the current m_logical, anchor and parent size, so the first
// placement and later repositioning share it. The caller destroys the result.
xdg_positioner* WaylandWindow::popup_positioner() const {
  xdg_positioner* positioner = xdg_wm_base_create_positioner(m_w->wm_base);
  xdg_positioner_set_size(positioner, std::max(1, to_int(m_logical.width)),
                          std::max(1, to_int(m_logical.height)));
  // The anchor may not leave the parent's window geometry.
  LogicalSize parent{1, 1};
  // A parent that is no longer listed counts as 1×1, which moves the anchor to 0,0.
  if (auto it = m_w->windows.find(m_popup_parent); it != m_w->windows.end())
    parent = it->second->logical_size();
  // Keeps the 1×1 anchor rectangle inside the parent. For a parent 800 wide the last allowed x is
  // 799: an anchor at 900 becomes 799, and one at -5 becomes 0 in to_int.
  const int32_t x = std::min(to_int(m_popup_anchor.x), std::max(0, to_int(parent.width) - 1));
  const int32_t y = std::min(to_int(m_popup_anchor.y), std::max(0, to_int(parent.height) - 1));
  xdg_positioner_set_anchor_rect(positioner, x, y, 1, 1);
  // Together with the gravity, this puts the pop-up's top left corner on the anchor, with the
  // pop-up extending right and down.
  xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  // Where the pop-up would leave the screen, the compositor may flip it to the other side of the
  // anchor or, failing that, slide it. Resizing is not allowed, so the menu keeps its full size.
  xdg_positioner_set_constraint_adjustment(positioner,
                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                               XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y |
                                               XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X |
                                               XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
  return positioner;
}

Result<void> WaylandWindow::make_xdg_popup(const WindowAttributes& attributes) {
  WaylandShared& s = *m_w;
  const auto parent = s.windows.find(*attributes.popup_parent);
  // Checked before any role object is made for the pop-up. A parent without an xdg_surface cannot
  // carry one.
  if (parent == s.windows.end() || !parent->second->xdg_surface_for_popups())
    return fail(ErrorKind::invalid_input, "the pop-up's parent window is gone");
  m_popup_parent = *attributes.popup_parent;
  m_popup_anchor = attributes.popup_anchor;
  m_xdg_surface = xdg_wm_base_get_xdg_surface(s.wm_base, m_surface);
  xdg_surface_add_listener(m_xdg_surface, &kXdgSurfaceListener, this);
  xdg_positioner* positioner = popup_positioner();
  m_popup =
      xdg_surface_get_popup(m_xdg_surface, parent->second->xdg_surface_for_popups(), positioner);
  // The compositor copies the rules when the pop-up is created, so the positioner is no longer
  // needed.
  xdg_positioner_destroy(positioner);
  xdg_popup_add_listener(m_popup, &kPopupListener, this);
  // The grab sends a press outside the menu to the compositor, which then
  // dismisses it; it needs the serial of a recent press (the one that
  // opened the menu). Without one the menu shows ungrabbed.
  for (auto& seat : s.seats) {
    if (!seat->seat()) continue;
    if (auto serial = seat->last_press_serial()) {
      // The grab has to precede the commit below, because xdg-shell refuses it once the pop-up is
      // mapped. The first seat with a press serial gets it.
      xdg_popup_grab(m_popup, seat->seat(), *serial);
      break;
    }
  }
  wl_surface_commit(m_surface);
  return {};
}

// Needs m_w->decor to exist, which create ensures by calling decor_context first. libdecor makes
// the xdg_surface and toplevel itself, so m_xdg_surface and m_toplevel stay null and later methods
// branch on m_frame.
void WaylandWindow::make_decor_frame(const WindowAttributes& attributes) {
  const auto& decor = *m_w->libs->decor;
  m_frame = decor.libdecor_decorate(m_w->decor, m_surface, &kDecorFrameInterface, this);
  decor.libdecor_frame_set_title(m_frame, attributes.title.c_str());
  if (attributes.app_id) decor.libdecor_frame_set_app_id(m_frame, attributes.app_id->c_str());
  apply_size_limits();
  decor.libdecor_frame_map(m_frame);  // the first commit
}

// Tells libdecor the current content size. The configuration is the one being answered, or null
// when the window changes its size or limits on its own.
void WaylandWindow::commit_decor_state(libdecor_configuration* configuration) {
  const auto& decor = *m_w->libs->decor;
  libdecor_state* state = decor.libdecor_state_new(std::max(1, to_int(m_logical.width)),
                                                   std::max(1, to_int(m_logical.height)));
  decor.libdecor_frame_commit(m_frame, state, configuration);
  decor.libdecor_state_free(state);
}

// Does in one step what toplevel_configure and surface_configure do in two: libdecor delivers size
// and states together, so nothing is kept pending.
void WaylandWindow::decor_configure(libdecor_configuration* configuration) {
  const auto& decor = *m_w->libs->decor;
  int width = 0, height = 0;
  std::optional<LogicalSize> size;
  // The content size leaves out the title bar. When the compositor offers none, the size stays
  // empty and configured_with decides.
  if (decor.libdecor_configuration_get_content_size(configuration, m_frame, &width, &height) &&
      width > 0 && height > 0)
    size = LogicalSize{double(width), double(height)};
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  decor.libdecor_configuration_get_window_state(configuration, &state);
  configured_with(size, state & LIBDECOR_WINDOW_STATE_MAXIMIZED,
                  state & LIBDECOR_WINDOW_STATE_FULLSCREEN, state & LIBDECOR_WINDOW_STATE_ACTIVE);
  // Must follow configured_with, so that the size committed is the one settled there, not the one
  // from before.
  commit_decor_state(configuration);  // acknowledges the configure
}

// Takes the window out of the shared map and the redraw list, so that no id there leads to a dead
// window. Objects then go in reverse order of dependence: decoration before toplevel, role before
// xdg_surface, and the wl_surface after them. xdg-shell makes it an error to destroy an
// xdg_surface before its role object.
WaylandWindow::~WaylandWindow() {
  m_w->windows.erase(m_id);
  std::erase(m_w->redraw_requests, m_id);
  if (m_attention_token) xdg_activation_token_v1_destroy(m_attention_token);
  if (m_frame_callback) wl_callback_destroy(m_frame_callback);
  if (m_fractional_scale) wp_fractional_scale_v1_destroy(m_fractional_scale);
  if (m_viewport) wp_viewport_destroy(m_viewport);
  if (m_decoration) zxdg_toplevel_decoration_v1_destroy(m_decoration);
  if (m_frame) m_w->libs->decor->libdecor_frame_unref(m_frame);
  if (m_toplevel) xdg_toplevel_destroy(m_toplevel);
  if (m_popup) xdg_popup_destroy(m_popup);
  if (m_xdg_surface) xdg_surface_destroy(m_xdg_surface);
  if (m_surface) wl_surface_destroy(m_surface);
  if (m_cursor_buffer) wl_buffer_destroy(m_cursor_buffer);
  // Sends the destroy requests now; otherwise they would wait in the client's buffer and the
  // window could linger on screen.
  m_w->flush();
}

// Derived on each call and not stored, so it cannot disagree with the logical size and the scale.
PhysicalSize WaylandWindow::inner_size() const {
  return to_physical(m_logical, m_scale);
}

// When the window spans several outputs, the first one in the shared list wins, however little of
// the window it shows.
std::optional<MonitorInfo> WaylandWindow::current_monitor() const {
  for (auto& output : m_w->outputs)
    if (m_outputs.contains(output->output)) return output->info;
  return std::nullopt;
}

// Limits are stored as they were given, and a physical one is converted with the scale in force at
// the call.
std::optional<LogicalSize> WaylandWindow::limit(const std::optional<Size>& size) const {
  if (!size) return std::nullopt;
  if (auto* logical = std::get_if<LogicalSize>(&*size)) return *logical;
  return to_logical(std::get<PhysicalSize>(*size), m_scale);
}

// The maximum is applied last and so wins a conflict: a minimum of 500 with a maximum of 400 gives
// 400. A maximum of 0 leaves that side unbounded.
LogicalSize WaylandWindow::within_limits(LogicalSize size) const {
  if (auto min = limit(m_min_size)) {
    size.width = std::max(size.width, min->width);
    size.height = std::max(size.height, min->height);
  }
  if (auto max = limit(m_max_size)) {
    if (max->width > 0) size.width = std::min(size.width, max->width);
    if (max->height > 0) size.height = std::min(size.height, max->height);
  }
  return size;
}

// Passes the limits on as whole logical sizes, with 0 for no limit as in xdg-shell.
void WaylandWindow::apply_size_limits() {
  if (m_popup) return;  // a pop-up has no toplevel to limit
  std::optional<LogicalSize> min = limit(m_min_size), max = limit(m_max_size);
  // A fixed size is expressed as equal limits: at 640×480 both become 640×480. They must therefore
  // be sent again whenever a fixed window changes size.
  if (!m_resizable) min = max = m_logical;
  int32_t min_w = min ? to_int(min->width) : 0, min_h = min ? to_int(min->height) : 0;
  int32_t max_w = max ? to_int(max->width) : 0, max_h = max ? to_int(max->height) : 0;
  if (m_frame) {
    const auto& decor = *m_w->libs->decor;
    decor.libdecor_frame_set_min_content_size(m_frame, min_w, min_h);
    decor.libdecor_frame_set_max_content_size(m_frame, max_w, max_h);
    if (m_resizable)
      decor.libdecor_frame_set_capabilities(m_frame, LIBDECOR_ACTION_RESIZE);
    else
      decor.libdecor_frame_unset_capabilities(m_frame, LIBDECOR_ACTION_RESIZE);
    // libdecor hands limits to the compositor when the frame commits.
    if (m_configured) commit_decor_state(nullptr);
    return;
  }
  xdg_toplevel_set_min_size(m_toplevel, min_w, min_h);
  xdg_toplevel_set_max_size(m_toplevel, max_w, max_h);
}

// After creation, m_logical changes only here. The minimum and maximum are not applied, so callers
// that want them run within_limits first.
void WaylandWindow::set_logical_size(LogicalSize size) {
  size.width = std::max(1.0, size.width);
  size.height = std::max(1.0, size.height);
  PhysicalSize before = inner_size();
  m_logical = size;
  if (m_viewport && m_fractional_120ths)
    wp_viewport_set_destination(m_viewport, std::max(1, to_int(size.width)),
                                std::max(1, to_int(size.height)));
  // Compares pixels, not logical units, so a change that leaves the pixel size the same causes
  // neither an event nor a redraw.
  if (inner_size() != before) {
    m_w->push(m_id, Resized{inner_size()});
    request_redraw();
  }
}

void WaylandWindow::request_inner_size(const Size& size) {
  LogicalSize logical;
  if (auto* value = std::get_if<LogicalSize>(&size))
    logical = *value;
  else
    logical = to_logical(std::get<PhysicalSize>(size), m_scale);
  if (m_popup) {
    // A pop-up takes the size it asks for, placed again for it.
    set_logical_size(logical);
    // Older pop-up objects do not know this request, and sending it would be a protocol error.
    // There the pop-up takes the new size without being placed again. The token only numbers the
    // requests; popup_repositioned ignores it.
    if (xdg_popup_get_version(m_popup) >= XDG_POPUP_REPOSITION_SINCE_VERSION) {
      xdg_positioner* positioner = popup_positioner();
      xdg_popup_reposition(m_popup, positioner, ++m_popup_token);
      xdg_positioner_destroy(positioner);
    }
    m_w->flush();
    return;
  }
  // A tiled window keeps the size the compositor gave it.
  if (m_maximized || m_fullscreen) return;
  set_logical_size(within_limits(logical));
  // Recorded here too, so that leaving a later maximised state returns to this size and not to an
  // earlier one.
  m_floating_size = m_logical;
  // A fixed window's limits equal its size, so they have to move with it or the compositor would
  // hold it to the old size.
  if (!m_resizable) apply_size_limits();
  if (m_frame && m_configured) commit_decor_state(nullptr);
}

void WaylandWindow::set_min_inner_size(const std::optional<Size>& size) {
  m_min_size = size;
  apply_size_limits();
  request_redraw();  // the limits take effect with the next frame's commit
}

void WaylandWindow::set_max_inner_size(const std::optional<Size>& size) {
  m_max_size = size;
  apply_size_limits();
  request_redraw();
}

// Turning this off locks the window at its present size. The stored minimum and maximum are kept,
// and apply again when it is turned back on.
void WaylandWindow::set_resizable(bool resizable) {
  m_resizable = resizable;
  apply_size_limits();
  request_redraw();
}

void WaylandWindow::set_title(const std::string& title) {
  // A pop-up has neither frame nor toplevel, so there is no object to take a title.
  if (m_popup) return;
  if (m_frame)
    m_w->libs->decor->libdecor_frame_set_title(m_frame, title.c_str());
  else
    xdg_toplevel_set_title(m_toplevel, title.c_str());
  m_w->flush();
}

void WaylandWindow::set_decorations(bool decorations) {
  m_decorated = decorations;
  // A libdecor frame keeps its title bar: libdecor 0.1 crashes hiding it on
  // a compositor that draws no decorations itself, the only kind it serves.
  if (!m_decoration) return;
  zxdg_toplevel_decoration_v1_set_mode(m_decoration,
                                       decorations ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                                                   : ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
  m_w->flush();
}

void WaylandWindow::set_minimized(bool minimized) {
  if (m_popup) return;
  // Wayland can only minimise; the user brings the window back.
  if (minimized && m_frame)
    m_w->libs->decor->libdecor_frame_set_minimized(m_frame);
  else if (minimized)
    xdg_toplevel_set_minimized(m_toplevel);
  m_w->flush();
}

// Only asks the compositor. m_maximized changes when the answer arrives in configured_with, so it
// still holds the old state when this returns.
void WaylandWindow::set_maximized(bool maximized) {
  if (m_popup) return;
  if (m_frame && maximized)
    m_w->libs->decor->libdecor_frame_set_maximized(m_frame);
  else if (m_frame)
    m_w->libs->decor->libdecor_frame_unset_maximized(m_frame);
  else if (maximized)
    xdg_toplevel_set_maximized(m_toplevel);
  else
    xdg_toplevel_unset_maximized(m_toplevel);
  m_w->flush();
}

// Serves both the token handed over at creation and the one fetched for an attention request.
// Without the activation protocol the token is dropped.
void WaylandWindow::activate_with(const std::string& token) {
  if (!m_w->activation) return;
  xdg_activation_v1_activate(m_w->activation, token.c_str(), m_surface);
}

void WaylandWindow::request_user_attention() {
  // Without activation the compositor offers no way to ask for attention.
  if (!m_w->activation || m_attention_token) return;
  // A token stored here marks a request under way, and further calls do nothing until
  // activation_token_done clears it.
  m_attention_token = xdg_activation_v1_get_activation_token(m_w->activation);
  xdg_activation_token_v1_add_listener(m_attention_token, &kAttentionListener, this);
  xdg_activation_token_v1_set_surface(m_attention_token, m_surface);
  xdg_activation_token_v1_commit(m_attention_token);
  m_w->flush();
}

void WaylandWindow::activation_token_done(xdg_activation_token_v1* token, const char* value) {
  if (token != m_attention_token) return;
  // Clearing the member lets the next attention request start and keeps the destructor from
  // destroying the token twice.
  xdg_activation_token_v1_destroy(std::exchange(m_attention_token, nullptr));
  if (value && *value) activate_with(value);
}

WaylandWindow::CursorChoice WaylandWindow::cursor() const {
  CursorChoice choice;
  choice.visible = m_cursor_visible;
  choice.icon = m_cursor_icon;
  // The flag decides, not the buffer: after a return to a named icon the old image buffer still
  // exists. The window keeps ownership of the buffer it hands out here.
  if (m_custom_cursor) {
    choice.custom = m_cursor_buffer;
    choice.hotspot_x = m_cursor_hotspot_x;
    choice.hotspot_y = m_cursor_hotspot_y;
  }
  return choice;
}

void WaylandWindow::set_cursor(CursorIcon icon) {
  m_cursor_icon = icon;
  m_custom_cursor = false;
  m_w->cursor_changed(m_id);
  m_w->flush();
}

Result<void> WaylandWindow::set_cursor_image(const CustomCursor& cursor) {
  KIV_TRY(check_custom_cursor(cursor));
  auto pixels = premultiplied_argb(cursor.rgba);
  wl_buffer* buffer = KIV_TRY(make_shm_buffer(*m_w, cursor.width, cursor.height, pixels));
  // The old buffer goes only after the new one was made, so a failure above leaves the current
  // cursor as it was.
  if (m_cursor_buffer) wl_buffer_destroy(m_cursor_buffer);
  m_cursor_buffer = buffer;
  m_cursor_hotspot_x = static_cast<int32_t>(cursor.hotspot_x);
  m_cursor_hotspot_y = static_cast<int32_t>(cursor.hotspot_y);
  m_custom_cursor = true;
  m_w->cursor_changed(m_id);
  m_w->flush();
  return {};
}

void WaylandWindow::set_cursor_visible(bool visible) {
  m_cursor_visible = visible;
  m_w->cursor_changed(m_id);
  m_w->flush();
}

Result<void> WaylandWindow::set_cursor_hittest(bool hittest) {
  if (hittest) {
    // A null region stands for the whole surface. The empty region in the other branch accepts no
    // input, so presses go to whatever lies below.
    wl_surface_set_input_region(m_surface, nullptr);
  } else {
    wl_region* empty = wl_compositor_create_region(m_w->compositor);
    wl_surface_set_input_region(m_surface, empty);
    // The surface copies the region when it is set, so it can be destroyed at once.
    wl_region_destroy(empty);
  }
  request_redraw();  // the region takes effect with the next frame's commit
  return {};
}

// The compositor carries out the move and demands the serial of a button press. The first seat
// that reports one for this window is used, and without one the call fails.
Result<void> WaylandWindow::drag_window() {
  if (m_popup) return fail(ErrorKind::unsupported, "a pop-up menu cannot be moved");
  for (auto& seat : m_w->seats) {
    if (!seat->seat()) continue;
    if (auto serial = seat->press_serial_on(m_id)) {
      if (m_frame)
        m_w->libs->decor->libdecor_frame_move(m_frame, seat->seat(), *serial);
      else
        xdg_toplevel_move(m_toplevel, seat->seat(), *serial);
      m_w->flush();
      return {};
    }
  }
  return fail(ErrorKind::invalid_input, "no pointer button is held on the window");
}

void WaylandWindow::set_ime_allowed(bool allowed) {
  m_ime_allowed = allowed;
  m_w->ime_changed(m_id);
  m_w->flush();
}

void WaylandWindow::set_ime_cursor_area(PhysicalPosition position, PhysicalSize size) {
  // Stored in physical pixels; WaylandTextInput::send_state divides by the scale when it sends the
  // area.
  m_ime_area = {position, size};
  m_w->ime_changed(m_id);
  m_w->flush();
}

void WaylandWindow::request_redraw() {
  // The flag keeps the id from being queued again while a redraw is already pending.
  if (m_redraw_pending) return;
  // A frame is on its way to the screen: draw again when the compositor
  // says it is time, not sooner.
  if (m_frame_callback) {
    m_redraw_after_frame = true;
    return;
  }
  m_redraw_pending = true;
  m_w->redraw_requests.push_back(m_id);
}

// Has to run before the commit that presents the frame, since the callback request takes effect
// with that commit. Until frame_done, request_redraw only makes a note.
void WaylandWindow::pre_present_notify() {
  if (m_frame_callback) return;
  m_frame_callback = wl_surface_frame(m_surface);
  wl_callback_add_listener(m_frame_callback, &kFrameListener, this);
}

void WaylandWindow::frame_done() {
  // The callback must be cleared before request_redraw runs; with it still set, that call would
  // merely set m_redraw_after_frame again and queue nothing.
  if (m_frame_callback) wl_callback_destroy(std::exchange(m_frame_callback, nullptr));
  if (std::exchange(m_redraw_after_frame, false)) request_redraw();
}

// Only records the offer. xdg-shell completes a group of such events with the xdg_surface
// configure, and surface_configure applies them then. A width or height of 0 leaves the choice to
// the window, so no size is stored.
void WaylandWindow::toplevel_configure(int32_t width, int32_t height, wl_array* states) {
  m_pending_size.reset();
  if (width > 0 && height > 0) m_pending_size = LogicalSize{double(width), double(height)};
  // Each event lists every state in force, so one that is not listed has ended.
  m_pending_maximized = m_pending_fullscreen = m_pending_activated = false;
  if (!states) return;
  const auto* state = static_cast<const uint32_t*>(states->data);
  // The array's size is in bytes: 12 bytes hold three states.
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED) m_pending_maximized = true;
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) m_pending_fullscreen = true;
    if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) m_pending_activated = true;
  }
}

void WaylandWindow::surface_configure(uint32_t serial) {
  // Acknowledged before any commit made in response, which is how the compositor matches the new
  // frame to this configure.
  xdg_surface_ack_configure(m_xdg_surface, serial);
  configured_with(m_pending_size, m_pending_maximized, m_pending_fullscreen, m_pending_activated);
}

// Settles size, tiling and focus for plain, framed and pop-up windows alike. The tiling flags are
// set first because the choice of size depends on them.
void WaylandWindow::configured_with(std::optional<LogicalSize> offered, bool maximized,
                                    bool fullscreen, bool activated) {
  bool first = !m_configured;
  m_configured = true;
  m_maximized = maximized;
  m_fullscreen = fullscreen;
  if (offered) {
    LogicalSize size = *offered;
    // The compositor's size is a suggestion for a floating window; a tiled
    // one takes it exactly.
    if (!m_maximized && !m_fullscreen) {
      // A fixed window that floats ignores the offered size and keeps its own.
      if (!m_resizable) size = m_logical;
      size = within_limits(size);
    }
    set_logical_size(size);
  } else if (!m_maximized && !m_fullscreen && m_floating_size) {
    // Back from maximised or fullscreen: the compositor leaves the size to
    // the window, which takes its floating size again.
    set_logical_size(*m_floating_size);
  }
  // Updated only while floating, so a tiled size never replaces it. A 640×480 window maximised to
  // 1920×1080 still holds 640×480 here and returns to it when the compositor offers no size.
  if (!m_maximized && !m_fullscreen) m_floating_size = m_logical;
  // A configure also arrives for reasons other than focus, so the event is queued only on a real
  // change.
  if (activated != m_activated) {
    m_activated = activated;
    m_w->push(m_id, Focused{m_activated});
  }
  // The first configure reports the size even if it matches the requested one, so the window's
  // user always learns the starting size.
  if (first) m_w->push(m_id, Resized{inner_size()});
  // Wanted even when nothing changed, because the acknowledgement takes effect only with a commit,
  // and the next frame makes one.
  request_redraw();
}

void WaylandWindow::output_entered(wl_output* output) {
  // libdecor binds the outputs too; the surface enters its objects as well.
  if (!m_w->find_output(output)) return;
  m_outputs.insert(output);
  update_scale();
}

void WaylandWindow::output_left(wl_output* output) {
  // An output that was never recorded, such as one of libdecor's own objects, erases nothing and
  // leaves the scale alone.
  if (m_outputs.erase(output)) update_scale();
}

void WaylandWindow::preferred_scale(uint32_t scale_120ths) {
  // Kept in 120ths, so 180 means 1.5. Once a value has arrived, update_scale prefers it to the
  // outputs' own scales.
  m_fractional_120ths = scale_120ths;
  update_scale();
}

// Chooses by how exact the source is: the compositor's fractional value, then the outputs the
// surface is on, and the largest known scale while it is on none. Across outputs of scale 1 and 2
// the result is 2, which keeps the window sharp on the denser one.
void WaylandWindow::update_scale() {
  double scale = 1;
  if (m_fractional_120ths) {
    scale = scale_from_120ths(*m_fractional_120ths);
  } else if (m_outputs.empty()) {
    scale = m_w->largest_output_scale();
  } else {
    for (auto& output : m_w->outputs)
      if (m_outputs.contains(output->output)) scale = std::max(scale, output->info.scale_factor);
  }
  set_scale(scale);
}

// The logical size stays and the pixel size follows: 800×600 at scale 1 becomes 1200×900 pixels at
// 1.5. The scale event is queued before the size event, so a handler knows the new scale when the
// new size reaches it.
void WaylandWindow::set_scale(double scale) {
  if (scale == m_scale) return;
  m_scale = scale;
  apply_scale_to_surface();
  m_w->push(m_id, ScaleFactorChanged{scale});
  m_w->push(m_id, Resized{inner_size()});
  m_w->cursor_changed(m_id);
  request_redraw();
}

void WaylandWindow::apply_scale_to_surface() {
  if (m_viewport && m_fractional_120ths) {
    // Buffer scales are whole numbers, so a fractional scale leaves this at 1 and lets the
    // viewport do the mapping: at 1.5, a 1200×900 buffer is shown on an 800×600 surface.
    wl_surface_set_buffer_scale(m_surface, 1);
    wp_viewport_set_destination(m_viewport, std::max(1, to_int(m_logical.width)),
                                std::max(1, to_int(m_logical.height)));
  } else if (wl_surface_get_version(m_surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
    // Without a fractional value the compositor divides the buffer by this factor. The cast drops
    // any fraction, and the factor is at least 1 because the protocol refuses lower ones.
    wl_surface_set_buffer_scale(m_surface, std::max(1, static_cast<int32_t>(m_scale)));
  }
}

}  // namespace kiv::window::detail
