// Text flights asked for by key: the source's showing lines are taken
// before the commit, and a landing flies them to the text it names; the
// frame of a text's laid-out lines they are cut to.

#include "motion/text_flight_capture.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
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
    core().scroll.captured_texts.clear();
    capture_text_flights(core(), requests);
    EXPECT_TRUE(requests.text_flights.empty());
    return core().scroll.captured_texts.empty()
               ? 0
               : glyph_count(core().scroll.captured_texts[0].glyphs) + 1;
  }
};

TEST(TextFlightCapture, OnlyLinesThatShowAreTaken) {
  FlightFixture f;
  // The band shows the middle of the second line only.
  const Line& second =
      (*f.core().tree.nodes[*find_live_node_by_key(f.core(), "label")].text_layout).lines.at(1);
  const float top = second.metrics.top + 2;
  f.band = second.metrics.bottom - second.metrics.top - 4;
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
  // Its frame is the viewport's visible band (the clip reaches a little
  // past the viewport for its edge fade).
  f.scroll_to(top);
  f.capture("label");
  ASSERT_EQ(f.core().scroll.captured_texts.size(), 1u);
  EXPECT_FLOAT_EQ(f.core().scroll.captured_texts[0].frame[1], 0);
  EXPECT_GE(f.core().scroll.captured_texts[0].frame[3], f.band);
  EXPECT_LE(f.core().scroll.captured_texts[0].frame[3], f.band + 3);
  EXPECT_EQ(f.capture("nothing"), 0u);
}

TEST(TextFlightCapture, AMaskedTextNeverFlies) {
  FlightFixture f;
  f.secure = true;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(f.capture("label"), 0u);
}

TEST(TextFlightCapture, ALandingFliesTheSnapshotToTheTextItNames) {
  FlightFixture f;
  WindowRequests requests;
  requests.text_flights.push_back({"label"});
  capture_text_flights(f.core(), requests);
  ASSERT_EQ(f.core().scroll.captured_texts.size(), 1u);
  requests.aux_requests.push_back({"root/view/label"});
  land_text_flights(f.core(), requests);
  EXPECT_TRUE(f.core().scroll.captured_texts.empty());
  ASSERT_EQ(f.core().moves.text_flights.size(), 1u);
  EXPECT_EQ(f.core().moves.text_flights[0].target_path, "root/view/label");
  EXPECT_EQ(glyph_count(f.core().moves.text_flights[0].source_glyphs), 3u);  // the first line
  // The snapshot moves on a painted item's progress: 0 to 1 on a 0.32 s
  // spring without bounce.
  const double now = f.core().frame.frame_clock;
  LaneTrack progress = lane_track_new(transition_spring(0.32f, 0.0f), 0.0f);
  lane_track_retarget(progress, 1.0f, now);
  const FlightProgress& flying = f.core().moves.text_flights[0].progress;
  for (const double after : {0.0, 0.1, 0.2, 0.4})
    EXPECT_NEAR(motion_curve_value_at(flying, false, now + after),
                lane_value_at(progress, now + after), 1e-5)
        << after;
  // A snapshot no landing takes is dropped a frame later.
  requests.text_flights.push_back({"label"});
  capture_text_flights(f.core(), requests);
  f.core().frame.commit_count += 2;
  capture_text_flights(f.core(), requests);
  EXPECT_TRUE(f.core().scroll.captured_texts.empty());
  // A reset starts the motion afresh: the text in the air is gone at once,
  // and a landing asked for with it flies nothing.
  WindowRequests reset;
  reset.reset = true;
  run_commit(f.core(), f.core().frame.view, reset);
  EXPECT_TRUE(f.core().moves.text_flights.empty());
  reset.text_flights.push_back({"label"});
  capture_text_flights(f.core(), reset);
  reset.aux_requests.push_back({"root/view/label"});
  land_text_flights(f.core(), reset);
  EXPECT_TRUE(f.core().moves.text_flights.empty());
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
