/*
 * Lists the monitors of the X screen with their place, size, scale and refresh rate.
 * query_monitors asks RandR for the monitors and, where one has an output, goes from the output to
 * its CRTC and on to the CRTC's mode to work out the rate. If RandR is unavailable, does not
 * answer or names no monitor, one entry for the whole screen takes their place. A lost connection
 * gives an empty list. The requests wait for their replies one after another, so a query costs
 * several round trips.
 */
#include <cmath>
#include <cstdlib>
#include <memory>

#include "x11_shared.h"

namespace kiv::window::detail {

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they must go through free
// and not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

std::string atom_text(const X11Shared& shared, xcb_atom_t atom) {
  const auto& c = shared.libs->xcb_api;
  Reply<xcb_get_atom_name_reply_t> reply(c.xcb_get_atom_name_reply(
      shared.connection, c.xcb_get_atom_name(shared.connection, atom), nullptr));
  if (!reply) return {};
  // The name in the reply has no terminating nul, so its length has to be passed along.
  return std::string(c.xcb_get_atom_name_name(reply.get()),
                     static_cast<size_t>(c.xcb_get_atom_name_name_length(reply.get())));
}

// The CRTC that drives the output; 0 for none.
xcb_randr_crtc_t output_crtc(const X11Shared& shared, const RandrApi& r,
                             xcb_randr_output_t output) {
  xcb_connection_t* c = shared.connection;
  Reply<xcb_randr_get_output_info_reply_t> info(r.xcb_randr_get_output_info_reply(
      c, r.xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
  // A failed request reads the same as an output that no CRTC drives.
  return info ? info->crtc : 0;
}

// The refresh rate of the mode the CRTC shows, in millihertz.
std::optional<uint32_t> refresh_rate(const X11Shared& shared, const RandrApi& r,
                                     xcb_randr_crtc_t crtc_id) {
  xcb_connection_t* c = shared.connection;
  if (!crtc_id) return std::nullopt;
  Reply<xcb_randr_get_crtc_info_reply_t> crtc(r.xcb_randr_get_crtc_info_reply(
      c, r.xcb_randr_get_crtc_info(c, crtc_id, XCB_CURRENT_TIME), nullptr));
  // Mode 0 means the CRTC is switched off.
  if (!crtc || !crtc->mode) return std::nullopt;
  // The CRTC names its mode by id alone; the timings are in the screen's mode table. The "current"
  // request reads that table without making the server probe its outputs again.
  Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
      r.xcb_randr_get_screen_resources_current_reply(
          c, r.xcb_randr_get_screen_resources_current(c, static_cast<xcb_window_t>(shared.root)),
          nullptr));
  if (!resources) return std::nullopt;
  const xcb_randr_mode_info_t* modes =
      r.xcb_randr_get_screen_resources_current_modes(resources.get());
  int count = r.xcb_randr_get_screen_resources_current_modes_length(resources.get());
  for (int i = 0; i < count; ++i) {
    const auto& mode = modes[i];
    if (mode.id != crtc->mode) continue;
    return refresh_millihertz(mode.dot_clock, mode.htotal, mode.vtotal, mode.mode_flags);
  }
  return std::nullopt;
}

MonitorInfo whole_screen(const X11Shared& shared) {
  Screen* screen = ScreenOfDisplay(shared.display, shared.screen);
  MonitorInfo monitor;
  monitor.name = "screen";
  monitor.size = {static_cast<uint32_t>(screen->width), static_cast<uint32_t>(screen->height)};
  monitor.scale_factor = shared.scale_factor;
  monitor.primary = true;
  return monitor;
}

}  // namespace

std::optional<uint32_t> refresh_millihertz(uint32_t dot_clock, uint16_t htotal, uint16_t vtotal,
                                           uint32_t flags) {
  // The rate is the pixel clock over the pixels of a frame: 148500000 / (2200 * 1125) = 60 Hz,
  // returned as 60000. Double scan sends each line twice, and interlacing sends half the lines per
  // refresh.
  double lines = vtotal;
  if (flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) lines *= 2;
  if (flags & XCB_RANDR_MODE_FLAG_INTERLACE) lines /= 2;
  // Zero timings must be caught before the division below.
  if (dot_clock == 0 || htotal == 0 || lines <= 0) return std::nullopt;
  return static_cast<uint32_t>(std::lround(dot_clock * 1000.0 / (htotal * lines)));
}

std::vector<MonitorInfo> query_monitors(const X11Shared& shared) {
  if (shared.lost()) return {};
  int opcode = 0, event = 0, error = 0;
  if (!shared.libs->randr ||
      !shared.libs->x.XQueryExtension(shared.display, "RANDR", &opcode, &event, &error))
    return {whole_screen(shared)};
  const RandrApi& r = *shared.libs->randr;
  xcb_connection_t* c = shared.connection;
  Reply<xcb_randr_get_monitors_reply_t> reply(r.xcb_randr_get_monitors_reply(
      c, r.xcb_randr_get_monitors(c, static_cast<xcb_window_t>(shared.root), 1), nullptr));
  if (!reply) return {whole_screen(shared)};
  std::vector<MonitorInfo> monitors;
  for (auto it = r.xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
       r.xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* info = it.data;
    MonitorInfo monitor;
    monitor.name = atom_text(shared, info->name);
    monitor.position = {info->x, info->y};
    monitor.size = {info->width, info->height};
    monitor.scale_factor = shared.scale_factor;
    monitor.primary = info->primary;
    // A monitor without outputs keeps the default id, CRTC and rate; of several outputs, the first
    // speaks for the monitor.
    if (r.xcb_randr_monitor_info_outputs_length(info) > 0) {
      xcb_randr_output_t output = r.xcb_randr_monitor_info_outputs(info)[0];
      monitor.native_id = output;
      monitor.crtc = output_crtc(shared, r, output);
      monitor.refresh_rate_millihertz = refresh_rate(shared, r, monitor.crtc);
    }
    monitors.push_back(std::move(monitor));
  }
  if (monitors.empty()) return {whole_screen(shared)};
  return monitors;
}

}  // namespace kiv::window::detail
