#include "oskel-app/app_wake.h"

#include "oskel-app/app_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

struct FakeLoop {
  bool exit_requested = false;
  bool exiting() const { return exit_requested; }
};

// A host as the loop sees it, logging what the application wake asks of it.
struct FakeHost {
  std::string name;
  HostState state;
  bool takes_reopen = false;
  std::vector<std::string>* log = nullptr;
  bool* exit_on_run = nullptr;

  HostState window_state() const { return state; }
  bool offer_reopen(FakeLoop&, bool on_screen) {
    log->push_back(name + " offered " + (on_screen ? "on screen" : "off screen"));
    return takes_reopen;
  }
  void run_if_pending(FakeLoop&);
  void activate(FakeLoop&) { log->push_back(name + " activated"); }
};

void FakeHost::run_if_pending(FakeLoop& loop) {
  log->push_back(name + " runs");
  if (exit_on_run && *exit_on_run) loop.exit_requested = true;
}

TEST(AppWake, TheLoopOffersRunsAndActivatesInThatOrder) {
  std::vector<std::string> log;
  auto host = [&](std::string name, HostState state) {
    auto h = std::make_unique<FakeHost>();
    h->name = std::move(name);
    h->state = state;
    h->log = &log;
    return h;
  };
  FakeLoop loop;
  const HostState minimised{std::nullopt, true, false, true, true, std::nullopt};
  const HostState hidden_recent{42, true, false, false, true, std::nullopt};
  const HostState hidden_old{7, true, false, false, true, std::nullopt};

  // Every window minimised: the first minimised one comes back.
  std::vector<std::unique_ptr<FakeHost>> hosts;
  hosts.push_back(host("a", hidden_old));
  hosts.push_back(nullptr);  // a closed window keeps its slot
  hosts.push_back(host("b", minimised));
  hosts.push_back(host("c", minimised));
  route_app_wake(hosts, loop);
  EXPECT_EQ(log, (std::vector<std::string>{"a offered off screen", "b offered off screen",
                                           "c offered off screen", "a runs", "b runs", "c runs",
                                           "b activated"}));

  // Every window hidden: the one used most recently.
  log.clear();
  hosts.clear();
  hosts.push_back(host("old", hidden_old));
  hosts.push_back(host("recent", hidden_recent));
  route_app_wake(hosts, loop);
  EXPECT_EQ(log.back(), "recent activated");

  // A window on screen: nothing is activated; a host that takes the wake
  // ends it before anything runs.
  log.clear();
  hosts.push_back(host("shown", HostState{1, true, true, false, true, std::nullopt}));
  route_app_wake(hosts, loop);
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "old offered on screen");
  log.clear();
  hosts[1]->takes_reopen = true;
  route_app_wake(hosts, loop);
  EXPECT_EQ(log.size(), 3u);

  // A host that takes the wake while every window stays off screen has
  // handled the reopen: no posted work runs and no window is brought back.
  log.clear();
  hosts.pop_back();
  route_app_wake(hosts, loop);
  EXPECT_EQ(log, (std::vector<std::string>{"old offered off screen", "recent offered off screen"}));

  // An exit requested while posted work runs: nothing is activated.
  log.clear();
  hosts[1]->takes_reopen = false;
  bool exit_on_run = true;
  hosts[0]->exit_on_run = &exit_on_run;
  route_app_wake(hosts, loop);
  EXPECT_EQ(log.back(), "recent runs");
}

TEST(AppWake, HostStatesMapOntoTheChoice) {
  const WakeWindowState closed =
      wake_window_state(HostState{3, false, true, false, true, std::nullopt});
  EXPECT_FALSE(closed.visible);
  EXPECT_FALSE(closed.shown);
  const WakeWindowState shown =
      wake_window_state(HostState{3, true, true, false, false, std::nullopt});
  EXPECT_TRUE(shown.visible && shown.shown);
  EXPECT_EQ(shown.last_active, 3u);
}

// Requests taken from an application handle travel as the host's messages
// of their kinds, a placement and a move before the show they came with.
TEST(AppWake, TakenRequestsBecomeHostMessagesInTheOrderTheyApply) {
  AppHandle<int> app;
  const Placement placement{PrimaryOutput{}, std::nullopt, TopCentrePlacement{}};
  app.hide();
  app.place(placement);
  app.raise();
  app.set_position({-30, 40});
  app.activate();  // the later visibility request wins
  auto taken = app.take_requests();
  const std::vector<WakeEvent> messages = request_messages(taken, 3);
  ASSERT_EQ(messages.size(), 4u);
  const WakeKind kinds[] = {WakeKind::placement, WakeKind::move, WakeKind::show, WakeKind::raise};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].kind, kinds[i]) << i;
    EXPECT_EQ(messages[i].host, 3u) << i;
  }
  EXPECT_TRUE(
      std::holds_alternative<TopCentrePlacement>(std::get<Placement>(messages[0].payload).mode));
  EXPECT_EQ(std::get<kiv::window::PhysicalPosition>(messages[1].payload),
            (kiv::window::PhysicalPosition{-30, 40}));
  EXPECT_EQ(std::get<VisibilityRequest>(messages[2].payload), VisibilityRequest::activate);
  // Nothing taken, nothing sent.
  auto none = app.take_requests();
  EXPECT_TRUE(request_messages(none, 3).empty());
}

}  // namespace
}  // namespace oskel
