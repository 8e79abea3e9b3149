// Sticky headers through frames: a header stays at its viewport's top while
// its section scrolls under it, and leaves with the section's end.

#include "oskel-runtime/sticky.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

// Two sections of a 30 pt header over 300 pt of rows in a 200 pt viewport.
struct StickyFixture : HubFixture {
  StickyFixture() {
    core().frame.view = [](Cx&) {
      Element list = Element().key("list").width(300).height(200).column().scroll();
      for (const char* name : {"a", "b"}) {
        list = std::move(list).child(
            Element()
                .key(name)
                .column()
                .child(Element().key("head").size(300, 30).sticky(StickyEdge::top, 0))
                .child(Element().key("body").size(300, 300)));
      }
      list =
          std::move(list).child(Element().key("foot").size(300, 20).sticky(StickyEdge::bottom, 0));
      return Element().key("root").fill().child(std::move(list));
    };
    core().dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  float painted_top(const char* path) {
    for (uint32_t i = 0; i < core().nodes.size(); ++i) {
      if (core().nodes[i].path == path) return core().paint.rects[i].y;
    }
    return NAN;
  }
};

TEST(Sticky, HeadersStayAtTheTopUntilTheirSectionEnds) {
  struct Case {
    double offset;
    float a_head;
    float b_head;
  };
  // Section a spans 0..330, b 330..660.
  const Case cases[] = {{0, 0, 330}, {100, 0, 230}, {310, -10, 20}, {400, -100, 0}};
  for (const Case& c : cases) {
    StickyFixture f;
    viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list")).y = c.offset;
    f.frame();
    EXPECT_EQ(f.painted_top("root/list/a/head"), c.a_head) << c.offset;
    EXPECT_EQ(f.painted_top("root/list/b/head"), c.b_head) << c.offset;
  }
}

TEST(Sticky, AFooterStaysAtTheBottomAndNeverMovesDown) {
  StickyFixture f;
  // The footer's place is 660..680; at offset 0 it shows at 180..200.
  EXPECT_EQ(f.painted_top("root/list/foot"), 180);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list")).y = 480;
  f.frame();
  EXPECT_EQ(f.painted_top("root/list/foot"), 180);  // its own place now
}

}  // namespace
}  // namespace oskel
