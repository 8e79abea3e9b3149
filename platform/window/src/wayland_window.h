#pragma once
// One Wayland window: a wl_surface with the xdg_toplevel role (or the
// xdg_popup role, for a pop-up menu over its parent), its decoration,
// scaling and activation objects, and the state the compositor's configure
// events give it. Wayland has no hidden mapped windows: a window
// shows once a frame is presented to it, and `set_visible` only records the
// wish (hide a window by dropping it). Positions are the compositor's
// secret, so positions are none and moves do nothing.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "wayland_shared.h"
#include "window/window.h"

namespace kiv::window::detail {

class WaylandWindow final : public Window {
 public:
  static Result<std::shared_ptr<WaylandWindow>> create(std::shared_ptr<WaylandShared> shared,
                                                       const WindowAttributes& attributes);
  ~WaylandWindow() override;

  WindowId id() const override { return m_id; }
  Backend backend() const override { return Backend::wayland; }
  X11Handles x11_handles() const override { return {}; }
  WaylandHandles wayland_handles() const override { return {m_w->display, m_surface}; }
  std::optional<uint64_t> compositor_device() const override { return m_w->compositor_device; }
  double scale_factor() const override { return m_scale; }
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override { return inner_size(); }
  std::optional<PhysicalPosition> inner_position() const override { return std::nullopt; }
  std::optional<PhysicalPosition> outer_position() const override { return std::nullopt; }
  std::optional<MonitorInfo> current_monitor() const override;
  void request_inner_size(const Size& size) override;
  void set_outer_position(PhysicalPosition) override {}
  void set_min_inner_size(const std::optional<Size>& size) override;
  void set_max_inner_size(const std::optional<Size>& size) override;
  void set_resizable(bool resizable) override;
  void set_title(const std::string& title) override;
  void set_visible(bool visible) override { m_visible = visible; }
  bool is_visible() const override { return m_visible; }
  void set_decorations(bool decorations) override;
  void set_window_level(WindowLevel) override {}
  void set_minimized(bool minimized) override;
  bool is_minimized() const override { return false; }
  void set_maximized(bool maximized) override;
  bool is_maximized() const override { return m_maximized; }
  void focus_window() override {}
  bool has_focus() const override { return m_activated; }
  void request_user_attention() override;
  std::optional<Theme> theme() const override { return m_theme; }
  void set_theme(std::optional<Theme> theme) override { m_theme = theme; }
  void set_cursor(CursorIcon icon) override;
  Result<void> set_cursor_image(const CustomCursor& cursor) override;
  void set_cursor_visible(bool visible) override;
  Result<void> set_cursor_hittest(bool hittest) override;
  void set_ime_allowed(bool allowed) override;
  void set_ime_cursor_area(PhysicalPosition position, PhysicalSize size) override;
  Result<void> drag_window() override;
  void request_redraw() override;
  void pre_present_notify() override;

  // Seat and loop side.
  wl_surface* surface() const { return m_surface; }
  LogicalSize logical_size() const { return m_logical; }
  bool configured() const { return m_configured; }
  void take_redraw_flag() { m_redraw_pending = false; }
  struct CursorChoice {
    bool visible = true;
    CursorIcon icon = CursorIcon::default_;
    wl_buffer* custom = nullptr;  // while a custom image is set
    int32_t hotspot_x = 0, hotspot_y = 0;
  };
  CursorChoice cursor() const;
  bool ime_allowed() const { return m_ime_allowed; }
  std::pair<PhysicalPosition, PhysicalSize> ime_area() const { return m_ime_area; }

  // Listener side.
  void toplevel_configure(int32_t width, int32_t height, wl_array* states);
  void surface_configure(uint32_t serial);
  void close_requested() { m_w->push(m_id, CloseRequested{}); }
  void output_entered(wl_output* output);
  void output_left(wl_output* output);
  void preferred_scale(uint32_t scale_120ths);
  void frame_done();
  void activation_token_done(xdg_activation_token_v1* token, const char* value);
  // What pop-ups of this window hang from.
  xdg_surface* xdg_surface_for_popups() const;
  // libdecor's side of a decorated window.
  void decor_configure(libdecor_configuration* configuration);
  void decor_commit() { wl_surface_commit(m_surface); }
  // An output changed its scale or went away.
  void outputs_changed() { update_scale(); }

 private:
  explicit WaylandWindow(std::shared_ptr<WaylandShared> shared) : m_w(std::move(shared)) {}
  void update_scale();
  void set_scale(double scale);
  void apply_scale_to_surface();
  void apply_size_limits();
  void set_logical_size(LogicalSize size);
  std::optional<LogicalSize> limit(const std::optional<Size>& size) const;
  // The size held between the minimum and maximum sizes.
  LogicalSize within_limits(LogicalSize size) const;
  void activate_with(const std::string& token);
  void make_xdg_toplevel(const WindowAttributes& attributes);
  void make_decor_frame(const WindowAttributes& attributes);
  Result<void> make_xdg_popup(const WindowAttributes& attributes);
  // Where the compositor puts the pop-up: its size, at its anchor point
  // (kept inside the parent), sliding or flipping to stay on screen.
  xdg_positioner* popup_positioner() const;
  // Applies a configure: the compositor's size (none: ours), and states.
  void configured_with(std::optional<LogicalSize> size, bool maximized, bool fullscreen,
                       bool activated);
  // Tells libdecor the content size, so that the title bar follows.
  void commit_decor_state(libdecor_configuration* configuration);

  std::shared_ptr<WaylandShared> m_w;
  WindowId m_id = 0;
  wl_surface* m_surface = nullptr;
  xdg_surface* m_xdg_surface = nullptr;
  xdg_toplevel* m_toplevel = nullptr;
  xdg_popup* m_popup = nullptr;  // instead of the toplevel, for a pop-up menu
  WindowId m_popup_parent = 0;
  LogicalPosition m_popup_anchor;
  uint32_t m_popup_token = 0;
  libdecor_frame* m_frame = nullptr;  // instead of the two above, with libdecor
  zxdg_toplevel_decoration_v1* m_decoration = nullptr;
  wp_viewport* m_viewport = nullptr;
  wp_fractional_scale_v1* m_fractional_scale = nullptr;
  wl_callback* m_frame_callback = nullptr;
  wl_buffer* m_cursor_buffer = nullptr;
  xdg_activation_token_v1* m_attention_token = nullptr;
  std::set<wl_output*> m_outputs;
  LogicalSize m_logical;
  std::optional<LogicalSize> m_floating_size;  // what an unmaximised window returns to
  double m_scale = 1;
  std::optional<uint32_t> m_fractional_120ths;
  std::optional<Size> m_min_size, m_max_size;
  bool m_resizable = true;
  bool m_decorated = true;
  // What the last toplevel configure said, applied by the surface configure.
  std::optional<LogicalSize> m_pending_size;
  bool m_pending_maximized = false, m_pending_fullscreen = false, m_pending_activated = false;
  bool m_configured = false;
  bool m_maximized = false;
  bool m_fullscreen = false;
  bool m_activated = false;
  bool m_visible = true;
  bool m_redraw_pending = false;
  bool m_redraw_after_frame = false;
  bool m_ime_allowed = false;
  std::pair<PhysicalPosition, PhysicalSize> m_ime_area;
  std::optional<Theme> m_theme;
  bool m_cursor_visible = true;
  CursorIcon m_cursor_icon = CursorIcon::default_;
  int32_t m_cursor_hotspot_x = 0, m_cursor_hotspot_y = 0;
  bool m_custom_cursor = false;
};

}  // namespace kiv::window::detail
