// Sticky headers through frames: a header stays at its viewport's top while
// its section scrolls under it, and leaves with the section's end.

#include "scroll/sticky.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/reveal.h"
#include "scroll/span_targets.h"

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
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  float painted_top(const char* path) {
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i) {
      if (core().tree.nodes[i].path == path) return core().paint.rects[i].y;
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

// A stuck header whose section goes fades out where it stuck: it paints
// on the sticky layer while it leaves, though no live node is sticky.
TEST(Sticky, ALeavingHeaderFadesOutWhereItStuck) {
  HubFixture f;
  bool section = true;
  f.core().frame.view = [&](Cx&) {
    Element list = Element().key("list").width(300).height(200).column().scroll();
    if (section) {
      list = std::move(list).child(
          Element()
              .key("a")
              .column()
              .child(Element().key("head").size(300, 30).sticky(StickyEdge::top, 0))
              .child(Element().key("body").size(300, 300)));
    }
    list = std::move(list).child(Element().key("rest").size(300, 600));
    return Element().key("root").fill().child(std::move(list));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list")).y = 100;
  frame_tick(f.core(), 1.0 / 60, 1.0 / 60);
  section = false;
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 2.0 / 60, 1.0 / 60);
  ASSERT_GT(f.core().tree.nodes.size(), f.core().tree.live_node_count);  // the header leaves
  EXPECT_TRUE(f.core().tree.sticky_layers);
}

TEST(Sticky, AFooterStaysAtTheBottomAndNeverMovesDown) {
  StickyFixture f;
  // The footer's place is 660..680; at offset 0 it shows at 180..200.
  EXPECT_EQ(f.painted_top("root/list/foot"), 180);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list")).y = 480;
  f.frame();
  EXPECT_EQ(f.painted_top("root/list/foot"), 180);  // its own place now
}

// Where a node shows in the window: scrolled with its viewport, moved with
// the header it sticks in, and an anchored pop-over beside its target where
// the target shows rather than where the layout put it.
TEST(Sticky, NodeRectsAreWhereTheNodesShow) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    Element list = Element().key("list").width(300).height(200).column().scroll();
    list = std::move(list).child(Element()
                                     .key("a")
                                     .column()
                                     .child(Element()
                                                .key("head")
                                                .size(300, 30)
                                                .sticky(StickyEdge::top, 0)
                                                .child(Element().key("label").size(100, 10)))
                                     .child(Element().key("target").size(300, 30))
                                     .child(Element().key("body").size(300, 300)));
    Element popover = Element().key("popover").size(100, 20);
    popover.extras = make_rc<ElementExtras>();
    extras_make_mut(popover.extras).anchor = AnchorSpec{.anchor_key = "target", .gap = 4};
    return Element().key("root").fill().child(std::move(list)).child(std::move(popover));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list")).y = 20;
  frame_tick(f.core(), 0, 1.0 / 60);
  struct Case {
    const char* key;
    std::array<float, 4> shown;
  };
  const Case cases[] = {
      {"head", {0, 0, 300, 30}},      // stuck at the top
      {"label", {0, 0, 100, 10}},     // moves with its header
      {"target", {0, 10, 300, 40}},   // laid out at 30, scrolled by 20
      {"popover", {8, 44, 108, 64}},  // 4 below the target as shown, 8 from the edge
  };
  for (const Case& c : cases) {
    const uint32_t i = *find_live_node_by_key(f.core(), c.key);
    EXPECT_EQ(sticky_node_rect(f.core().tree.nodes, f.core().scroll.viewports, i, 800, 600),
              c.shown)
        << c.key;
  }
}

// Revealing an element brings it below the headers stuck at the top, not
// under them; an element of a stuck header that shows needs no scrolling.
TEST(Sticky, RevealLandsBelowStuckHeaders) {
  struct Case {
    const char* key;
    double from;
    double to;
  } cases[] = {
      {"a/body/r1", 100, 30},  // rows start at 30: r1 at 60..90 shows at 30..60
      {"a/body/r9", 0, 130},   // below: its bottom at the viewport's bottom
      {"a/head", 100, 100},    // stuck and shown whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    HubFixture f;
    f.core().frame.view = [](Cx&) {
      Element list = Element().key("list").width(300).height(200).column().scroll();
      for (const char* name : {"a", "b"}) {
        Element body = Element().key("body").column();
        for (int i = 0; i < 10; ++i) {
          body = std::move(body).child(Element().key("r" + std::to_string(i)).size(300, 30));
        }
        list = std::move(list).child(
            Element()
                .key(name)
                .column()
                .child(Element().key("head").size(300, 30).sticky(StickyEdge::top, 0))
                .child(std::move(body)));
      }
      return Element().key("root").fill().child(std::move(list));
    };
    f.core().tree.dirty = 1;
    frame_tick(f.core(), 0, 1.0 / 60);
    ViewportScroll& s = viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list"));
    s.y = c.from;
    frame_tick(f.core(), 0, 1.0 / 60);
    apply_reveal(f.core(), RevealRequest{c.key, std::nullopt, false, false}, true);
    EXPECT_EQ(s.y, c.to);
  }
}

// A key that names no element may name a keyed link inside a text: the
// viewport scrolls the least distance that shows the lines it covers.
TEST(Reveal, AKeyedSpanInATextIsShownWhenNoElementHasTheKey) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    Element text = text_element("one\ntwo\nthree\nfour").key("text").width(300);
    auto& fields = element_text_make_mut(text.text);
    fields.links.push_back(TextSpan{"target", "anchor", "link", 8, 13});  // "three"
    return Element().key("root").fill().child(Element()
                                                  .key("list")
                                                  .width(300)
                                                  .height(200)
                                                  .column()
                                                  .scroll()
                                                  .child(Element().key("spacer").size(300, 500))
                                                  .child(std::move(text)));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const uint32_t list = *find_live_node_by_key(f.core(), "list");
  ViewportScroll& s = viewport_scroll_entry(f.core(), list);
  const auto span = find_keyed_span(f.core(), "doc/anchor");
  ASSERT_TRUE(span);
  EXPECT_EQ(f.core().tree.nodes[span->node].key, std::optional<std::string>("text"));
  const float top = span->top - f.core().tree.nodes[list].window_rect[1];
  ASSERT_GT(top, 500);
  EXPECT_GT(span->height, 0);
  apply_reveal(f.core(), RevealRequest{"nothing-has-this", std::nullopt, false, false}, true);
  EXPECT_EQ(s.y, 0);
  apply_reveal(f.core(), RevealRequest{"anchor", std::nullopt, false, false}, true);
  EXPECT_NEAR(s.y, top + span->height - 200, 1e-3);
}

}  // namespace
}  // namespace oskel
