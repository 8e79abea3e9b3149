#pragma once
// The target side of file drags on one seat (wl_data_device): an offer that
// carries text/uri-list is accepted as a copy, its list is read through a
// pipe while the drag hovers, and the paths are reported as hovered, then
// dropped or cancelled, at the pointer's position in physical pixels.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "wayland_shared.h"

namespace kiv::window::detail {

class WaylandDrop {
 public:
  // `device` may be null (no data device, or tests): then no requests are
  // sent and the list arrives through `data` alone.
  WaylandDrop(WaylandShared& shared, wl_data_device* device);
  WaylandDrop(const WaylandDrop&) = delete;
  WaylandDrop& operator=(const WaylandDrop&) = delete;
  ~WaylandDrop();

  // Listener entry points.
  void offer_created(wl_data_offer* offer);
  void offer_mime(wl_data_offer* offer, const char* mime);
  void enter(uint32_t serial, wl_surface* surface, double x, double y, wl_data_offer* offer);
  void motion(double x, double y);
  void leave();
  void drop();
  void selection(wl_data_offer* offer);

  // The pipe the list is read from while a drag is on; -1 otherwise.
  int fd() const { return m_fd.get(); }
  // Reads what the pipe holds; at its end the list is complete.
  void read_available();
  // Bytes of the list, and its end.
  void data(std::string_view bytes) {
    if (m_offer) m_bytes.append(bytes);
  }
  void data_complete();

 private:
  void forget_offer(wl_data_offer* offer);
  void report_drop();
  void reset();

  WaylandShared* m_w;
  wl_data_device* m_device = nullptr;
  std::map<wl_data_offer*, std::set<std::string>> m_offers;  // mime types
  wl_data_offer* m_offer = nullptr;                          // the offer of the drag under way
  WindowId m_window = 0;
  double m_x = 0, m_y = 0;
  UniqueFd m_fd;
  std::string m_bytes;
  std::optional<std::vector<std::string>> m_paths;
  bool m_hovering = false;
  bool m_drop_pending = false;
  bool m_awaiting_list = false;  // the list was asked for and has not ended
};

}  // namespace kiv::window::detail
