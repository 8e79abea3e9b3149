// Scroll anchoring through frames: content growing above what an anchoring
// viewport shows leaves it in place; the capture's conditions; requests for
// rows of a virtual list far from its window.

#include "oskel-runtime/scroll_anchoring.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/element_path.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

struct Banner {
  // Zero makes the banner take no room, so row i starts at i * 40 until a test raises the height.
  float height = 0;
};

struct AnchorFixture : HubFixture {
  Banner banner;
  AnchorFixture() {
    // The view captures this and reads banner.height on each build, so a test changes the layout
    // by setting the height, marking the core dirty and running a frame. The fixture must stay at
    // its address while the core holds the view.
    core().frame.view = [this](Cx&) {
      Element list =
          Element().key("list").width(300).height(200).column().scroll().scroll_anchoring();
      list = std::move(list).child(Element().key("banner").size(300, banner.height));
      for (int i = 0; i < 20; ++i) {
        list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
      }
      return Element().key("root").fill().child(std::move(list));
    };
    core().dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  // Dereferences the lookup unchecked, so the list must already be live; the constructor's first
  // frame sees to that.
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "list"));
  }
};

TEST(ScrollAnchoring, ContentGrowingAboveLeavesTheTopRowInPlace) {
  AnchorFixture f;
  scroll_by_delta(f.core(), 10, 10, -200);  // row 5 at the top
  f.frame();
  f.frame();  // a viewport that just moved is not anchored until it rests
  f.banner.height = 100;
  f.core().dirty = 1;
  f.frame();
  // Row 5 started at 5 * 40 = 200 and now starts at 100 + 200 = 300. The offset has to grow by the
  // same 100 for the row to stay at the top edge.
  EXPECT_EQ(f.scroll().y, 300);
  EXPECT_TRUE(f.core().scroll.requests.empty());  // settled and dropped
}

TEST(ScrollAnchoring, OnlyViewportsScrolledMoreThanHalfAPointAndAtRestAnchor) {
  struct Case {
    double offset;
    bool pinned;
    float momentum;
    bool anchored;
  };
  // The first two cases straddle the half-point threshold. The last two are well past it, so only
  // the pin or the remaining momentum can rule the anchor out.
  for (const Case c : {Case{0.3, false, 0, false}, Case{0.6, false, 0, true},
                       Case{200, true, 0, false}, Case{200, false, 50, false}}) {
    AnchorFixture f;
    // The state is written straight into the entry with no frame before the capture, so nothing
    // can advance the momentum or move the offset in between.
    ViewportScroll& s = f.scroll();
    s.y = c.offset;
    s.pinned_to_end = c.pinned;
    s.momentum_y = c.momentum;
    EXPECT_EQ(capture_scroll_anchors(f.core()).size(), c.anchored ? 1u : 0u) << c.offset;
  }
}

TEST(ScrollAnchoring, KeyPathsMatchTheTrailingKeyedSegments) {
  struct Case {
    const char* target;
    const char* path;
    const char* key;
    bool matches;
  };
  // Segments such as #1 carry no key and are skipped, as are extra leading ones: /x/a/#1/b/c
  // reduces to x, a, b, c, which ends in a/b/c. With z in place of b the tail differs.
  const Case cases[] = {{"a/b/c", "/x/a/#1/b/c", "c", true},
                        {"a/b/c", "/x/a/#1/z/c", "c", false},
                        {"c", "/anything/c", "c", true},
                        {"list/row3", "/root/#0/list/#2/row3", "row3", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(key_path_matches(c.target, c.path, std::string_view(c.key)), c.matches)
        << c.target << " " << c.path;
  }
}

TEST(ScrollAnchoring, ARequestForARowFarFromTheWindowRealisesItWithinFourCommits) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    VirtualRowSource source;
    source.count = 1000;
    source.key = [](size_t i) { return "n" + std::to_string(i); };
    source.build = [](size_t) { return Element().height(40).fill_width(); };
    source.version = 1;
    return Element().key("root").fill().child(
        Element().key("view").width(300).height(400).column().scroll().child(
            Element().key("list").column().fill_width().virtual_rows(40, std::move(source))));
  };
  f.core().dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view"));
  // Taken after the first frame, so the difference below counts only what the request's frame
  // adds.
  const uint64_t commits = f.core().scroll.row_stamp;
  ScrollRequest request;
  request.target = "root/view/list/n500";
  request.viewport = "root/view";
  request.list_key = "root/view/list";
  request.row_key = "n500";
  // Row 500 starts at 500 * 40 = 20000, so a top edge 8 below the view's means an offset near
  // 19992, far beyond the 400 shown at first.
  request.distance = 8;
  f.core().scroll.requests.push_back(request);
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_LE(f.core().scroll.row_stamp - commits, 4u);
  const auto row = find_live_node_by_key(f.core(), "n500");
  // Stops the test before the dereference below if the row was never realised.
  ASSERT_TRUE(row.has_value());
  EXPECT_NEAR(scrolled_top(f.core(), *row), 8, 1e-3);
}

}  // namespace
}  // namespace oskel
