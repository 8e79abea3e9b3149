// The window's route: what lives inside the element a route names ends
// with the route; what lives outside it keeps its place.

#include "oskel-runtime/window_route.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"

namespace oskel {
namespace {

// "stage-1" is the element the tests' routes name: "field" lies inside it and "list" beside it.
Element routed_view(Cx&) {
  return Element()
      .key("root")
      .child(Element().key("list").size(80, 40).focusable())
      .child(Element().key("stage-1").child(Element().key("field").size(40, 20).focusable()));
}

// Starts each test with focus, hover and scroll entries inside "stage-1", plus one scroll entry
// outside it. Node ids are looked up by bare key, while focus and hover use full paths from the
// root.
struct RouteFixture : HubFixture {
  RouteFixture() {
    commit(&routed_view);
    for (const RetainedNode& node : core().tree.nodes)
      if (node.key) ids[*node.key] = node.node_id;
    // Entries are put in by hand, since nothing in the view scrolls; a missing one later means the
    // route change removed it.
    core().scroll.viewports[ids["stage-1"]] = {};
    core().scroll.viewports[ids["field"]] = {};
    core().scroll.viewports[ids["list"]] = {};
    core().focus.focused_path = "root/stage-1/field";
    core().hub.hovered_keys = {"root/stage-1", "root/stage-1/field"};
  }
  bool scrolled(const char* key) { return core().scroll.viewports.contains(ids[key]); }
  std::map<std::string, NodeId> ids;
};

TEST(WindowRoute, LeavingARouteEndsFocusHoverAndTheScrollsInsideIt) {
  RouteFixture f;
  WindowRuntimeCore& w = f.core();
  w.route.key = "stage-1";
  // Leaves only the records of the route change to be counted.
  w.pending_input.clear();
  EXPECT_TRUE(runtime_set_route(w, std::nullopt));
  EXPECT_FALSE(w.route.key);
  EXPECT_FALSE(w.focus.focused_path);
  EXPECT_TRUE(w.hub.hovered_keys.empty());
  // Both hovered elements hear their hover end.
  int hover_ends = 0;
  for (const InputRecord& record : w.pending_input)
    if (const auto* change = std::get_if<input::HoverChange>(&record.payload))
      hover_ends += change->hovered ? 0 : 1;
  EXPECT_EQ(hover_ends, 2);
  // The named element counts as inside its own route, so its scroll goes along with that of
  // "field".
  EXPECT_FALSE(f.scrolled("stage-1"));
  EXPECT_FALSE(f.scrolled("field"));
  EXPECT_TRUE(f.scrolled("list"));  // outside the route
}

TEST(WindowRoute, TheSameRouteOrAFirstOneDropsNothing) {
  // Focus, hover and scroll lie inside "stage-1" in every case. They survive even the change from
  // no route to "stage-1", because no route is being left.
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;
    bool changed;
  } cases[] = {
      {"the same route again", "stage-1", "stage-1", false},
      {"no route again", std::nullopt, std::nullopt, false},
      {"a first route", std::nullopt, "stage-1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteFixture f;
    WindowRuntimeCore& w = f.core();
    w.route.key = c.before;
    EXPECT_EQ(runtime_set_route(w, c.after), c.changed);
    EXPECT_EQ(w.route.key, c.after);
    EXPECT_EQ(w.focus.focused_path, "root/stage-1/field");
    EXPECT_EQ(w.hub.hovered_keys.size(), 2u);
    EXPECT_TRUE(f.scrolled("field"));
  }
}

// Each pin restores on destruction the value it found: the inner one gives back true, the outer
// one false. A pin that simply cleared the flag would unpin the route while the outer dispatch
// still runs.
TEST(WindowRoute, APinHoldsForOneDispatchAndGivesBackWhatItFound) {
  WindowRoute route;
  {
    const RoutePin pin(route, true);
    EXPECT_TRUE(route.pinned);
    {
      // Passing false adds no pin, but does not lift the one already held.
      const RoutePin inner(route, false);  // a record inside that holds none
      EXPECT_TRUE(route.pinned);
    }
    EXPECT_TRUE(route.pinned);
  }
  EXPECT_FALSE(route.pinned);
}

}  // namespace
}  // namespace oskel
