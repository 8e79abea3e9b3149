// How present each node is, worked out before the paint walk: a card that
// fades in with a presence of its own carries its children along, and is
// in flight only while it is on its way.

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"

namespace oskel {
namespace {

// The card comes into a window that already shows its root.
struct PresenceFixture : HubFixture {
  bool own_presence = true;
  bool shown = false;

  explicit PresenceFixture(bool own = true) : own_presence(own) {
    core().frame.view = [this](Cx&) {
      if (!shown) return Element().key("root").fill();
      Element card = Element().key("card").size(100, 40).background(Color{1, 1, 1, 1});
      if (own_presence) {
        PresenceSpec spec;
        spec.enter_duration = 0.4f;
        spec.enter.opacity = 0;
        card = std::move(card).presence(spec);
      }
      return Element().key("root").fill().child(
          std::move(card).child(Element().key("label").size(40, 20)));
    };
    core().tree.dirty = 1;
    frames(2);
    shown = true;
    core().tree.dirty = 1;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
  const NodePaintState& state(std::string_view path) {
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i)
      if (core().tree.nodes[i].path == path) return core().paint.states.at(i);
    ADD_FAILURE() << "no node " << path;
    return core().paint.states.at(0);
  }
};

TEST(PresencePass, AnEnteringCardAndItsChildrenAreInFlightUntilTheyArePresent) {
  PresenceFixture f;
  f.frames(8);
  const NodePaintState& card = f.state("root/card");
  EXPECT_GT(card.presence, 0.05f);
  EXPECT_LT(card.presence, 0.95f);
  EXPECT_TRUE(card.presence_in_flight);
  const NodePaintState& label = f.state("root/card/label");
  EXPECT_LE(label.presence, card.presence);
  EXPECT_TRUE(label.presence_in_flight);
  // Icons under it keep their resting size meanwhile.
  EXPECT_TRUE(label.presence_scaling);
  EXPECT_EQ(f.state("root").presence, 1);
  EXPECT_FALSE(f.state("root").presence_in_flight);

  f.frames(90);
  for (const char* path : {"root/card", "root/card/label"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(f.state(path).presence, 1);
    EXPECT_FALSE(f.state(path).presence_in_flight);
    EXPECT_FALSE(f.state(path).presence_scaling);
  }
}

// Without a node that has a presence of its own the pass does not run; an
// entrance still keeps the icons of what enters at their resting size.
TEST(PresencePass, RunsOnlyWhenSomeNodeHasAPresenceOfItsOwn) {
  PresenceFixture f(false);
  f.frames(4);
  const NodePaintState& card = f.state("root/card");
  EXPECT_EQ(card.presence, 0);
  EXPECT_FALSE(card.presence_in_flight);
  EXPECT_TRUE(f.state("root/card/label").presence_scaling);
}

}  // namespace
}  // namespace oskel
