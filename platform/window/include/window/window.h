#pragma once
// One OS window. Windows are made by the active event loop and used on the UI
// thread only; dropping the last reference destroys the OS window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "window/activation.h"
#include "window/events.h"
#include "window/geometry.h"
#include "window/monitor.h"

namespace kiv::window {

enum class WindowLevel : uint8_t { normal, always_on_top };

// What the window is to the desktop, for a window manager that treats
// kinds differently (X11's `_NET_WM_WINDOW_TYPE`; Wayland has no such hint).
// A utility window floats beside the program's main window; a notification
// is a short-lived panel that the program places itself.
enum class WindowType : uint8_t { normal, utility, notification, dialog };

// Where a window stacks among the program's own windows. On X11, while the
// `main` window floats above ordinary windows, a window `over_main` is
// marked transient for it, so the window manager keeps it above the main
// window. Wayland's shells give no window a level to rise over, so there the
// role changes nothing.
enum class StackRole : uint8_t { ordinary, main, over_main };

struct WindowAttributes {
  std::string title;
  std::optional<Size> inner_size;  // default 800 by 600 logical pixels
  std::optional<Size> min_inner_size;
  std::optional<Size> max_inner_size;
  std::optional<PhysicalPosition> position;  // outer top-left corner
  bool resizable = true;
  bool transparent = false;  // needs a 32-bit visual with alpha
  bool decorations = true;
  WindowLevel level = WindowLevel::normal;
  WindowType type = WindowType::normal;
  StackRole stack_role = StackRole::ordinary;
  bool visible = true;
  // The application's identifier: the X11 class (general and instance part
  // alike) and the Wayland application id. Unset leaves both to the server.
  std::optional<std::string> app_id;
  // A launcher's activation token (`take_activation_token`); on X11 it
  // becomes the window's startup id, and the launch is marked complete.
  std::optional<std::string> activation_token;
  bool active = true;  // ask for focus when shown
  std::optional<Theme> theme;
  // A pop-up menu (X11): placed by the program, left alone by the window
  // manager, and holding the pointer and keyboard while shown, so that a
  // press anywhere else reaches it (as coordinates outside its bounds).
  // On Wayland a pop-up needs its parent window: the compositor places it
  // at `popup_anchor` (logical, from the parent's top-left corner), sliding
  // or flipping it to stay on screen, and gives it the pointer and keyboard
  // while the latest press or key of the seat allows; a press elsewhere
  // closes it (`CloseRequested`).
  bool popup = false;
  std::optional<WindowId> popup_parent;
  LogicalPosition popup_anchor;
};

enum class CursorIcon : uint8_t {
  default_,
  text,
  pointer,
  grab,
  grabbing,
  move,
  crosshair,
  not_allowed,
  wait,
  progress,
  help,
  ew_resize,
  ns_resize,
  nesw_resize,
  nwse_resize,
  col_resize,
  row_resize,
  zoom_in,
  zoom_out,
  all_scroll,
};

// A cursor drawn by the program: straight-alpha RGBA rows, top row first.
struct CustomCursor {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t hotspot_x = 0;
  uint32_t hotspot_y = 0;
  std::vector<uint8_t> rgba;
};

// What a Vulkan surface needs (`VK_KHR_xcb_surface` or `VK_KHR_xlib_surface`).
struct X11Handles {
  void* xlib_display = nullptr;    // Display*
  void* xcb_connection = nullptr;  // xcb_connection_t*
  uint32_t window = 0;
  uint32_t visual_id = 0;
  int screen = 0;
};

// What a Vulkan surface needs (`VK_KHR_wayland_surface`), and what the
// program's own Wayland requests (activation) go through.
struct WaylandHandles {
  void* display = nullptr;  // wl_display*
  void* surface = nullptr;  // wl_surface*
};

class Window {
 public:
  virtual ~Window() = default;

  virtual WindowId id() const = 0;
  virtual Backend backend() const = 0;
  // Empty on Wayland.
  virtual X11Handles x11_handles() const = 0;
  // Empty on X11.
  virtual WaylandHandles wayland_handles() const { return {}; }
  // The device number (dev_t) of the GPU the compositor renders on, as the
  // compositor's default dmabuf feedback names it; none on X11 or when the
  // compositor does not say.
  virtual std::optional<uint64_t> compositor_device() const { return std::nullopt; }

  virtual double scale_factor() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  // Relative to the top-left corner of the virtual screen; none when the
  // backend cannot tell (Wayland).
  virtual std::optional<PhysicalPosition> inner_position() const = 0;
  virtual std::optional<PhysicalPosition> outer_position() const = 0;
  virtual std::optional<MonitorInfo> current_monitor() const = 0;

  // Asks for a new inner size; the window manager has the last word and a
  // `Resized` event reports the outcome.
  virtual void request_inner_size(const Size& size) = 0;
  virtual void set_outer_position(PhysicalPosition position) = 0;
  virtual void set_min_inner_size(const std::optional<Size>& size) = 0;
  virtual void set_max_inner_size(const std::optional<Size>& size) = 0;
  virtual void set_resizable(bool resizable) = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  virtual void set_decorations(bool decorations) = 0;
  virtual void set_window_level(WindowLevel level) = 0;
  virtual void set_minimized(bool minimized) = 0;
  virtual bool is_minimized() const = 0;
  virtual void set_maximized(bool maximized) = 0;
  virtual bool is_maximized() const = 0;
  virtual void focus_window() = 0;
  virtual bool has_focus() const = 0;
  virtual void request_user_attention() = 0;

  // The window's own theme: what the program set, none when it set none.
  virtual std::optional<Theme> theme() const = 0;
  virtual void set_theme(std::optional<Theme> theme) = 0;

  virtual void set_cursor(CursorIcon icon) = 0;
  virtual Result<void> set_cursor_image(const CustomCursor& cursor) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // Off: pointer input passes through the window to what lies below.
  virtual Result<void> set_cursor_hittest(bool hittest) = 0;

  virtual void set_ime_allowed(bool allowed) = 0;
  // Where the caret is, in physical pixels inside the window, so that the
  // input method can place its candidate window.
  virtual void set_ime_cursor_area(PhysicalPosition position, PhysicalSize size) = 0;

  // Starts a window-manager move of the window that follows the pointer
  // while the primary button is held; call it from a press.
  virtual Result<void> drag_window() = 0;

  // Whether the server lost some of the window's pixels since the last
  // call (another window covered it on a desktop that keeps no copy of
  // covered windows); the next frame must then present all of it. Clears
  // the mark.
  virtual bool take_exposed() { return false; }

  // The loop delivers one `RedrawRequested` for the window at the end of its
  // current or next iteration.
  virtual void request_redraw() = 0;
  // Called right before presenting a frame; lets the backend pace frames.
  virtual void pre_present_notify() = 0;
};

}  // namespace kiv::window
