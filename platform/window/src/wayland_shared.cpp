/*
 * Opens the connection to the Wayland compositor, binds the globals it announces and holds them
 * for the windows and seats that share them. connect_wayland starts a registry listener, whose
 * callbacks fill one WaylandShared during two round trips and keep its seats and outputs current
 * afterwards. Output events gather in a pending record that is published as a whole, and then the
 * windows are told. Calls that concern input go out to the seats, while a sticky connection_lost
 * flag makes failures permanent. Teardown runs from the dependent objects down to the display,
 * which closes last.
 */
#include "wayland_shared.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/types.h>
#include <unistd.h>

#include "wayland_seat.h"
#include "wayland_window.h"

namespace kiv::window::detail {

namespace {

// The newest versions whose events the listeners here handle.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kWmBaseVersion = 5;
constexpr uint32_t kSeatVersion = 8;
constexpr uint32_t kOutputVersion = 4;
constexpr uint32_t kDataDeviceManagerVersion = 3;
// The first version with default feedback, which names the compositor's device.
constexpr uint32_t kDmabufFeedbackVersion = 4;

// Binds at the lower of the two versions. With newest at 5, a compositor offering 6 gives version
// 5 and one offering 3 gives version 3. Asking for more than was offered is a protocol error, and
// taking more than `newest` could bring events the listener tables have no handler for.
template <class T>
T* bind_global(wl_registry* registry, uint32_t name, const wl_interface& interface,
               uint32_t offered, uint32_t newest) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, newest)));
}

// The pong must carry the serial of the ping it answers; a compositor may treat a client that
// stays silent as unresponsive.
void wm_base_ping(void*, xdg_wm_base* wm_base, uint32_t serial) {
  xdg_wm_base_pong(wm_base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {wm_base_ping};

// Outputs send their description in parts, complete at `done`.
void output_geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                     const char* make, const char* model, int32_t transform) {
  auto* output = static_cast<WaylandOutput*>(data);
  // Position goes to the pending record, so readers of `info` don't see it until output_done. The
  // transform stays outside that record because it is only needed there, to orient the size.
  output->pending.position = {x, y};
  output->transform = transform;
  output->make_model = std::string(make ? make : "") + " " + (model ? model : "");
}
void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                 int32_t refresh) {
  auto* output = static_cast<WaylandOutput*>(data);
  // A compositor may also list modes that are not in use; taking those would overwrite the size of
  // the current one.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  // Clamped before the cast, since a negative value such as -1 would turn into 4294967295 as an
  // unsigned number.
  output->pending.size = {static_cast<uint32_t>(std::max(width, 0)),
                          static_cast<uint32_t>(std::max(height, 0))};
  // A rate of zero means unknown. The reset keeps the rate of an earlier mode from surviving into
  // the new one.
  if (refresh > 0)
    output->pending.refresh_rate_millihertz = static_cast<uint32_t>(refresh);
  else
    output->pending.refresh_rate_millihertz.reset();
}
void output_scale(void* data, wl_output*, int32_t factor) {
  // Keeps the scale at 1 or more, which largest_output_scale also takes as its floor.
  static_cast<WaylandOutput*>(data)->pending.scale_factor = std::max(factor, 1);
}
void output_name(void* data, wl_output*, const char* name) {
  static_cast<WaylandOutput*>(data)->pending.name = name ? name : "";
}
void output_description(void*, wl_output*, const char*) {}
// Declared ahead because the listener table below needs its address; the body follows further
// down.
void output_done(void* data, wl_output*);
// libwayland calls these by position, so the entries must keep the protocol's event order:
// geometry, mode, done, scale, name, description.
const wl_output_listener kOutputListener = {output_geometry, output_mode, output_done,
                                            output_scale,    output_name, output_description};

// Only the main device matters here; the format table's descriptor is closed
// at once.
void feedback_done(void*, zwp_linux_dmabuf_feedback_v1*) {}
// A descriptor received in an event belongs to the receiver, so leaving it open would leak one for
// each table sent.
void feedback_format_table(void*, zwp_linux_dmabuf_feedback_v1*, int32_t fd, uint32_t) {
  close(fd);
}
void feedback_main_device(void* data, zwp_linux_dmabuf_feedback_v1*, wl_array* device) {
  auto& w = *static_cast<WaylandShared*>(data);
  // The array holds a raw dev_t. Any other size is ignored and compositor_device keeps its former
  // value; the copy avoids assuming that the array's bytes are aligned for a dev_t.
  if (device->size != sizeof(dev_t)) return;
  dev_t number = 0;
  std::memcpy(&number, device->data, sizeof number);
  w.compositor_device = static_cast<uint64_t>(number);
}
void feedback_tranche_done(void*, zwp_linux_dmabuf_feedback_v1*) {}
void feedback_tranche_device(void*, zwp_linux_dmabuf_feedback_v1*, wl_array*) {}
void feedback_tranche_formats(void*, zwp_linux_dmabuf_feedback_v1*, wl_array*) {}
void feedback_tranche_flags(void*, zwp_linux_dmabuf_feedback_v1*, uint32_t) {}
const zwp_linux_dmabuf_feedback_v1_listener kFeedbackListener = {
    feedback_done,           feedback_format_table,    feedback_main_device,  feedback_tranche_done,
    feedback_tranche_device, feedback_tranche_formats, feedback_tranche_flags};

// Called for each global, both at startup and when one appears later. Singletons are bound only
// while their pointer is null, so a repeated announcement changes nothing; seats and outputs can
// be many and are added each time. Interfaces not named here are ignored.
void registry_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
  auto& w = *static_cast<WaylandShared*>(data);
  std::string_view kind = interface;
  if (kind == wl_compositor_interface.name) {
    if (!w.compositor)
      w.compositor = bind_global<wl_compositor>(registry, name, wl_compositor_interface, version,
                                                kCompositorVersion);
  } else if (kind == wl_shm_interface.name) {
    if (!w.shm) w.shm = bind_global<wl_shm>(registry, name, wl_shm_interface, version, 1);
  } else if (kind == xdg_wm_base_interface.name) {
    if (!w.wm_base) {
      w.wm_base =
          bind_global<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, kWmBaseVersion);
      xdg_wm_base_add_listener(w.wm_base, &kWmBaseListener, nullptr);
    }
  } else if (kind == zxdg_decoration_manager_v1_interface.name) {
    if (!w.decoration_manager)
      w.decoration_manager = bind_global<zxdg_decoration_manager_v1>(
          registry, name, zxdg_decoration_manager_v1_interface, version, 1);
  } else if (kind == wp_viewporter_interface.name) {
    if (!w.viewporter)
      w.viewporter =
          bind_global<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
  } else if (kind == wp_fractional_scale_manager_v1_interface.name) {
    if (!w.fractional_scale_manager)
      w.fractional_scale_manager = bind_global<wp_fractional_scale_manager_v1>(
          registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (kind == xdg_activation_v1_interface.name) {
    if (!w.activation)
      w.activation =
          bind_global<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, version, 1);
  } else if (kind == zwp_text_input_manager_v3_interface.name) {
    if (!w.text_input_manager) {
      w.text_input_manager = bind_global<zwp_text_input_manager_v3>(
          registry, name, zwp_text_input_manager_v3_interface, version, 1);
      // Globals come in no promised order. Seats announced before this manager get it here, and
      // seats announced after it get it in the wl_seat branch, so either order ends the same way.
      // The data device and cursor shape managers follow the same pattern.
      for (auto& seat : w.seats) seat->attach_text_input(w.text_input_manager);
    }
  } else if (kind == wl_data_device_manager_interface.name) {
    if (!w.data_device_manager) {
      w.data_device_manager = bind_global<wl_data_device_manager>(
          registry, name, wl_data_device_manager_interface, version, kDataDeviceManagerVersion);
      for (auto& seat : w.seats) seat->attach_data_device(w.data_device_manager);
    }
  } else if (kind == wp_cursor_shape_manager_v1_interface.name) {
    if (!w.cursor_shape_manager) {
      w.cursor_shape_manager = bind_global<wp_cursor_shape_manager_v1>(
          registry, name, wp_cursor_shape_manager_v1_interface, version, 1);
      for (auto& seat : w.seats) seat->attach_cursor_shape(w.cursor_shape_manager);
    }
  } else if (kind == zwp_linux_dmabuf_v1_interface.name) {
    // Below version 4 there is no default feedback to ask for, so the global is left unbound and
    // both pointers stay null.
    if (!w.dmabuf && version >= kDmabufFeedbackVersion) {
      w.dmabuf = bind_global<zwp_linux_dmabuf_v1>(registry, name, zwp_linux_dmabuf_v1_interface,
                                                  version, kDmabufFeedbackVersion);
      // Its answer arrives with the second round trip of the connection.
      w.dmabuf_feedback = zwp_linux_dmabuf_v1_get_default_feedback(w.dmabuf);
      zwp_linux_dmabuf_feedback_v1_add_listener(w.dmabuf_feedback, &kFeedbackListener, &w);
    }
  } else if (kind == wl_seat_interface.name) {
    auto* seat = bind_global<wl_seat>(registry, name, wl_seat_interface, version, kSeatVersion);
    // The seat keeps the registry name, because that number is all registry_global_remove receives
    // to identify it.
    w.seats.push_back(std::make_unique<WaylandSeat>(w, seat, name));
    if (w.text_input_manager) w.seats.back()->attach_text_input(w.text_input_manager);
    if (w.data_device_manager) w.seats.back()->attach_data_device(w.data_device_manager);
    if (w.cursor_shape_manager) w.seats.back()->attach_cursor_shape(w.cursor_shape_manager);
  } else if (kind == wl_output_interface.name) {
    auto output = std::make_unique<WaylandOutput>();
    output->shared = &w;
    output->global_name = name;
    output->pending.native_id = name;
    output->output =
        bind_global<wl_output>(registry, name, wl_output_interface, version, kOutputVersion);
    // The listener holds a raw pointer to the WaylandOutput. It stays valid when the unique_ptr
    // moves into the vector or the vector grows, since the object itself does not move on the
    // heap.
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    w.outputs.push_back(std::move(output));
  }
}

// A name belongs to one global, so it matches a seat, an output or neither. Only those two kinds
// are dropped here; other globals stay bound until the destructor.
void registry_global_remove(void* data, wl_registry*, uint32_t name) {
  auto& w = *static_cast<WaylandShared*>(data);
  std::erase_if(w.seats, [&](const auto& seat) { return seat->global_name() == name; });
  auto found = std::find_if(w.outputs.begin(), w.outputs.end(),
                            [&](const auto& output) { return output->global_name == name; });
  if (found == w.outputs.end()) return;
  wl_output* gone = (*found)->output;
  // Windows are told while the proxy still exists and the output is still listed, so they can look
  // it up by pointer.
  for (auto& [id, window] : w.windows) window->output_left(gone);
  // Release tells the compositor that the client is done with the output, but it exists only from
  // a certain version on. Older proxies can only be destroyed on the client side.
  if (wl_output_get_version(gone) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(gone);
  else
    wl_output_destroy(gone);
  // Frees the object that served as listener data, so it must come after the proxy is gone.
  w.outputs.erase(found);
}

const wl_registry_listener kRegistryListener = {registry_global, registry_global_remove};

// libdecor reports a compositor it cannot work with here; its frames then
// stay undecorated, which is all this layer could do about it anyway.
void decor_error(libdecor*, libdecor_error, const char*) {}
// Only the error callback is filled in; the empty slots are reserved by libdecor.
libdecor_interface kDecorInterface = {decor_error, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

}  // namespace

namespace {
void output_done(void* data, wl_output*) {
  auto* output = static_cast<WaylandOutput*>(data);
  // Works on a copy, so pending keeps what the compositor sent. A 1920x1080 mode with transform 1
  // is published as 1080x1920; swapping inside pending would turn it back at the next done event
  // that came without a new mode.
  MonitorInfo info = output->pending;
  if (info.name.empty()) info.name = output->make_model;
  // Rotated outputs report the mode unrotated.
  if (output->transform % 2 == 1) std::swap(info.size.width, info.size.height);
  output->info = info;
  // Comes after `info` is replaced, so windows that query outputs from this call see the new
  // values.
  for (auto& [id, window] : output->shared->windows) window->outputs_changed();
}
}  // namespace

// Also runs on a half-filled object when connect_wayland gives up early, hence the null checks.
WaylandShared::~WaylandShared() {
  if (decor) libs->decor->libdecor_unref(decor);
  // Seats go before the managers and the display, as the objects they hold were made from those.
  seats.clear();
  for (auto& output : outputs) {
    if (wl_output_get_version(output->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
      wl_output_release(output->output);
    else
      wl_output_destroy(output->output);
  }
  outputs.clear();
  if (dmabuf_feedback) zwp_linux_dmabuf_feedback_v1_destroy(dmabuf_feedback);
  if (dmabuf) zwp_linux_dmabuf_v1_destroy(dmabuf);
  if (data_device_manager) wl_data_device_manager_destroy(data_device_manager);
  if (cursor_shape_manager) wp_cursor_shape_manager_v1_destroy(cursor_shape_manager);
  if (text_input_manager) zwp_text_input_manager_v3_destroy(text_input_manager);
  if (activation) xdg_activation_v1_destroy(activation);
  if (fractional_scale_manager) wp_fractional_scale_manager_v1_destroy(fractional_scale_manager);
  if (viewporter) wp_viewporter_destroy(viewporter);
  if (decoration_manager) zxdg_decoration_manager_v1_destroy(decoration_manager);
  if (wm_base) xdg_wm_base_destroy(wm_base);
  if (shm) wl_shm_destroy(shm);
  if (compositor) wl_compositor_destroy(compositor);
  if (registry) wl_registry_destroy(registry);
  if (display) {
    // Destroy requests are only queued until now; the flush sends them before the socket closes.
    wayland_client().display_flush(display);
    wayland_client().display_disconnect(display);
  }
}

WaylandWindow* WaylandShared::find(WindowId window) const {
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : found->second;
}

WaylandWindow* WaylandShared::find_surface(wl_surface* surface) const {
  // Without this check a null surface could match a window that has no surface at the moment.
  if (!surface) return nullptr;
  for (auto& [id, window] : windows)
    if (window->surface() == surface) return window;
  return nullptr;
}

WaylandOutput* WaylandShared::find_output(wl_output* output) const {
  for (auto& candidate : outputs)
    if (candidate->output == output) return candidate.get();
  return nullptr;
}

std::vector<MonitorInfo> WaylandShared::monitors() const {
  std::vector<MonitorInfo> all;
  for (auto& output : outputs) all.push_back(output->info);
  return all;
}

// Gives 1 when there are no outputs; outputs at scales 1 and 2 give 2.
int32_t WaylandShared::largest_output_scale() const {
  int32_t scale = 1;
  for (auto& output : outputs)
    scale = std::max(scale, static_cast<int32_t>(output->info.scale_factor));
  return scale;
}

void WaylandShared::cursor_changed(WindowId window) {
  for (auto& seat : seats) seat->refresh_cursor(window);
}

std::vector<int> WaylandShared::drop_fds() const {
  std::vector<int> fds;
  for (auto& seat : seats)
    if (int fd = seat->drop().fd(); fd >= 0) fds.push_back(fd);
  return fds;
}

void WaylandShared::read_drops() {
  for (auto& seat : seats) seat->drop().read_available();
}

void WaylandShared::ime_changed(WindowId window) {
  for (auto& seat : seats) seat->text_input().window_changed(window);
}

// Picks the earliest deadline among the seats, so one timer serves them all. Empty means that no
// key is repeating.
std::optional<std::chrono::steady_clock::time_point> WaylandShared::next_repeat() const {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (auto& seat : seats)
    if (auto instant = seat->next_repeat(); instant && (!next || *instant < *next)) next = instant;
  return next;
}

void WaylandShared::fire_repeats(std::chrono::steady_clock::time_point now) {
  for (auto& seat : seats) seat->fire_repeats(now);
}

libdecor* WaylandShared::decor_context() {
  // libdecor is a fallback for compositors without the decoration manager, so null is a normal
  // answer here. The context is made on first use, and decor_failed stops a failed creation from
  // being tried again on every call.
  if (decoration_manager || !libs->decor || decor_failed) return nullptr;
  if (!decor) {
    decor = libs->decor->libdecor_new(display, &kDecorInterface);
    decor_failed = decor == nullptr;
  }
  return decor;
}

bool WaylandShared::flush() {
  if (connection_lost) return false;
  // EAGAIN means the socket is full, not broken: unsent requests stay queued for a later flush,
  // and the call still returns true.
  if (wayland_client().display_flush(display) < 0 && errno != EAGAIN) connection_lost = true;
  return !connection_lost;
}

// Blocks until the compositor has handled everything sent so far, running listeners meanwhile.
// Once the connection is lost it skips the wait and goes straight to the error.
Result<void> WaylandShared::roundtrip() {
  if (!connection_lost && wayland_client().display_roundtrip(display) < 0) connection_lost = true;
  return check_connection();
}

Result<void> WaylandShared::check_connection() {
  if (!connection_lost && wayland_client().display_get_error(display) == 0) return {};
  connection_lost = true;
  // The code may be 0 when the loss was noticed without a stored display error; the message then
  // ends without a reason.
  int code = wayland_client().display_get_error(display);
  return fail(ErrorKind::io, std::string("the connection to the Wayland compositor was lost") +
                                 (code ? std::string(": ") + std::strerror(code) : ""));
}

Result<std::shared_ptr<WaylandShared>> connect_wayland() {
  auto libs = KIV_TRY(load_wayland_libraries());
  const auto& wl = wayland_client();
  // Read only for the error message; display_connect gets null and looks the variable up itself.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  std::string shown = name && *name ? name : "wayland-0";
  wl_display* display = wl.display_connect(nullptr);
  if (!display)
    return fail(ErrorKind::not_found, "could not connect to the Wayland display \"" + shown +
                                          "\": " + std::strerror(errno));
  auto shared = std::make_shared<WaylandShared>();
  shared->libs = std::move(libs);
  // Stored before anything else can fail, so each early return below disconnects through the
  // destructor.
  shared->display = display;
  shared->registry = wl_display_get_registry(display);
  wl_registry_add_listener(shared->registry, &kRegistryListener, shared.get());
  // The first round trip lists the globals, the second brings the outputs'
  // descriptions and the seats' capabilities.
  KIV_TRY(shared->roundtrip());
  KIV_TRY(shared->roundtrip());
  // Only wl_compositor and xdg_wm_base are required. Other globals may be missing, and their
  // pointers then stay null.
  if (!shared->compositor)
    return fail(ErrorKind::unsupported, "the Wayland compositor offers no wl_compositor");
  if (!shared->wm_base)
    return fail(ErrorKind::unsupported, "the Wayland compositor offers no xdg_wm_base");
  return shared;
}

}  // namespace kiv::window::detail
