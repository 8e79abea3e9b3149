// Text flights asked for by key: the source's showing lines are taken
// before the commit, and a landing flies them to the text it names; the
// frame of a text's laid-out lines they are cut to.

#include "motion/text_flight_capture.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "motion/text_flights.h"
#include "oskel-motion/lane_track.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/motion_sampling.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/edit_binding.h"
#include "paint/text_content_frame.h"

namespace oskel {
namespace {

size_t glyph_count(const std::vector<Instance>& list) {
  return static_cast<size_t>(std::count_if(
      list.begin(), list.end(), [](const Instance& i) { return i.kind() == InstanceKind::glyph; }));
}

// Three lines of text in a viewport that shows a band of `band` points.
struct FlightFixture : HubFixture {
  bool secure = false;
  float band = 25;
  FlightFixture() {
    core().frame.view = [this](Cx&) {
      Element label;
      if (secure) {
        EditModel model = edit_model_from_str("hidden");
        model.secure = true;
        label = text_box_element(model, TextStyle{}).key("label").size(200, 25);
      } else {
        label = text_element("one\ntwo\nsix").font_size(20).key("label");
      }
      return Element().key("root").fill().child(Element()
                                                    .key("view")
                                                    .size(200, band)
                                                    .column()
                                                    .scroll()
                                                    .child(std::move(label))
                                                    .child(Element().key("spare").size(200, 100)));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  void scroll_to(double y) {
    viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view")).y = y;
    frame();
  }
  size_t capture(const char* key) {
    WindowRequests requests;
    requests.text_flights.push_back({key});
    core().moves.text_flights.clear();
    capture_text_flights(core(), requests);
    EXPECT_TRUE(requests.text_flights.empty());
    return core().moves.text_flights.empty()
               ? 0
               : glyph_count(core().moves.text_flights[0].source_glyphs) + 1;
  }
  std::array<float, 4> label_frame() {
    const uint32_t at = *find_live_node_by_key(core(), "label");
    const RetainedNode& node = core().tree.nodes[at];
    const float scale = core().window.device_scale;
    const Vec4& r = core().paint.rects[at];
    const TextContentFrame f =
        text_content_frame(node, *node.text, *node.text_layout,
                           {r.x / scale, r.y / scale, r.z / scale, r.w / scale}, scale);
    return {f.x, f.y, f.width, f.height};
  }
};

TEST(TextFlightCapture, OnlyLinesThatShowAreTaken) {
  FlightFixture f;
  // The band shows the middle of the second line only.
  const Layout& layout =
      *f.core().tree.nodes[*find_live_node_by_key(f.core(), "label")].text_layout;
  const Line& second = layout.lines.at(1);
  const float top = second.metrics.top + 2;
  // Clear of the third line, even with the clip's edge-fade margin.
  f.band = layout.lines.at(2).metrics.top - top - 14;
  f.core().tree.dirty = 1;
  f.frame();
  struct Case {
    double offset;
    size_t taken;  // glyphs + 1; 0 when nothing was taken
  } cases[] = {{top, 4}, {200, 0}};
  for (const Case& c : cases) {
    f.scroll_to(c.offset);
    EXPECT_EQ(f.capture("label"), c.taken) << c.offset;
  }
  // The second line's glyphs, not the first's: each one shows in the band
  // (the first line lies wholly above it).
  f.scroll_to(top);
  f.capture("label");
  const TextFlight& flight = f.core().moves.text_flights.at(0);
  const float scale = f.core().window.device_scale;
  for (const Instance& glyph : flight.source_glyphs) {
    EXPECT_GT(glyph.rect.y + glyph.rect.w, 0);
    EXPECT_LT(glyph.rect.y, f.band * scale);
  }
  // Its frame is the viewport's visible band (the clip reaches a little
  // past the viewport for its edge fade).
  EXPECT_FLOAT_EQ(flight.source[1], 0);
  EXPECT_GE(flight.source[3], f.band);
  EXPECT_LE(flight.source[3], f.band + 10);
  EXPECT_TRUE(flight.awaiting_landing);
  EXPECT_EQ(f.capture("nothing"), 0u);
}

TEST(TextFlightCapture, AMaskedTextNeverFlies) {
  FlightFixture f;
  f.secure = true;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(f.capture("label"), 0u);
}

TEST(TextFlightCapture, TheFlightStartsAtCaptureAndALandingGivesItItsTarget) {
  FlightFixture f;
  WindowRequests requests;
  requests.text_flights.push_back({"label", {7, 8, 9}});
  capture_text_flights(f.core(), requests);
  ASSERT_EQ(f.core().moves.text_flights.size(), 1u);
  EXPECT_EQ(glyph_count(f.core().moves.text_flights[0].source_glyphs), 3u);  // the first line
  // The snapshot moves on a painted item's progress, from the capture on: 0
  // to 1 on a 0.32 s spring without bounce.
  const double now = f.core().frame.frame_clock;
  LaneTrack progress = lane_track_new(transition_spring(0.32f, 0.0f), 0.0f);
  lane_track_retarget(progress, 1.0f, now);
  const FlightProgress& flying = f.core().moves.text_flights[0].progress;
  for (const double after : {0.0, 0.1, 0.2, 0.4})
    EXPECT_NEAR(motion_curve_value_at(flying, false, now + after),
                lane_value_at(progress, now + after), 1e-5)
        << after;
  // A landing with other flight words records where its text is but takes
  // no flight; the one with the same words takes it.
  requests.aux_requests.push_back({"root/view/label", {1, 2, 3}});
  requests.aux_requests.push_back({"root/view/label", {7, 8, 9}});
  land_text_flights(f.core(), requests);
  ASSERT_EQ(f.core().moves.text_landings.size(), 2u);
  EXPECT_EQ(f.core().moves.text_landings[1].flight_words, (std::array<uint64_t, 3>{7, 8, 9}));
  EXPECT_EQ(f.core().moves.text_landings[1].frame, f.label_frame());
  ASSERT_EQ(f.core().moves.text_flights.size(), 1u);
  EXPECT_FALSE(f.core().moves.text_flights[0].awaiting_landing);
  EXPECT_EQ(f.core().moves.text_flights[0].target_path, "root/view/label");
  // A flight no landing takes is dropped a frame later.
  f.core().moves.text_flights.clear();
  requests.text_flights.push_back({"label"});
  capture_text_flights(f.core(), requests);
  EXPECT_EQ(f.core().moves.text_flights.size(), 1u);
  f.core().frame.commit_count += 2;
  capture_text_flights(f.core(), requests);
  EXPECT_TRUE(f.core().moves.text_flights.empty());
  // A reset starts the motion afresh: the text in the air is gone at once,
  // and a landing asked for with it flies nothing.
  WindowRequests reset;
  reset.reset = true;
  reset.text_flights.push_back({"label"});
  capture_text_flights(f.core(), reset);
  reset.aux_requests.push_back({"root/view/label"});
  land_text_flights(f.core(), reset);
  EXPECT_TRUE(f.core().moves.text_flights.empty());
}

// Asked for through the window's requests, the text flies in the next frame:
// its snapshot is drawn on top of the paint list inside the window.
TEST(TextFlight, ARequestedFlightIsPaintedOnTopInTheFrame) {
  FlightFixture f;
  f.frame();
  const size_t plain = glyph_count(f.core().paint.list.instances);
  f.core().requests.text_flights.push_back({"label", {4, 0, 0}});
  f.core().requests.aux_requests.push_back({"root/view/label", {4, 0, 0}});
  f.core().tree.dirty = 1;
  f.frame();
  ASSERT_EQ(f.core().moves.text_flights.size(), 1u);
  EXPECT_GT(glyph_count(f.core().paint.list.instances), plain);
  const Instance& last = f.core().paint.list.instances.back();
  EXPECT_EQ(last.kind(), InstanceKind::glyph);
  EXPECT_GE(last.rect.x, 0);
  EXPECT_GE(last.rect.y, 0);
  EXPECT_LE(last.rect.y, f.core().window.viewport_size[1] * f.core().window.device_scale);
}

// A flight whose curve has settled (no motion at all) counts as ended from
// the start: its text is drawn in the frame it was found in, then it goes.
TEST(TextFlight, ASettledFlightIsDrawnOnceAndEndsInThatFrame) {
  FlightFixture f;
  f.scroll_to(0);
  const size_t plain = glyph_count(f.core().paint.list.instances);
  TextFlight flight;
  flight.node = f.core().tree.nodes[*find_live_node_by_key(f.core(), "label")].node_id;
  flight.target_path = "root/view/label";
  flight.source = f.label_frame();
  flight.progress.base = 1;  // landed: the target's text fully in
  f.core().moves.text_flights.push_back(flight);
  EXPECT_FALSE(paint_text_flights(f.core()));
  EXPECT_GT(glyph_count(f.core().paint.list.instances), plain);
  EXPECT_TRUE(f.core().moves.text_flights.empty());
}

// The arriving text is drawn whole, not cut to the list it lands in: its
// lines below the list's band still show while it flies.
TEST(TextFlight, TheArrivingTextIsNotCutByThePlaceItLandsIn) {
  FlightFixture f;
  f.scroll_to(0);
  const size_t before = f.core().paint.list.instances.size();
  TextFlight flight;
  flight.node = f.core().tree.nodes[*find_live_node_by_key(f.core(), "label")].node_id;
  flight.target_path = "root/view/label";
  flight.source = f.label_frame();
  flight.progress.base = 1;
  f.core().moves.text_flights.push_back(flight);
  paint_text_flights(f.core());
  const std::vector<Instance>& list = f.core().paint.list.instances;
  const float band_bottom = f.band * f.core().window.device_scale;
  size_t below = 0;
  for (size_t i = before; i < list.size(); ++i) {
    if (list[i].kind() != InstanceKind::glyph) continue;
    EXPECT_EQ(list[i].clip, kUnboundedClip);
    if (list[i].rect.y > band_bottom) ++below;
  }
  EXPECT_GT(below, 0u);
}

// A text asked to fly whose key another element carries after the commit:
// that element comes in from where the text was, its text over the old.
TEST(TextFlightCapture, TheElementThatTakesTheKeyFliesInFromWhereTheTextWas) {
  HubFixture f;
  bool moved = false;
  f.core().frame.view = [&](Cx&) {
    Element root = Element().key("root").fill().row();
    if (!moved)
      return std::move(root).child(Element().key("list").size(300, 100).child(
          text_element("title").font_size(20).key("label")));
    return std::move(root)
        .child(Element().key("spare").size(400, 100))
        .child(Element().key("detail").size(300, 100).padding(40).child(
            text_element("title").font_size(20).key("label")));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const uint32_t was = *find_live_node_by_key(f.core(), "label");
  const float old_x = f.core().paint.rects[was].x / f.core().window.device_scale;

  moved = true;
  f.core().requests.text_flights.push_back({"label"});
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 1.0 / 60, 1.0 / 60);
  const RetainedNode& label = f.core().tree.nodes[*find_live_node_by_key(f.core(), "label")];
  ASSERT_EQ(label.path, "root/detail/label");
  ASSERT_EQ(f.core().moves.flights.size(), 1u);
  EXPECT_EQ(f.core().moves.flights[0].node, label.node_id);
  const auto travel = scene_travel_of(f.core().motion, label.node_id);
  ASSERT_TRUE(travel);
  // From the old place, one frame on its way.
  const float start = old_x - label.window_rect[0];
  ASSERT_LT(start, -400);
  EXPECT_GE(travel->dx, start - 0.5f);
  EXPECT_LT(travel->dx, 0.9f * start);
  EXPECT_TRUE(f.core().moves.flight_requests.empty());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// The frame of laid-out lines inside a 200 x 60 box padded by 10 at (100, 50),
// at scale 2: the lines' reach, an unwrapped text moved by its alignment.
TEST(TextContentFrame, LinesAndAlignmentPlaceTheFrame) {
  struct Case {
    const char* what;
    TextAlign align;
    bool wrap;
    bool lines;
    TextContentFrame frame;
  };
  const Case cases[] = {
      {"start", TextAlign::start, false, true, {120, 60, 60, 40, 110, 60}},
      {"centre", TextAlign::center, false, true, {170, 60, 60, 40, 160, 60}},
      {"end", TextAlign::end, false, true, {220, 60, 60, 40, 210, 60}},
      {"wrapped lines are aligned already", TextAlign::end, true, true, {120, 60, 60, 40, 110, 60}},
      {"no lines: the layout's width", TextAlign::start, false, false, {110, 60, 80, 40, 110, 60}},
  };
  RetainedNode node;
  node.insets = {10, 10, 10, 10};
  for (const Case& c : cases) {
    ElementText text;
    text.style.font_size = 20;  // lines of 25 points: 50 pixels
    text.align = c.align;
    text.wrap = c.wrap;
    Layout layout;
    layout.width = 160;  // 80 points
    layout.height = 80;
    if (c.lines) {
      Line line;
      line.metrics.offset = 20;  // starts 10 points in
      line.metrics.advance = 130;
      line.metrics.trailing_whitespace = 10;
      layout.lines.push_back(line);
    }
    const TextContentFrame f = text_content_frame(node, text, layout, {100, 50, 200, 60}, 2);
    EXPECT_EQ(f.x, c.frame.x) << c.what;
    EXPECT_EQ(f.y, c.frame.y) << c.what;
    EXPECT_EQ(f.width, c.frame.width) << c.what;
    EXPECT_EQ(f.height, c.frame.height) << c.what;
    EXPECT_EQ(f.left, c.frame.left) << c.what;
    EXPECT_EQ(f.top, c.frame.top) << c.what;
  }
}

}  // namespace
}  // namespace oskel
