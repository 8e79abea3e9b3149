// Menu item ids reach the handler registered for their prefix.

#include "kiv-shell/router.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kiv::shell::route_menu_event;
using kiv::shell::router_register;
using kiv::shell::router_unregister;

// The handlers keep a pointer to this log, so their routes must be unregistered before it goes out
// of scope. Routes outlast a single test, which is one more reason to take them out again.
struct Log {
  std::vector<std::pair<std::string, std::string>> calls;
  kiv::shell::RouteHandler handler(std::string name) {
    return std::make_shared<const std::function<void(std::string)>>(
        [this, name](std::string rest) { calls.emplace_back(name, std::move(rest)); });
  }
};

TEST(Router, TheFirstMatchingPrefixInRegistrationOrderGetsTheRest) {
  Log log;
  router_register("tray1:", log.handler("tray1"));
  router_register("tray10:", log.handler("tray10"));
  // "tray1:" doesn't match here, as the sixth character is "0" and not ":". The closing colon
  // keeps the two trays apart whatever the order.
  route_menu_event("tray10:quit");
  route_menu_event("tray1:");
  route_menu_event("other:x");
  using Calls = std::vector<std::pair<std::string, std::string>>;
  // An id equal to its prefix gives an empty rest, and an id without a route is dropped.
  EXPECT_EQ(log.calls, (Calls{{"tray10", "quit"}, {"tray1", ""}}));

  log.calls.clear();
  router_register("a", log.handler("a"));
  router_register("ab", log.handler("ab"));
  route_menu_event("abc");
  // Both "a" and "ab" match; the one registered first wins, not the longer one.
  EXPECT_EQ(log.calls, (Calls{{"a", "bc"}}));
  for (const char* prefix : {"tray1:", "tray10:", "a", "ab"}) router_unregister(prefix);
  // Removing an unknown prefix must do no harm.
  router_unregister("never-registered");
}

TEST(Router, ReRegistrationLeavesOneEntryAtTheEnd) {
  Log log;
  router_register("tray0:", log.handler("first"));
  router_register("tray", log.handler("wide"));
  // The old "tray0:" entry goes and the new one is placed after "tray".
  router_register("tray0:", log.handler("second"));
  route_menu_event("tray0:x");
  // "tray" now comes first, so it takes the id.
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].first, "wide");
  router_unregister("tray");
  route_menu_event("tray0:y");
  EXPECT_EQ(log.calls.back(), (std::pair<std::string, std::string>{"second", "y"}));
  router_unregister("tray0:");
}

TEST(Router, AHandlerMayChangeTheRoutes) {
  Log log;
  // The handler removes its own route while it is running. This would hang if it were called under
  // a plain mutex that router_unregister also takes.
  auto self = std::make_shared<const std::function<void(std::string)>>(
      [](std::string) { router_unregister("once:"); });
  router_register("once:", self);
  route_menu_event("once:go");
  route_menu_event("once:again");  // gone: nobody gets it
  SUCCEED();
}

}  // namespace
