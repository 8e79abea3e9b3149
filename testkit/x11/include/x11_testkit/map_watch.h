#pragma once
// The moment a program's first window appears on screen: the X server's
// MapNotify for a top-level window, seen from before the program starts, so
// programs of any toolkit are timed the same way.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace kiv::testkit {

struct MappedWindow {
  std::uint32_t window = 0;
  std::chrono::steady_clock::time_point at;
};

class MapWatch {
 public:
  // Watches the root window of `display` (":N"). Start it before the
  // program, or its map may come first.
  static Result<MapWatch> start(const std::string& display);
  ~MapWatch();
  MapWatch(MapWatch&&) noexcept;
  MapWatch& operator=(MapWatch&&) noexcept;

  // Waits up to `limit` for a top-level window other than an
  // override-redirect one (menus, tooltips) to be mapped; none when none was.
  std::optional<MappedWindow> wait(std::chrono::milliseconds limit);

 private:
  struct State;
  explicit MapWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace kiv::testkit
