#pragma once
// What the Wayland event loop, its windows and seats share on the UI thread:
// the libraries, the display connection, the bound globals, the outputs and
// seats, and the list of live windows. Listeners only record what happened
// (`push`); the loop delivers it after dispatching, so a handler that drops
// a window never runs inside libwayland's dispatch.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wayland_api.h"
#include "window/monitor.h"
#include "window/window.h"
#include "window_queues.h"

namespace kiv::window::detail {

class WaylandWindow;
class WaylandSeat;

struct WaylandShared;

struct WaylandOutput {
  WaylandShared* shared = nullptr;
  uint32_t global_name = 0;
  wl_output* output = nullptr;
  MonitorInfo info;  // as of the last `done`
  MonitorInfo pending;
  int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  std::string make_model;
};

struct WaylandShared : WindowQueues {
  std::unique_ptr<WaylandLibraries> libs;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractional_scale_manager = nullptr;
  xdg_activation_v1* activation = nullptr;
  zwp_text_input_manager_v3* text_input_manager = nullptr;
  wl_data_device_manager* data_device_manager = nullptr;
  wp_cursor_shape_manager_v1* cursor_shape_manager = nullptr;
  zwp_linux_dmabuf_v1* dmabuf = nullptr;
  zwp_linux_dmabuf_feedback_v1* dmabuf_feedback = nullptr;
  // The device (dev_t) the compositor renders on, from its default dmabuf
  // feedback; none when the compositor does not say.
  std::optional<uint64_t> compositor_device;
  libdecor* decor = nullptr;  // made for the first window that needs it
  bool decor_failed = false;
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
  std::vector<std::unique_ptr<WaylandSeat>> seats;
  std::map<WindowId, WaylandWindow*> windows;
  bool connection_lost = false;

  WaylandShared() = default;
  WaylandShared(const WaylandShared&) = delete;
  WaylandShared& operator=(const WaylandShared&) = delete;
  ~WaylandShared();

  WaylandWindow* find(WindowId window) const;
  WaylandWindow* find_surface(wl_surface* surface) const;
  WaylandOutput* find_output(wl_output* output) const;
  std::vector<MonitorInfo> monitors() const;
  // The largest scale among the outputs, for surfaces not yet on any.
  int32_t largest_output_scale() const;
  // A seat's pointer is over the window: it shows the window's cursor again.
  void cursor_changed(WindowId window);
  // The window changed its input-method permission or caret area.
  void ime_changed(WindowId window);
  // When a seat's key repeat next fires; none while no key repeats.
  std::optional<std::chrono::steady_clock::time_point> next_repeat() const;
  void fire_repeats(std::chrono::steady_clock::time_point now);
  // The pipes that dragged file lists arrive through, and their reading.
  std::vector<int> drop_fds() const;
  void read_drops();
  // The libdecor context for client-side title bars: none when the
  // compositor draws them (xdg-decoration), libdecor is missing, or it
  // failed to start.
  libdecor* decor_context();
  // Sends queued requests; false when the connection failed.
  bool flush();
  // Blocks for one round trip with the compositor.
  Result<void> roundtrip();
  Result<void> check_connection();
};

// Connects to the compositor that WAYLAND_DISPLAY names, with every library
// loaded and the globals bound; the error names what is missing.
Result<std::shared_ptr<WaylandShared>> connect_wayland();

// A scale given in 120ths (fractional-scale), turned into a factor.
inline double scale_from_120ths(uint32_t value) {
  return value == 0 ? 1.0 : value / 120.0;
}

}  // namespace kiv::window::detail
