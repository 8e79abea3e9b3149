#pragma once
// A focused X window that pastes the clipboard when Control+v arrives, as a
// text field would: what it pasted collects in `text`.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "x11_testkit/xvfb.h"

namespace kiv::testkit {

class PastingWindow {
 public:
  PastingWindow() {
    m_connection = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    xcb_map_window(m_connection, m_window);
    focus();
  }
  ~PastingWindow() { xcb_disconnect(m_connection); }
  PastingWindow(const PastingWindow&) = delete;
  PastingWindow& operator=(const PastingWindow&) = delete;

  // Takes the keyboard focus (and waits until the server has done so).
  void focus() {
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }

  // Reads the key presses that arrived; a v with Control held pastes.
  void poll(const std::string& display) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
      if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (keysym(key->detail) == 0x76 && (key->state & XCB_MOD_MASK_CONTROL)) {
          auto pasted = run_x11_tool(display, "xclip", {"-selection", "clipboard", "-o"});
          text += pasted ? *pasted : "<" + pasted.error().message + ">";
        }
      }
      std::free(event);
    }
  }

  std::string text;

 private:
  xcb_keysym_t keysym(xcb_keycode_t keycode) {
    auto* reply = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, keycode, 1), nullptr);
    const xcb_keysym_t value = reply ? xcb_get_keyboard_mapping_keysyms(reply)[0] : 0;
    std::free(reply);
    return value;
  }

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_window = 0;
};

}  // namespace kiv::testkit
