#include "oskel-app/hide_stamp.h"

#include <atomic>

namespace oskel {

std::uint64_t next_hide_stamp() {
  // Process-wide by design: stamps are compared across all windows.
  static std::atomic<std::uint64_t> stamps{0};
  return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace oskel
