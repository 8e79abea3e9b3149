#include <gtest/gtest.h>

#include "window/event_loop.h"
#include "x11_testkit/xvfb.h"

TEST(Smoke, Creates) {
  auto server = kiv::testkit::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().message;
  auto loop = kiv::window::EventLoop::create();
  ASSERT_TRUE(loop) << loop.error().message;
}
