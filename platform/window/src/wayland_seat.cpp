/*
 * Turns one seat's keyboard and pointer events into window events and sets the cursor image. The C
 * listeners get the WaylandSeat back from their data pointer, and capabilities creates and
 * releases the devices. Enter events record the focused window by id; later events look the id up
 * again, because the window may be gone by then. Key repeats are timed here: key arms them,
 * next_repeat tells when one is due and fire_repeats sends it. Scroll values gather in m_scroll
 * until pointer_frame sends them together.
 */
#include "wayland_seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "cursor_images.h"
#include "wayland_window.h"

namespace kiv::window::detail {

namespace {

// Older compositors report a wheel notch as 10 units of scroll.
constexpr double kWheelUnitsPerNotch = 10;
constexpr double kValue120PerNotch = 120;
constexpr int32_t kDefaultCursorSize = 24;

// The cursors by the compositor's names, in `CursorIcon` order.
constexpr uint32_t kCursorShapes[] = {
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT,     WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_TEXT,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_POINTER,     WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_GRAB,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_GRABBING,    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_MOVE,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_CROSSHAIR,   WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_NOT_ALLOWED,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_WAIT,        WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_PROGRESS,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_HELP,        WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_EW_RESIZE,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_NS_RESIZE,   WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_NESW_RESIZE,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_NWSE_RESIZE, WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_COL_RESIZE,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_ROW_RESIZE,  WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_ZOOM_IN,
    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_ZOOM_OUT,    WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_ALL_SCROLL,
};
// Catches a change in the number of icons, but not in their order, which must be kept by hand:
// apply_cursor indexes the table by the enum's value.
static_assert(std::size(kCursorShapes) == static_cast<size_t>(CursorIcon::all_scroll) + 1);

WaylandSeat& seat_of(void* data) {
  return *static_cast<WaylandSeat*>(data);
}

void seat_capabilities(void* data, wl_seat*, uint32_t capabilities) {
  seat_of(data).capabilities(capabilities);
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seat_capabilities, seat_name};

void keyboard_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  seat_of(data).keymap(format, fd, size);
}
void keyboard_enter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
  seat_of(data).keyboard_enter(surface);
}
void keyboard_leave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  seat_of(data).keyboard_leave();
}
void keyboard_key(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key,
                  uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) seat_of(data).note_key_serial(serial);
  seat_of(data).key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void keyboard_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                        uint32_t locked, uint32_t group) {
  seat_of(data).modifiers(depressed, latched, locked, group);
}
void keyboard_repeat_info(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  seat_of(data).repeat_info(rate, delay);
}
const wl_keyboard_listener kKeyboardListener = {keyboard_keymap,    keyboard_enter,
                                                keyboard_leave,     keyboard_key,
                                                keyboard_modifiers, keyboard_repeat_info};

void pointer_enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                   wl_fixed_t y) {
  seat_of(data).pointer_enter(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  seat_of(data).pointer_leave();
}
void pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  seat_of(data).pointer_motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointer_button(void* data, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button,
                    uint32_t state) {
  seat_of(data).pointer_button(serial, time, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
void pointer_axis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
  auto& seat = seat_of(data);
  seat.axis(axis, wl_fixed_to_double(value));
  // Pointers too old to send frame events would never reach pointer_frame, so each of their axis
  // events is closed as a frame of its own.
  if (!seat.pointer_has_frames()) seat.pointer_frame();
}
void pointer_frame(void* data, wl_pointer*) {
  seat_of(data).pointer_frame();
}
void pointer_axis_source(void* data, wl_pointer*, uint32_t source) {
  seat_of(data).axis_source(source);
}
void pointer_axis_stop(void* data, wl_pointer*, uint32_t, uint32_t axis) {
  seat_of(data).axis_stop(axis);
}
void pointer_axis_discrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
  seat_of(data).axis_discrete(axis, discrete);
}
void pointer_axis_value120(void* data, wl_pointer*, uint32_t axis, int32_t value120) {
  seat_of(data).axis_value120(axis, value120);
}
const wl_pointer_listener kPointerListener = {
    pointer_enter,         pointer_leave,        pointer_motion,      pointer_button,
    pointer_axis,          pointer_frame,        pointer_axis_source, pointer_axis_stop,
    pointer_axis_discrete, pointer_axis_value120};

MouseInput mouse_input(uint32_t button, bool pressed) {
  MouseInput input;
  input.pressed = pressed;
  // The raw code is kept next to the mapped button, so that buttons reported as other can still be
  // told apart.
  input.number = static_cast<uint16_t>(button);
  switch (button) {
    case BTN_LEFT:
      input.button = MouseButton::left;
      break;
    case BTN_RIGHT:
      input.button = MouseButton::right;
      break;
    case BTN_MIDDLE:
      input.button = MouseButton::middle;
      break;
    case BTN_SIDE:
    case BTN_BACK:
      input.button = MouseButton::back;
      break;
    case BTN_EXTRA:
    case BTN_FORWARD:
      input.button = MouseButton::forward;
      break;
    default:
      input.button = MouseButton::other;
      break;
  }
  return input;
}

// Index 0 is vertical and 1 horizontal in the scroll arrays; pointer_frame reads them as dy and
// dx.
int axis_index(uint32_t axis) {
  return axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? 1 : 0;
}

}  // namespace

// The text input and the drop target start without a protocol object, so both pointers are set
// even if no attach call follows. The attach methods replace these objects with connected ones.
WaylandSeat::WaylandSeat(WaylandShared& shared, wl_seat* seat, uint32_t global_name)
    : m_w(&shared),
      m_seat(seat),
      m_global_name(global_name),
      m_xkb(shared.libs->k),
      m_text_input(std::make_unique<WaylandTextInput>(shared, nullptr)),
      m_drop(std::make_unique<WaylandDrop>(shared, nullptr)) {
  if (m_seat) wl_seat_add_listener(m_seat, &kSeatListener, this);
}

void WaylandSeat::attach_data_device(wl_data_device_manager* manager) {
  if (!m_seat || !manager) return;
  m_drop =
      std::make_unique<WaylandDrop>(*m_w, wl_data_device_manager_get_data_device(manager, m_seat));
}

void WaylandSeat::attach_cursor_shape(wp_cursor_shape_manager_v1* manager) {
  // Manager and pointer may come in either order. The manager is kept for pointers that
  // capabilities creates later, and a pointer that exists already gets its shape device here.
  m_cursor_shape_manager = manager;
  if (m_pointer && !m_cursor_shape)
    m_cursor_shape = wp_cursor_shape_manager_v1_get_pointer(manager, m_pointer);
}

void WaylandSeat::attach_text_input(zwp_text_input_manager_v3* manager) {
  if (!m_seat || !manager) return;
  m_text_input = std::make_unique<WaylandTextInput>(
      *m_w, zwp_text_input_manager_v3_get_text_input(manager, m_seat));
}

WaylandSeat::~WaylandSeat() {
  // The text input and data device were made from the seat, so they go before it, as do the
  // keyboard and the pointer.
  m_text_input.reset();
  m_drop.reset();
  release_keyboard();
  release_pointer();
  if (m_seat) {
    if (wl_seat_get_version(m_seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
      wl_seat_release(m_seat);
    else
      wl_seat_destroy(m_seat);
  }
}

void WaylandSeat::release_keyboard() {
  // Runs even without a keyboard object. It stops the repeat and tells the focused window that no
  // modifiers are held.
  keyboard_leave();
  if (!m_keyboard) return;
  if (wl_keyboard_get_version(m_keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(m_keyboard);
  else
    wl_keyboard_destroy(m_keyboard);
  m_keyboard = nullptr;
}

void WaylandSeat::release_pointer() {
  // The shape device belongs to the pointer, and the cursor surface may show a buffer of one of
  // the themes, so both go before what they depend on.
  if (m_cursor_shape) wp_cursor_shape_device_v1_destroy(std::exchange(m_cursor_shape, nullptr));
  if (m_cursor_surface) wl_surface_destroy(std::exchange(m_cursor_surface, nullptr));
  if (m_w->libs->cursor)
    for (auto& [size, theme] : m_themes) m_w->libs->cursor->wl_cursor_theme_destroy(theme);
  m_themes.clear();
  if (m_pointer) {
    if (wl_pointer_get_version(m_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
      wl_pointer_release(m_pointer);
    else
      wl_pointer_destroy(m_pointer);
    m_pointer = nullptr;
  }
  m_pointer_focus = 0;
  m_buttons_held = 0;
  m_press_serial.reset();
}

void WaylandSeat::capabilities(uint32_t capabilities) {
  bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  // The event carries the full set of capabilities and may come again when one of them changes. A
  // device that exists already is kept, so it is not bound twice.
  if (keyboard && !m_keyboard && m_seat) {
    m_keyboard = wl_seat_get_keyboard(m_seat);
    wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
  } else if (!keyboard && m_keyboard) {
    release_keyboard();
  }
  if (pointer && !m_pointer && m_seat) {
    m_pointer = wl_seat_get_pointer(m_seat);
    wl_pointer_add_listener(m_pointer, &kPointerListener, this);
    if (m_cursor_shape_manager)
      m_cursor_shape = wp_cursor_shape_manager_v1_get_pointer(m_cursor_shape_manager, m_pointer);
  } else if (!pointer && m_pointer) {
    release_pointer();
  }
}

// ---- keyboard

void WaylandSeat::keymap(uint32_t format, int fd, uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    // The mapping is private because newer versions of wl_seat do not allow a shared one. An empty
    // keymap was ruled out above, as mmap refuses a length of zero.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // A keymap that does not compile leaves the previous one in place.
      (void)m_xkb.set_keymap(std::string_view(static_cast<const char*>(text), size));
      munmap(text, size);
    }
  }
  // The descriptor belongs to the client once the event arrives, so it is closed on each path,
  // also for a format that is not read.
  close(fd);
}

void WaylandSeat::keyboard_enter(wl_surface* surface) {
  WaylandWindow* window = m_w->find_surface(surface);
  if (!window) return;
  m_keyboard_focus = window->id();
  // The window was told of an empty set when it last lost the focus, and m_modifiers follows the
  // keyboard even without a focused window, so the current set is sent on entry.
  m_w->push(m_keyboard_focus, ModifiersChanged{m_modifiers});
}

void WaylandSeat::keyboard_leave() {
  // The release of a key still held now will not be reported here, so without this the repeat
  // would stay armed.
  m_repeat_key.reset();
  m_xkb.reset_compose();
  // The window hears that nothing is held, while m_modifiers keeps its value for the next
  // keyboard_enter.
  if (m_keyboard_focus && m_w->find(m_keyboard_focus))
    m_w->push(m_keyboard_focus, ModifiersChanged{});
  m_keyboard_focus = 0;
}

void WaylandSeat::key(uint32_t evdev, bool pressed) {
  if (!m_keyboard_focus || !m_w->find(m_keyboard_focus)) return;
  m_w->push(m_keyboard_focus, KeyboardInput{m_xkb.translate(evdev, pressed, false)});
  // The latest repeating key takes over the timer. Pressing a key that does not repeat leaves a
  // running repeat alone, and so does releasing a key other than m_repeat_key.
  if (pressed && m_repeat_rate > 0 && m_xkb.repeats(evdev)) {
    m_repeat_key = evdev;
    m_repeat_next = Clock::now() + m_repeat_delay;
  } else if (!pressed && m_repeat_key == evdev) {
    m_repeat_key.reset();
  }
}

void WaylandSeat::modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  // The translator is updated before the early return, because it needs the new state even when
  // the resulting modifiers are equal and no event is due.
  m_xkb.update_state(depressed, latched, locked, group);
  Modifiers now = m_xkb.modifiers();
  if (now == m_modifiers) return;
  m_modifiers = now;
  if (m_keyboard_focus && m_w->find(m_keyboard_focus))
    m_w->push(m_keyboard_focus, ModifiersChanged{now});
}

void WaylandSeat::repeat_info(int32_t rate, int32_t delay_ms) {
  m_repeat_rate = std::max(rate, 0);
  m_repeat_delay = std::chrono::milliseconds(std::max(delay_ms, 0));
  // Keeps a rule that fire_repeats relies on when it divides by the rate: while m_repeat_key is
  // set, the rate is above zero.
  if (m_repeat_rate == 0) m_repeat_key.reset();
}

std::optional<WaylandSeat::Clock::time_point> WaylandSeat::next_repeat() const {
  if (!m_repeat_key) return std::nullopt;
  return m_repeat_next;
}

void WaylandSeat::fire_repeats(Clock::time_point now) {
  if (!m_repeat_key || now < m_repeat_next) return;
  if (!m_keyboard_focus || !m_w->find(m_keyboard_focus)) {
    m_repeat_key.reset();
    return;
  }
  m_w->push(m_keyboard_focus, KeyboardInput{m_xkb.translate(*m_repeat_key, true, true)});
  // The rate is in repeats per second: 25 gives 40,000 microseconds, or 40 ms.
  auto interval = std::chrono::microseconds(1'000'000 / m_repeat_rate);
  // Counting from the time the repeat was due, not from now, keeps small delays of the loop from
  // adding up.
  m_repeat_next += interval;
  // A loop that fell behind repeats from now on rather than in a burst.
  if (m_repeat_next <= now) m_repeat_next = now + interval;
}

// ---- pointer

void WaylandSeat::pointer_enter(uint32_t serial, wl_surface* surface, double x, double y) {
  WaylandWindow* window = m_w->find_surface(surface);
  if (!window) return;
  m_pointer_focus = window->id();
  m_enter_serial = serial;
  // Scroll values and a gesture left over from the previous surface must not reach this window.
  m_scroll = {};
  m_scrolling = false;
  // The protocol leaves the cursor undefined after an enter event, and setting it takes that
  // event's serial, so this runs on each entry, after m_enter_serial is stored.
  apply_cursor();
  double scale = window->scale_factor();
  m_w->push(m_pointer_focus, CursorEntered{});
  m_w->push(m_pointer_focus, CursorMoved{x * scale, y * scale});
}

void WaylandSeat::pointer_leave() {
  if (m_pointer_focus && m_w->find(m_pointer_focus)) m_w->push(m_pointer_focus, CursorLeft{});
  m_pointer_focus = 0;
  m_buttons_held = 0;
  m_press_serial.reset();
}

void WaylandSeat::pointer_motion(double x, double y) {
  WaylandWindow* window = m_w->find(m_pointer_focus);
  if (!window) return;
  // Positions go out in physical pixels: 100.5 at scale 1.5 becomes 150.75.
  double scale = window->scale_factor();
  m_w->push(m_pointer_focus, CursorMoved{x * scale, y * scale});
}

void WaylandSeat::pointer_button(uint32_t serial, uint32_t time, uint32_t button, bool pressed) {
  if (!m_w->find(m_pointer_focus)) return;
  if (pressed) {
    // The count keeps the serial until the last button is up: after pressing left, pressing right
    // and releasing left, m_press_serial still holds the right button's serial. A release whose
    // press was not seen here leaves the count at zero. m_last_press_serial is not cleared by
    // releases.
    ++m_buttons_held;
    m_press_serial = serial;
    m_last_press_serial = serial;
  } else if (m_buttons_held > 0 && --m_buttons_held == 0) {
    m_press_serial.reset();
  }
  MouseInput input = mouse_input(button, pressed);
  input.time_ms = time;
  m_w->push(m_pointer_focus, input);
}

void WaylandSeat::axis(uint32_t axis, double value) {
  m_scroll.pixels[axis_index(axis)] += value;
  m_scroll.has_pixels = true;
}

void WaylandSeat::axis_source(uint32_t source) {
  m_scroll.source = source;
}

void WaylandSeat::axis_stop(uint32_t) {
  m_scroll.stopped = true;
}

void WaylandSeat::axis_discrete(uint32_t axis, int32_t discrete) {
  m_scroll.steps[axis_index(axis)] += discrete;
  m_scroll.has_steps = true;
}

void WaylandSeat::axis_value120(uint32_t axis, int32_t value120) {
  // Fine-grained wheels report parts of a notch: 60 adds half a step, 120 a whole one.
  m_scroll.steps[axis_index(axis)] += value120 / kValue120PerNotch;
  m_scroll.has_steps = true;
}

bool WaylandSeat::pointer_has_frames() const {
  return !m_pointer || wl_pointer_get_version(m_pointer) >= WL_POINTER_FRAME_SINCE_VERSION;
}

void WaylandSeat::pointer_frame() {
  // Emptied before the window is looked up, so that a frame without a window does not carry its
  // values into the next one.
  Scroll scroll = std::exchange(m_scroll, {});
  WaylandWindow* window = m_w->find(m_pointer_focus);
  if (!window) return;
  // Wayland scrolls down and right for positive values; here positive y is
  // a turn away from the user (up) and positive x is left.
  bool wheel = scroll.source == WL_POINTER_AXIS_SOURCE_WHEEL ||
               scroll.source == WL_POINTER_AXIS_SOURCE_WHEEL_TILT;
  // A wheel frame can carry steps and pixels for the same turn. Steps win, so the turn is counted
  // once.
  if (scroll.has_steps || (wheel && scroll.has_pixels)) {
    MouseWheel event;
    event.unit = MouseWheel::Unit::lines;
    if (scroll.has_steps) {
      event.dy = -scroll.steps[0];
      event.dx = -scroll.steps[1];
    } else {
      // One notch down, reported as 10 units, becomes -1 line.
      event.dy = -scroll.pixels[0] / kWheelUnitsPerNotch;
      event.dx = -scroll.pixels[1] / kWheelUnitsPerNotch;
    }
    if (event.dx != 0 || event.dy != 0) m_w->push(m_pointer_focus, event);
  } else if (scroll.has_pixels && (scroll.pixels[0] != 0 || scroll.pixels[1] != 0)) {
    double scale = window->scale_factor();
    MouseWheel event;
    event.unit = MouseWheel::Unit::pixels;
    event.dy = -scroll.pixels[0] * scale;
    event.dx = -scroll.pixels[1] * scale;
    // The first pixel frame opens the gesture and later ones continue it; m_scrolling lasts across
    // frames until a stop or a new pointer_enter.
    event.phase = m_scrolling ? TouchPhase::moved : TouchPhase::started;
    m_scrolling = true;
    m_w->push(m_pointer_focus, event);
  }
  // A stop with no gesture under way sends nothing. When pixels came in the same frame, their
  // event goes out first and the end follows.
  if (scroll.stopped && m_scrolling) {
    m_scrolling = false;
    MouseWheel event;
    event.unit = MouseWheel::Unit::pixels;
    event.phase = TouchPhase::ended;
    m_w->push(m_pointer_focus, event);
  }
}

// Gives a serial only while a button is held and the pointer is on this window; Wayland wants such
// a serial for requests like an interactive move.
std::optional<uint32_t> WaylandSeat::press_serial_on(WindowId window) const {
  if (m_pointer_focus != window) return std::nullopt;
  return m_press_serial;
}

void WaylandSeat::refresh_cursor(WindowId window) {
  if (m_pointer_focus == window) apply_cursor();
}

// Themes are cached by their size in pixels, so each scale has its own: 24 at scale 2 loads 48. A
// failed load is not stored and is tried again next time. The caller must have checked that
// libs->cursor is there.
wl_cursor_theme* WaylandSeat::theme_for(int32_t scale) {
  const auto& cursor = *m_w->libs->cursor;
  int32_t size = kDefaultCursorSize;
  if (const char* text = std::getenv("XCURSOR_SIZE"))
    if (int value = std::atoi(text); value > 0 && value <= 512) size = value;
  size *= scale;
  if (auto found = m_themes.find(size); found != m_themes.end()) return found->second;
  const char* name = std::getenv("XCURSOR_THEME");
  wl_cursor_theme* theme =
      cursor.wl_cursor_theme_load(name && *name ? name : nullptr, size, m_w->shm);
  if (theme) m_themes[size] = theme;
  return theme;
}

void WaylandSeat::apply_cursor() {
  WaylandWindow* window = m_w->find(m_pointer_focus);
  if (!m_pointer || !window) return;
  auto choice = window->cursor();
  if (!choice.visible) {
    // A null surface hides the pointer.
    wl_pointer_set_cursor(m_pointer, m_enter_serial, nullptr, 0, 0);
    return;
  }
  // With a shape device the compositor draws the named cursor itself; a custom image still needs
  // the surface below.
  if (m_cursor_shape && !choice.custom) {
    wp_cursor_shape_device_v1_set_shape(m_cursor_shape, m_enter_serial,
                                        kCursorShapes[static_cast<size_t>(choice.icon)]);
    return;
  }
  if (!m_cursor_surface) m_cursor_surface = wl_compositor_create_surface(m_w->compositor);
  if (choice.custom) {
    wl_surface_attach(m_cursor_surface, choice.custom, 0, 0);
    // The surface is shared with the theme cursors below, which may have left another scale on it.
    wl_surface_set_buffer_scale(m_cursor_surface, 1);
    wl_surface_damage(m_cursor_surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(m_cursor_surface);
    wl_pointer_set_cursor(m_pointer, m_enter_serial, m_cursor_surface, choice.hotspot_x,
                          choice.hotspot_y);
    return;
  }
  if (!m_w->libs->cursor || !m_w->shm) return;  // the compositor's cursor stays
  // A buffer's scale is a whole number, so it is rounded up: a window at 1.25 gets an image made
  // for scale 2.
  int32_t scale = std::max(1, static_cast<int32_t>(std::ceil(window->scale_factor())));
  wl_cursor_theme* theme = theme_for(scale);
  if (!theme) return;
  const auto& api = *m_w->libs->cursor;
  wl_cursor* cursor = nullptr;
  // The first name the theme knows wins, with left_ptr as the last resort. If that is missing too,
  // the cursor is not changed.
  for (const char* name : cursor_theme_names(choice.icon))
    if (!cursor) cursor = api.wl_cursor_theme_get_cursor(theme, name);
  if (!cursor) cursor = api.wl_cursor_theme_get_cursor(theme, "left_ptr");
  if (!cursor || cursor->image_count == 0) return;
  // An animated cursor shows its first image and stands still.
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = api.wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  wl_surface_attach(m_cursor_surface, buffer, 0, 0);
  wl_surface_set_buffer_scale(m_cursor_surface, scale);
  wl_surface_damage(m_cursor_surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(m_cursor_surface);
  // The theme gives hotspots in buffer pixels, while the request takes surface coordinates: 9 at
  // scale 2 becomes 4.
  wl_pointer_set_cursor(m_pointer, m_enter_serial, m_cursor_surface,
                        static_cast<int32_t>(image->hotspot_x) / scale,
                        static_cast<int32_t>(image->hotspot_y) / scale);
}

}  // namespace kiv::window::detail
