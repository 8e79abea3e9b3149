#pragma once
// One X11 window and the per-window state the event loop keeps for it.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/window.h"
#include "x11_shared.h"

namespace kiv::window::detail {

// A file drag from another client over this window (XDND, target side).
struct DropState {
  ::Window source = 0;
  bool offers_uri_list = false;
  bool requested = false;     // the uri list was asked for
  bool hovering = false;      // FileHovered was reported
  bool drop_pending = false;  // dropped before the list arrived
  std::optional<std::vector<std::string>> paths;
  double x = 0, y = 0;
  Time time = CurrentTime;
};

class X11Window final : public Window {
 public:
  static Result<std::shared_ptr<X11Window>> create(std::shared_ptr<X11Shared> shared,
                                                   const WindowAttributes& attributes);
  ~X11Window() override;

  WindowId id() const override { return m_window; }
  Backend backend() const override { return Backend::x11; }
  X11Handles x11_handles() const override;
  double scale_factor() const override { return m_x->scale_factor; }
  PhysicalSize inner_size() const override { return m_size; }
  PhysicalSize outer_size() const override;
  std::optional<PhysicalPosition> inner_position() const override;
  std::optional<PhysicalPosition> outer_position() const override;
  std::optional<MonitorInfo> current_monitor() const override;
  void request_inner_size(const Size& size) override;
  void set_outer_position(PhysicalPosition position) override;
  void set_min_inner_size(const std::optional<Size>& size) override;
  void set_max_inner_size(const std::optional<Size>& size) override;
  void set_resizable(bool resizable) override;
  void set_title(const std::string& title) override;
  void set_visible(bool visible) override;
  bool is_visible() const override { return m_visible; }
  void set_decorations(bool decorations) override;
  void set_window_level(WindowLevel level) override;
  void set_minimized(bool minimized) override;
  bool is_minimized() const override;
  void set_maximized(bool maximized) override;
  bool is_maximized() const override;
  void focus_window() override;
  bool has_focus() const override { return m_focused; }
  void request_user_attention() override;
  std::optional<Theme> theme() const override { return m_theme; }
  void set_theme(std::optional<Theme> theme) override;
  void set_cursor(CursorIcon icon) override;
  Result<void> set_cursor_image(const CustomCursor& cursor) override;
  void set_cursor_visible(bool visible) override;
  Result<void> set_cursor_hittest(bool hittest) override;
  void set_ime_allowed(bool allowed) override;
  void set_ime_cursor_area(PhysicalPosition position, PhysicalSize size) override;
  Result<void> drag_window() override;
  void request_redraw() override;
  void write_window_type(WindowType type);
  // WM_TRANSIENT_FOR naming `owner`; 0 removes it.
  void write_transient_for(::Window owner);
  // The windows over the main one are its transients only while it floats
  // above ordinary windows; otherwise they stack beside it as before, and a
  // minimised main window does not take them along.
  static void own_windows_over_main(const X11Shared& shared);
  bool take_exposed() override { return std::exchange(m_exposed, false); }
  // An Expose event: the server cleared part of the window.
  void exposed() {
    m_exposed = true;
    request_redraw();
  }
  void pre_present_notify() override {}

  // Event-loop side.
  ::Window xid() const { return m_window; }
  XIC input_context() const { return m_ime_allowed ? m_input_context : nullptr; }
  DropState& drop() { return m_drop; }
  void take_redraw_flag() { m_redraw_pending = false; }
  // Stores what a ConfigureNotify tells; returns the events it causes.
  void configured(const XConfigureEvent& event, std::vector<WindowEventData>& out);
  void mapped(bool mapped);
  void focus_changed(bool focused);
  std::optional<bool> visibility_changed(bool fully_obscured);
  // Input-method pre-edit (on-the-spot XIM callbacks).
  void preedit_draw(const XIMPreeditDrawCallbackStruct& draw);
  void preedit_caret(int position);
  void preedit_done();
  // Logical size limits follow a new scale factor.
  void rescaled() { write_size_hints(); }
  // Whether the pointer position differs from the last one seen.
  bool pointer_moved_to(double x, double y);

 private:
  X11Window(std::shared_ptr<X11Shared> shared, ::Window window)
      : m_x(std::move(shared)), m_window(window) {}
  void write_size_hints();
  void write_net_wm_state(Atom state, bool on);
  void send_net_wm_state(Atom first, Atom second, bool on);
  bool net_wm_state_has(Atom state) const;
  void apply_cursor();
  void write_title(const std::string& title);
  // A pop-up menu takes the keyboard and pointer while it is shown.
  void grab_input();

  std::shared_ptr<X11Shared> m_x;
  ::Window m_window = 0;
  Colormap m_colormap = 0;
  uint32_t m_visual_id = 0;
  PhysicalSize m_size;
  std::optional<PhysicalSize> m_requested_size;  // what a fixed-size window is held at
  std::optional<PhysicalPosition> m_position;    // inner, in root coordinates
  std::optional<Size> m_min_size, m_max_size;
  bool m_resizable = true;
  bool m_visible = false;
  bool m_mapped = false;
  bool m_focus_on_map = false;
  bool m_focused = false;
  bool m_occluded = false;
  bool m_redraw_pending = false;
  bool m_exposed = false;
  bool m_ime_allowed = false;
  bool m_popup = false;
  std::optional<Theme> m_theme;
  WindowLevel m_level = WindowLevel::normal;
  StackRole m_stack_role = StackRole::ordinary;
  Cursor m_cursor = 0;  // what is defined on the window
  bool m_cursor_visible = true;
  Cursor m_blank_cursor = 0;
  XIC m_input_context = nullptr;
  DropState m_drop;
  std::optional<std::pair<double, double>> m_pointer;
  std::u32string m_preedit;
  size_t m_preedit_caret = 0;
  void report_preedit();
};

}  // namespace kiv::window::detail
