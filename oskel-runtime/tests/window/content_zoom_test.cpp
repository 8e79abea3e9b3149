#include "oskel-runtime/content_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel-runtime/focus.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/popup_menu.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

TEST(ContentZoom, UnusableZoomsBecomeOneAndOthersStayInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float given, used;
  } cases[] = {{1.25f, 1.25f}, {0.8f, 0.8f}, {0, 1},        {-2, 1}, {inf, 1},
               {-inf, 1},      {NAN, 1},     {0.05f, 0.1f}, {20, 8}};
  for (const auto& c : cases) EXPECT_EQ(sanitize_content_zoom(c.given), c.used) << c.given;
}

TEST(ContentZoom, TheHostSizeIsDividedAndTheScaleMultiplied) {
  PointerFixture f;
  WindowRuntimeCore& w = f.core();
  EXPECT_TRUE(apply_host_window_size(w, 1000, 500, 2));
  EXPECT_FALSE(apply_host_window_size(w, 1000, 500, 2));
  EXPECT_TRUE(set_content_zoom(w, 1.25f));
  EXPECT_FALSE(set_content_zoom(w, 1.25f));
  EXPECT_EQ(w.window.viewport_size, (std::array<float, 2>{800, 400}));
  EXPECT_EQ(w.window.device_scale, 2.5f);
  // A resize while zoomed keeps the zoom; the physical size is the host's.
  apply_host_window_size(w, 500, 250, 0.5f);  // scales below 1 count as 1
  EXPECT_EQ(w.window.viewport_size, (std::array<float, 2>{400, 200}));
  EXPECT_EQ(w.window.device_scale, 1.25f);
  EXPECT_EQ(w.window.viewport_size[0] * w.window.device_scale, 500.0f);
  set_content_zoom(w, 1);
  EXPECT_EQ(w.window.viewport_size, (std::array<float, 2>{500, 250}));
  EXPECT_EQ(w.window.device_scale, 1.0f);
}

// A root that fills the window, a line of text and a button at the right
// end of the first 600 content points.
Element zoomed_view(Cx& cx, float zoom) {
  cx.content_zoom = zoom;
  return Element()
      .key("root")
      .fill()
      .child(text_element("Zoomed text").key("label"))
      .child(Element()
                 .key("far")
                 .size(100, 50)
                 .absolute(500, 0, {}, {})
                 .on_press(HubFixture::logger("far")));
}

TEST(ContentZoom, AViewZoomLaysOutInContentPointsAndShapesTextAtTheZoomedSize) {
  const float zooms[] = {1.0f, 1.25f, 1.5f};
  float unzoomed_width = 0, unzoomed_height = 0;
  for (const float z : zooms) {
    PointerFixture f;  // 800 × 600 at scale 1
    f.show([z](Cx& cx) { return zoomed_view(cx, z); });
    WindowRuntimeCore& w = f.core();
    EXPECT_EQ(w.window.content_zoom, z);
    EXPECT_FLOAT_EQ(w.window.viewport_size[0], 800 / z);
    EXPECT_EQ(w.window.device_scale, z);
    const auto root = node_by_key(w, "root");
    ASSERT_TRUE(root);
    // Edges lie on the 1/64 device pixel grid.
    EXPECT_NEAR(w.tree.nodes[*root].rect[2], 800 / z, 1.0f / 32);
    EXPECT_NEAR(w.tree.nodes[*root].rect[3], 600 / z, 1.0f / 32);
    // The text is shaped at z pixels per point: its layout (device pixels)
    // grows with the zoom instead of being stretched afterwards.
    const auto label = node_by_key(w, "root/label");
    ASSERT_TRUE(label && w.tree.nodes[*label].text_layout);
    const Layout& layout = *w.tree.nodes[*label].text_layout;
    if (z == 1.0f) {
      unzoomed_width = layout.width;
      unzoomed_height = layout.height;
    } else {
      EXPECT_NEAR(layout.width, unzoomed_width * z, unzoomed_width * 0.05f) << z;
      EXPECT_NEAR(layout.height, unzoomed_height * z, unzoomed_height * 0.05f) << z;
    }
  }
}

TEST(ContentZoom, PointerPositionsInWindowPointsHitWhatIsDrawnThere) {
  // The button covers content x 500..600: window x 625..750 at zoom 1.25.
  const struct {
    float zoom, x;
    bool hits;
  } cases[] = {{1.25f, 700, true}, {1.25f, 620, false}, {1.0f, 700, false}, {1.0f, 550, true}};
  for (const auto& c : cases) {
    PointerFixture f;
    f.show([z = c.zoom](Cx& cx) { return zoomed_view(cx, z); });
    PointerInput press;
    press.kind = PointerInput::Kind::press;
    press.x = c.x;
    press.y = 20;
    handle_pointer_input(f.core(), press);
    PointerInput release = press;
    release.kind = PointerInput::Kind::release;
    handle_pointer_input(f.core(), release);
    f.apply_pending();
    EXPECT_EQ(f.app().calls == std::vector<std::string>{"far"}, c.hits)
        << "zoom " << c.zoom << " x " << c.x;
  }
}

TEST(ContentZoom, TheViewSeesTheZoomItsReadsWereLaidOutAt) {
  PointerFixture f;
  float seen = 0;
  float zoom = 1.25f;
  const auto view = [&](Cx& cx) {
    seen = cx.content_zoom;
    return zoomed_view(cx, zoom);
  };
  f.show(view);
  f.show(view);
  EXPECT_EQ(seen, 1.25f);
  zoom = 1;  // back to no zoom: the original size and scale
  f.show(view);
  f.show(view);
  EXPECT_EQ(seen, 1.0f);
  EXPECT_EQ(f.core().window.viewport_size, (std::array<float, 2>{800, 600}));
  EXPECT_EQ(f.core().window.device_scale, 1.0f);
}

TEST(ContentZoom, APopUpMenuOpensBelowItsAnchorInWindowPoints) {
  PointerFixture f;
  f.show([](Cx& cx) { return zoomed_view(cx, 1.25f); });
  const PopupMenu menu{{{PopupMenuItem::Item{"a", "Title", std::nullopt, true, false}}}, {}};
  f.core().hub.popups.requests.push_back({menu, std::string("far"), {}});
  const auto placed = open_popup_menu(f.core());
  ASSERT_TRUE(placed);
  // The anchor spans content x 500..600 and y 0..50.
  EXPECT_NEAR(placed->x, 625, 0.05);
  EXPECT_NEAR(placed->y, 62.5, 0.05);
  EXPECT_NEAR(placed->min_width, 125, 0.05);
}

}  // namespace
}  // namespace oskel
