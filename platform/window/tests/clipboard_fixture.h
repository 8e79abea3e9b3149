#pragma once
// A private display server of type `Server` (testkit::XvfbServer or
// testkit::SwayServer) and the system clipboard opened on it, for the
// clipboard tests.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "window/clipboard.h"

namespace kiv::window {

template <class Server>
class ClipboardOnServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = Server::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    auto clipboard = SystemClipboard::open();
    ASSERT_TRUE(clipboard) << clipboard.error().message;
    m_clipboard = std::move(*clipboard);
  }

  std::optional<Server> m_server;
  std::unique_ptr<SystemClipboard> m_clipboard;
};

}  // namespace kiv::window
