// Content from outside reaches the application in arrival order, also what
// came before the application was ready for it.

#include "kiv-shell/incoming_content.h"

#include <gtest/gtest.h>

namespace kiv::shell {
namespace {

TEST(IncomingContent, WhatCameEarlyWaitsThenEverythingArrivesInOrder) {
  router_deliver(IncomingText{"first"});
  router_deliver(IncomingFiles{{"/tmp/a.md", "/tmp/b.png"}, true});
  std::vector<IncomingContent> got;
  router_register([&](IncomingContent content) { got.push_back(std::move(content)); });
  router_deliver(IncomingText{"later"});
  const std::vector<IncomingContent> want = {IncomingText{"first"},
                                             IncomingFiles{{"/tmp/a.md", "/tmp/b.png"}, true},
                                             IncomingText{"later"}};
  EXPECT_EQ(got, want);

  // Without a receiver content waits again; a new receiver takes it.
  router_unregister_content();
  router_deliver(IncomingText{"kept"});
  EXPECT_EQ(got.size(), 3u);
  std::vector<IncomingContent> second;
  router_register([&](IncomingContent content) { second.push_back(std::move(content)); });
  EXPECT_EQ(second, std::vector<IncomingContent>{IncomingText{"kept"}});
  EXPECT_EQ(got.size(), 3u);
  router_unregister_content();
}

TEST(IncomingContent, AReceiverMayDeliverFromItsOwnCall) {
  std::vector<std::string> texts;
  router_register([&](IncomingContent content) {
    const std::string text = std::get<IncomingText>(content).text;
    texts.push_back(text);
    if (text == "ping") router_deliver(IncomingText{"pong"});
  });
  router_deliver(IncomingText{"ping"});
  EXPECT_EQ(texts, (std::vector<std::string>{"ping", "pong"}));
  router_unregister_content();
}

}  // namespace
}  // namespace kiv::shell
