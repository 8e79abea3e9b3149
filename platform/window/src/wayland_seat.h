#pragma once
// One Wayland seat: its keyboard (keymap from the compositor, modifiers,
// key repeat timed by the loop since Wayland sends no repeats) and its
// pointer (crossing, motion, buttons, scrolling gathered per frame, and the
// cursor of the window under it). The listener entry points are public so
// that tests can feed them what a compositor with input devices would send.

#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "wayland_drop.h"
#include "wayland_keyboard.h"
#include "wayland_shared.h"
#include "wayland_text_input.h"

namespace kiv::window::detail {

class WaylandSeat {
 public:
  using Clock = std::chrono::steady_clock;

  // `seat` may be null (tests): then no device objects are made.
  WaylandSeat(WaylandShared& shared, wl_seat* seat, uint32_t global_name);
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;
  ~WaylandSeat();

  uint32_t global_name() const { return m_global_name; }
  wl_seat* seat() const { return m_seat; }

  void capabilities(uint32_t capabilities);
  // Makes the seat's text-input-v3 object once the compositor offers it.
  void attach_text_input(zwp_text_input_manager_v3* manager);
  WaylandTextInput& text_input() { return *m_text_input; }
  // Makes the seat's data device, which brings file drags.
  void attach_data_device(wl_data_device_manager* manager);
  WaylandDrop& drop() { return *m_drop; }
  // Lets the compositor draw named cursors (cursor-shape-v1).
  void attach_cursor_shape(wp_cursor_shape_manager_v1* manager);

  // Keyboard events. Key codes are evdev codes.
  void keymap(uint32_t format, int fd, uint32_t size);
  void keyboard_enter(wl_surface* surface);
  void keyboard_leave();
  void key(uint32_t evdev, bool pressed);
  void modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void repeat_info(int32_t rate, int32_t delay_ms);

  // Pointer events; positions in surface-local (logical) coordinates.
  void pointer_enter(uint32_t serial, wl_surface* surface, double x, double y);
  void pointer_leave();
  void pointer_motion(double x, double y);
  void pointer_button(uint32_t serial, uint32_t time, uint32_t button, bool pressed);
  void axis(uint32_t axis, double value);
  void axis_source(uint32_t source);
  void axis_stop(uint32_t axis);
  void axis_discrete(uint32_t axis, int32_t discrete);
  void axis_value120(uint32_t axis, int32_t value120);
  void pointer_frame();
  // Compositors before pointer version 5 send no frames: each event is one.
  bool pointer_has_frames() const;

  std::optional<Clock::time_point> next_repeat() const;
  void fire_repeats(Clock::time_point now);
  // The serial of the button press now held on the window, for moves.
  std::optional<uint32_t> press_serial_on(WindowId window) const;
  // The serial of the seat's latest button or key press, for pop-up grabs.
  std::optional<uint32_t> last_press_serial() const { return m_last_press_serial; }
  void note_key_serial(uint32_t serial) { m_last_press_serial = serial; }
  // Shows the window's cursor when this seat's pointer is over it.
  void refresh_cursor(WindowId window);

 private:
  struct Scroll {
    double pixels[2] = {0, 0};  // vertical, horizontal
    double steps[2] = {0, 0};   // wheel notches (from value120 or discrete)
    bool has_steps = false;
    bool has_pixels = false;
    bool stopped = false;
    std::optional<uint32_t> source;
  };
  void release_keyboard();
  void release_pointer();
  void apply_cursor();
  wl_cursor_theme* theme_for(int32_t scale);

  WaylandShared* m_w;
  wl_seat* m_seat = nullptr;
  uint32_t m_global_name = 0;
  wl_keyboard* m_keyboard = nullptr;
  wl_pointer* m_pointer = nullptr;
  WaylandKeyboard m_xkb;
  WindowId m_keyboard_focus = 0;
  Modifiers m_modifiers;
  int32_t m_repeat_rate = 25;  // per second; 0 turns repeat off
  std::chrono::milliseconds m_repeat_delay{600};
  std::optional<uint32_t> m_repeat_key;
  Clock::time_point m_repeat_next;

  WindowId m_pointer_focus = 0;
  uint32_t m_enter_serial = 0;
  std::optional<uint32_t> m_press_serial;
  std::optional<uint32_t> m_last_press_serial;
  int m_buttons_held = 0;
  Scroll m_scroll;
  bool m_scrolling = false;  // a finger or continuous scroll is under way
  wl_surface* m_cursor_surface = nullptr;
  wp_cursor_shape_manager_v1* m_cursor_shape_manager = nullptr;
  wp_cursor_shape_device_v1* m_cursor_shape = nullptr;
  std::map<int32_t, wl_cursor_theme*> m_themes;
  std::unique_ptr<WaylandTextInput> m_text_input;
  std::unique_ptr<WaylandDrop> m_drop;
};

}  // namespace kiv::window::detail
