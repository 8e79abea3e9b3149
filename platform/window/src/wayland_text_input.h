#pragma once
// Input-method traffic of one seat (text-input-v3): the input method follows
// the keyboard focus, is enabled while the focused window allows it, learns
// where the caret is, and sends pre-edit and commit strings that take
// effect together at `done`.

#include <optional>
#include <string>
#include <utility>

#include "wayland_shared.h"

namespace kiv::window::detail {

class WaylandTextInput {
 public:
  // `input` may be null (no text-input-v3 on the compositor, or tests): then
  // no requests are sent but events fed in are still reported.
  WaylandTextInput(WaylandShared& shared, zwp_text_input_v3* input);
  WaylandTextInput(const WaylandTextInput&) = delete;
  WaylandTextInput& operator=(const WaylandTextInput&) = delete;
  ~WaylandTextInput();

  void enter(wl_surface* surface);
  void leave();
  void preedit_string(const char* text, int32_t cursor_begin, int32_t cursor_end);
  void commit_string(const char* text);
  void done();
  // The window changed whether it takes input-method text, or its caret.
  void window_changed(WindowId window);

 private:
  void send_state();

  WaylandShared* m_w;
  zwp_text_input_v3* m_input = nullptr;
  WindowId m_focus = 0;
  bool m_enabled = false;
  // What the next `done` applies.
  std::optional<std::pair<std::string, std::optional<std::pair<size_t, size_t>>>> m_preedit;
  std::optional<std::string> m_commit;
  bool m_showing_preedit = false;
};

}  // namespace kiv::window::detail
