// The process-wide quit hook: before the start hook fills it a request is
// dropped; the first hook stored is the one that answers from then on.

#include <gtest/gtest.h>

#include "kiv-app/quit.h"

namespace kiv::app {
namespace {

TEST(QuitHook, RequestsBeforeTheHookAreDroppedAndTheFirstHookStays) {
  EXPECT_FALSE(request_quit());
  EXPECT_FALSE(set_quit_hook({}));

  int first = 0, second = 0;
  EXPECT_TRUE(set_quit_hook([&first] { ++first; }));
  EXPECT_FALSE(set_quit_hook([&second] { ++second; }));
  EXPECT_TRUE(request_quit());
  EXPECT_TRUE(request_quit());
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace kiv::app
