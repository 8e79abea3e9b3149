#pragma once
// Counts what the X server reports drawn into a window (the DAMAGE
// extension): every frame a program presents to the window arrives as
// damage, whatever toolkit or driver drew it, so an idle window's count
// stays at zero and a typed key's first change can be timed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace kiv::testkit {

class DamageWatch {
 public:
  // Watches `window` on `display` (":N"), and its child windows too: a
  // toolkit may present into a child.
  static Result<DamageWatch> start(const std::string& display, uint32_t window);
  ~DamageWatch();
  DamageWatch(DamageWatch&&) noexcept;
  DamageWatch& operator=(DamageWatch&&) noexcept;

  // Takes the reports that arrived so far; the number of damage events
  // since the last call.
  std::uint64_t take();
  // Waits up to `limit` for the next damage report; the instant it was
  // read, none when nothing came.
  std::optional<std::chrono::steady_clock::time_point> wait(std::chrono::milliseconds limit);

 private:
  struct State;
  explicit DamageWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

}  // namespace kiv::testkit
