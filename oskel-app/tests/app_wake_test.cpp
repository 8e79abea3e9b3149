#include "oskel-app/app_wake.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

WakeWindowState hidden(std::optional<std::uint64_t> last = std::nullopt) {
  return {true, false, false, last, false};
}

TEST(AppWake, WhichWindowComesBack) {
  using W = std::vector<std::optional<WakeWindowState>>;
  const WakeWindowState on_screen{true, true, false, 9, true};
  const WakeWindowState minimised{true, false, true, std::nullopt, false};
  const WakeWindowState closed{false, false, false, 99, true};
  EXPECT_EQ(window_to_activate(W{minimised, on_screen}), std::nullopt);
  EXPECT_EQ(window_to_activate(W{hidden(5), minimised, minimised}), 1u);
  EXPECT_EQ(window_to_activate(W{hidden(5), closed, hidden(7), hidden(7), hidden()}), 3u);
  EXPECT_EQ(window_to_activate(
                W{std::nullopt, hidden(), WakeWindowState{true, false, false, std::nullopt, true}}),
            2u);
  EXPECT_EQ(window_to_activate(W{closed, std::nullopt, hidden()}), std::nullopt);
}

}  // namespace
}  // namespace oskel
