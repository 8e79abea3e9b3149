/*
 * Turns wl_data_device events into file hover and drop events for the window under the drag. The C
 * listeners get the WaylandDrop back from their data pointer, and offers gather their mime types
 * before enter picks one. From there two things run side by side: the pointer's events, and the
 * list coming through a pipe. Either may finish first, so drop and data_complete each check how
 * far the other has come, and the later one calls report_drop, which ends in reset.
 */
#include "wayland_drop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "uri_list.h"
#include "wayland_window.h"

namespace kiv::window::detail {

namespace {

constexpr const char* kUriList = "text/uri-list";

WaylandDrop& drop_of(void* data) {
  return *static_cast<WaylandDrop*>(data);
}

void offer_offer(void* data, wl_data_offer* offer, const char* mime) {
  drop_of(data).offer_mime(offer, mime);
}
void offer_source_actions(void*, wl_data_offer*, uint32_t) {}
void offer_action(void*, wl_data_offer*, uint32_t) {}
const wl_data_offer_listener kOfferListener = {offer_offer, offer_source_actions, offer_action};

void device_data_offer(void* data, wl_data_device*, wl_data_offer* offer) {
  // The compositor sends the mime types right after announcing the offer, so the listener must be
  // in place before anything more is dispatched.
  wl_data_offer_add_listener(offer, &kOfferListener, data);
  drop_of(data).offer_created(offer);
}
void device_enter(void* data, wl_data_device*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y, wl_data_offer* offer) {
  drop_of(data).enter(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y), offer);
}
void device_leave(void* data, wl_data_device*) {
  drop_of(data).leave();
}
void device_motion(void* data, wl_data_device*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  drop_of(data).motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void device_drop(void* data, wl_data_device*) {
  drop_of(data).drop();
}
void device_selection(void* data, wl_data_device*, wl_data_offer* offer) {
  drop_of(data).selection(offer);
}
const wl_data_device_listener kDeviceListener = {device_data_offer, device_enter, device_leave,
                                                 device_motion,     device_drop,  device_selection};

}  // namespace

WaylandDrop::WaylandDrop(WaylandShared& shared, wl_data_device* device)
    : m_w(&shared), m_device(device) {
  if (m_device) wl_data_device_add_listener(m_device, &kDeviceListener, this);
}

WaylandDrop::~WaylandDrop() {
  // Destroys the current offer and takes it out of the map, so that the loop below does not
  // destroy it a second time.
  reset();
  if (m_device) {
    for (auto& [offer, mimes] : m_offers) wl_data_offer_destroy(offer);
    if (wl_data_device_get_version(m_device) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
      wl_data_device_release(m_device);
    else
      wl_data_device_destroy(m_device);
  }
}

void WaylandDrop::offer_created(wl_data_offer* offer) {
  // The lookup is there for its side effect: it makes an empty entry, and offer_mime ignores
  // offers that have none.
  m_offers[offer];
}

void WaylandDrop::offer_mime(wl_data_offer* offer, const char* mime) {
  if (auto found = m_offers.find(offer); found != m_offers.end() && mime)
    found->second.insert(mime);
}

void WaylandDrop::forget_offer(wl_data_offer* offer) {
  if (!offer) return;
  m_offers.erase(offer);
  if (m_device) wl_data_offer_destroy(offer);
}

void WaylandDrop::reset() {
  if (m_offer) forget_offer(std::exchange(m_offer, nullptr));
  m_fd = UniqueFd();
  m_bytes.clear();
  m_paths.reset();
  m_window = 0;
  m_hovering = false;
  m_drop_pending = false;
  m_awaiting_list = false;
}

void WaylandDrop::enter(uint32_t serial, wl_surface* surface, double x, double y,
                        wl_data_offer* offer) {
  leave();
  WaylandWindow* window = m_w->find_surface(surface);
  auto found = m_offers.find(offer);
  bool files = window && found != m_offers.end() && found->second.contains(kUriList);
  if (!files) {
    // A null type tells the source that this target takes nothing from the offer.
    if (m_device && offer) wl_data_offer_accept(offer, serial, nullptr);
    forget_offer(offer);
    return;
  }
  m_offer = offer;
  m_window = window->id();
  motion(x, y);
  m_awaiting_list = true;
  if (!m_device) return;
  wl_data_offer_accept(offer, serial, kUriList);
  if (wl_data_offer_get_version(offer) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION)
    wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY,
                              WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
  int ends[2];
  // Non-blocking, so that read_available can drain the pipe without waiting for the source
  // application.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    m_awaiting_list = false;  // no list: the drop finds no files
    return;
  }
  wl_data_offer_receive(offer, kUriList, ends[1]);
  // libwayland keeps its own duplicate of the write end for the request. This one must go, or the
  // read end would never see end of file and the list would never complete.
  close(ends[1]);
  m_fd = UniqueFd(ends[0]);
  m_w->flush();
}

void WaylandDrop::motion(double x, double y) {
  WaylandWindow* window = m_w->find(m_window);
  if (!window) return;
  // Surface coordinates become physical pixels: 100 at scale 1.5 is stored as 150. Nothing is
  // pushed; later events carry the stored position.
  m_x = x * window->scale_factor();
  m_y = y * window->scale_factor();
}

void WaylandDrop::leave() {
  if (!m_offer) return;
  // A drop whose list is still on its way keeps the offer until it is read.
  if (m_drop_pending) return;
  if (m_hovering && m_w->find(m_window)) m_w->push(m_window, FileHoverCancelled{});
  reset();
}

void WaylandDrop::drop() {
  if (!m_offer) return;
  if (m_paths) {
    report_drop();
  } else {
    // Without paths the drop waits for data_complete, unless no list is on its way; then it is
    // reported at once, without files.
    m_drop_pending = true;
    if (!m_awaiting_list) report_drop();
  }
}

void WaylandDrop::selection(wl_data_offer* offer) {
  // Clipboard offers are not this layer's business.
  if (offer && offer != m_offer) forget_offer(offer);
}

void WaylandDrop::read_available() {
  if (!m_fd) return;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(m_fd.get(), buffer, sizeof buffer);
    if (got > 0) {
      data(std::string_view(buffer, static_cast<size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    // End of file and any other read error both complete the list, with the bytes that have
    // arrived so far.
    m_fd = UniqueFd();
    data_complete();
    return;
  }
}

void WaylandDrop::data_complete() {
  if (!m_offer) return;
  m_awaiting_list = false;
  m_paths = paths_from_uri_list(m_bytes);
  m_bytes.clear();
  // Hovering is announced once per drag, at the last stored position. When the drop came before
  // the list, the hover events still go out ahead of the drop events.
  if (!m_hovering && !m_paths->empty() && m_w->find(m_window)) {
    m_hovering = true;
    for (const auto& path : *m_paths) m_w->push(m_window, FileHovered{path, m_x, m_y});
  }
  if (m_drop_pending) report_drop();
}

void WaylandDrop::report_drop() {
  bool any = m_paths && !m_paths->empty();
  if (m_w->find(m_window)) {
    if (any) {
      for (const auto& path : *m_paths) m_w->push(m_window, FileDropped{path, m_x, m_y});
    } else if (m_hovering) {
      m_w->push(m_window, FileHoverCancelled{});
    }
  }
  // Must come before reset, which destroys the offer. A drop without files is not finished, just
  // destroyed.
  if (m_device && any && wl_data_offer_get_version(m_offer) >= WL_DATA_OFFER_FINISH_SINCE_VERSION)
    wl_data_offer_finish(m_offer);
  reset();
  m_w->flush();
}

}  // namespace kiv::window::detail
