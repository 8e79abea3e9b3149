// What a reveal leaves behind and how far it goes: the viewport's margin
// around the revealed element, the record of the reveal in flight (one per
// viewport, with whether its destination is the end of the content) and
// how long that record stays.

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/reveal.h"
#include "scroll/reveal_hold.h"
#include "scroll/scroll_anchoring.h"
#include "scroll/span_targets.h"
#include "selection/text_selection.h"

namespace oskel {
namespace {

// Twenty rows of 40 in a viewport 200 high.
struct RevealFixture : HubFixture {
  float margin = 0;
  bool pinned = false;
  float first_row = 40;  // row 0's height; the rest are 40
  RevealFixture(float margin_points, bool pinned_to_end)
      : margin(margin_points), pinned(pinned_to_end) {
    core().frame.view = [this](Cx&) {
      Element list = Element().key("list").width(300).height(200).column();
      list = pinned ? std::move(list).scroll_pinned_to_end() : std::move(list).scroll();
      list = std::move(list).scroll_margin(margin);
      for (int i = 0; i < 20; ++i) {
        list = std::move(list).child(
            Element().key("row" + std::to_string(i)).size(300, i == 0 ? first_row : 40));
      }
      return Element().key("root").fill().child(std::move(list));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "list"));
  }
  void reveal(const char* key, bool animate = false) {
    apply_reveal(core(), RevealRequest{key, std::nullopt, false, animate}, !animate);
  }
};

TEST(RevealMargin, TheViewportKeepsItsMarginAroundTheRevealedElement) {
  struct Case {
    float margin;
    double from;
    const char* key;
    double to;
  } cases[] = {
      {0, 0, "row10", 240},     // row 10 at 400..440: its bottom at the viewport's bottom
      {20, 0, "row10", 260},    // 20 more below it
      {20, 600, "row10", 380},  // from below: 20 above its top
      {20, 0, "row2", 0},       // shown with its margin already: no move
      // A margin larger than half the free space gives the half-space:
      // (200 - 40) / 2 = 80 on either side.
      {500, 0, "row10", 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " margin " << c.margin << " from " << c.from);
    RevealFixture f(c.margin, false);
    f.scroll().y = c.from;
    f.frame();
    f.reveal(c.key);
    EXPECT_EQ(f.scroll().y, c.to);
  }
}

TEST(RevealRecord, OneRecordPerViewportSaysWhetherTheDestinationIsTheEnd) {
  struct Case {
    bool pinned;
    const char* key;
    bool at_end;
  } cases[] = {
      {true, "row19", true},    // the last row of a pinned viewport
      {true, "row10", false},   // a row in the middle
      {false, "row19", false},  // a viewport that is not pinned never is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    RevealFixture f(0, c.pinned);
    f.scroll().y = 0;
    f.scroll().pinned_to_end = false;
    f.reveal("row5");
    f.reveal(c.key);
    const auto& records = f.core().scroll.key_requests;
    ASSERT_EQ(records.size(), 1u);  // the newer reveal replaced the older
    EXPECT_EQ(records[0].viewport, "root/list");
    EXPECT_EQ(records[0].target, c.key);
    EXPECT_EQ(records[0].at_end, c.at_end);
  }
}

TEST(RevealRecord, StaysWhileTheViewportAnimatesAndGoesOnceItRests) {
  RevealFixture f(0, false);
  f.reveal("row15", true);
  ASSERT_EQ(f.core().scroll.key_requests.size(), 1u);
  EXPECT_TRUE(scroll_to_key_still_valid(f.core(), f.core().scroll.key_requests[0]));
  // Held by its record, no anchor is taken for the viewport meanwhile.
  f.scroll().spring_y_running = false;
  f.scroll().goal_y.reset();
  f.scroll().spring_y_velocity = 0;
  EXPECT_FALSE(scroll_to_key_still_valid(f.core(), f.core().scroll.key_requests[0]));
  // Without motion the paint phase drops it.
  f.frame();
  EXPECT_TRUE(f.core().scroll.key_requests.empty());

  // An instant reveal is settled at once.
  f.reveal("row3");
  f.frame();
  EXPECT_TRUE(f.core().scroll.key_requests.empty());
}

TEST(RevealRecord, InputTakingOverScrollingDropsItWithTheAnchorRequests) {
  RevealFixture f(0, false);
  f.reveal("row15", true);
  queue_scroll_anchors(f.core(), {"row16"});
  // The anchor of the same viewport replaces the reveal in flight.
  EXPECT_TRUE(f.core().scroll.key_requests.empty());
  ASSERT_EQ(f.core().scroll.requests.size(), 1u);
  f.reveal("row12", true);
  ASSERT_EQ(f.core().scroll.key_requests.size(), 1u);
  clear_scroll_requests(f.core());
  EXPECT_TRUE(f.core().scroll.requests.empty());
  EXPECT_TRUE(f.core().scroll.key_requests.empty());
}

// A reveal that came to rest still holds its target through the frame that
// drops its record: content above that grew in that frame's commit does
// not push the target out of place.
TEST(RevealRecord, TheLastFrameOfARecordStillHoldsItsTarget) {
  RevealFixture f(0, false);
  f.reveal("row12");
  ASSERT_EQ(f.scroll().y, 320);  // row 12 at 480..520
  f.first_row = 240;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(f.scroll().y, 520);
  // The rows glide to their new places; the record goes once they rest.
  for (int i = 0; i < 240 && !f.core().scroll.key_requests.empty(); ++i) f.frame();
  EXPECT_EQ(f.scroll().y, 520);
  EXPECT_TRUE(f.core().scroll.key_requests.empty());
}

// Content above the target that grows while the reveal's spring runs does
// not leave the target short of its place: the spring is aimed again at
// where the target is painted now.
TEST(RevealRecord, ASpringingRevealFollowsItsTargetWhenContentAboveGrows) {
  RevealFixture f(0, false);
  f.reveal("row12", true);
  ASSERT_TRUE(f.scroll().spring_y_running);
  f.frame();
  f.frame();
  // Row 0 grows by 200 (the way a picture that loads does); nothing else moves.
  f.first_row = 240;
  f.core().tree.dirty = 1;
  for (int i = 0; i < 240 && (f.scroll().spring_y_running || f.scroll().goal_y); ++i) f.frame();
  // Row 12 now spans 680..720: its bottom at the viewport's bottom.
  EXPECT_NEAR(f.scroll().y, 520, 0.5);
  const auto target = node_shown_rect(f.core(), *find_live_node_by_key(f.core(), "row12"));
  const auto view = node_shown_rect(f.core(), *find_live_node_by_key(f.core(), "list"));
  EXPECT_NEAR(target[3], view[3], 0.5);
}

// The hold aims a viewport again only while that viewport shows: one
// painted shrunk to nothing is left where it is.
TEST(RevealHold, AViewportPaintedShrunkToNothingIsNotAimed) {
  RevealFixture f(0, false);
  f.reveal("row12");
  ASSERT_EQ(f.scroll().y, 320);
  ASSERT_EQ(f.core().scroll.key_requests.size(), 1u);
  const uint32_t list = *find_live_node_by_key(f.core(), "list");
  ASSERT_TRUE(f.core().paint.painted[list]);
  f.scroll().y = 0;
  f.core().paint.states[list].zoom.scale = 0.00005f;
  EXPECT_FALSE(hold_reveal_targets(f.core()));
  EXPECT_EQ(f.scroll().y, 0);
  f.core().paint.states[list].zoom.scale = 1;
  EXPECT_TRUE(hold_reveal_targets(f.core()));
  EXPECT_EQ(f.scroll().y, 320);
}

// A viewport pinned to its end that holds a revealed target already in its
// place lets go of the end, so the target, not the end, decides the offset.
TEST(RevealHold, AHeldTargetInPlaceUnpinsTheViewportsEnd) {
  RevealFixture f(0, true);
  f.reveal("row12");
  const double placed = f.scroll().y;
  ASSERT_EQ(f.core().scroll.key_requests.size(), 1u);
  f.scroll().pinned_to_end = true;
  EXPECT_FALSE(hold_reveal_targets(f.core()));
  EXPECT_FALSE(f.scroll().pinned_to_end);
  EXPECT_EQ(f.scroll().y, placed);
}

// A link far along a wide text is revealed across by its own extent: the
// strip scrolls until the link's right edge meets its own, not the text's.
TEST(RevealAcross, ALinkShowsByItsOwnWidth) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    const std::string text = std::string(150, 'x') + " more and then some more words";
    TextSpan link{
        .text = "https://example.org/", .key = "more", .name = "link", .start = 151, .end = 155};
    return Element().key("root").fill().child(
        Element()
            .key("strip")
            .width(200)
            .height(40)
            .row()
            .scroll(ScrollAxes::horizontal)
            .child(text_element(text).key("note").size(4000, 30).text_links({link})));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto strip = find_live_node_by_key(f.core(), "strip");
  const auto span = find_keyed_span(f.core(), "more");
  ASSERT_TRUE(strip && span);
  ASSERT_GT(span->width, 0);
  const auto& v = f.core().tree.nodes[*strip].window_rect;
  apply_reveal(f.core(), RevealRequest{"more", std::nullopt, false, false}, true);
  const ViewportScroll& s = viewport_scroll_entry(f.core(), *strip);
  EXPECT_NEAR(s.x, span->left + span->width - v[0] - 200, 0.01);
}

}  // namespace
}  // namespace oskel
