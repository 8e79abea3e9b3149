// The focused field's caret rectangle and the window's record of it, over
// real laid-out text.

#include "input/fields/caret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "input/fields/caret_blink.h"
#include "input/fields/caret_reveal.h"
#include "list_viewport.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

struct Fields {
  EditModel field = edit_model_from_str("hello");
};

struct CaretFixture {
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                               Fields{}};
  float width = 300;
  bool single_line = false;
  bool in_row = false;    // the field is a row of a virtual list
  bool scrolled = false;  // the field sits in a tall scroll view
  bool line_box = false;  // the field sits in a box two lines high
  bool sideways = false;  // the wide field sits in a short view that scrolls both ways
  float margin = 0;       // the scroll view's reveal margin
  CaretFixture() { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }
  EditModel& field() { return window.app.field; }
  void commit() {
    WindowRequests requests;
    std::function<Element(Cx&)> built = view();
    run_commit(window.core, built, requests);
  }
  std::function<Element(Cx&)> view() {
    const float w = width;
    const bool single = single_line;
    std::function<Element(Cx&)> view = [w, single, this](Cx&) {
      Element box = text_box_element(field(), TextStyle{});
      box = line_box ? std::move(box).key("field").width(w)
                     : std::move(box).key("field").size(w, 40).padding(4);
      if (single) box = std::move(box).single_line();
      box = std::move(box).edits<Fields>([](Fields& s) -> EditModel& { return s.field; });
      if (in_row) {
        box = Element().key("view").size(400, 300).column().scroll().child(
            test::growing_list().virtualize(40).child(
                Element().key("row").fill_width().child(std::move(box))));
      }
      if (scrolled) {
        box = Element()
                  .key("view")
                  .size(400, 300)
                  .column()
                  .scroll()
                  .child(Element().size(400, 100))
                  .child(std::move(box))
                  .child(Element().size(400, 900));
      }
      if (sideways) {
        box = Element()
                  .key("view")
                  .size(300, 100)
                  .column()
                  .scroll(ScrollAxes::both)
                  .scroll_margin(margin)
                  .child(Element().size(1200, 200))
                  .child(std::move(box))
                  .child(Element().size(10, 400));
      }
      if (line_box) box = scroll_box_lines(std::move(box), 2, 2);
      return Element().padding(10).child(std::move(box));
    };
    return view;
  }
  uint32_t field_node() {
    for (uint32_t i = 0; i < core().tree.nodes.size(); ++i)
      if (core().tree.nodes[i].key && *core().tree.nodes[i].key == "field") return i;
    ADD_FAILURE() << "no field";
    return 0;
  }
  void focus() { focus_element(core(), core().tree.nodes[field_node()].path); }
  std::optional<std::array<float, 4>> caret() {
    return caret_rect(core(), core().tree.nodes, field_node());
  }
};

// The frame's step that shows the caret when it moved.
bool show_caret(WindowRuntimeCore& core) {
  return take_caret_reveal_request(core) && reveal_caret(core);
}

TEST(Caret, FollowsTheCaretOfTheFocusedFieldOnly) {
  CaretFixture f;
  f.commit();
  EXPECT_EQ(f.caret(), std::nullopt);  // not focused
  EXPECT_FALSE(find_caret(f.core()));  // nothing stored, nothing shown
  f.focus();
  f.field().caret = f.field().anchor = 0;
  f.commit();
  const RetainedNode& box = f.core().tree.nodes[f.field_node()];
  const auto start = f.caret();
  ASSERT_TRUE(start);
  EXPECT_FLOAT_EQ((*start)[0], box.window_rect[0] + box.insets[0]);
  EXPECT_FLOAT_EQ((*start)[2], 1.5f);
  EXPECT_GT((*start)[3], 0);
  EXPECT_GE((*start)[1], box.window_rect[1]);
  ASSERT_TRUE(f.core().caret.record);  // the commit stored it
  EXPECT_EQ(f.core().caret.record->caret_path, box.path);
  EXPECT_EQ(f.core().caret.record->caret_bounds, *start);
  EXPECT_FALSE(find_caret(f.core()));  // unchanged

  f.field().caret = f.field().anchor = 5;
  f.commit();
  const auto end = f.caret();
  ASSERT_TRUE(end);
  EXPECT_GT((*end)[0], (*start)[0]);
  EXPECT_FLOAT_EQ((*end)[1], (*start)[1]);
  EXPECT_EQ(f.core().caret.record->caret_bounds, *end);

  f.core().focus.focused_path.reset();
  EXPECT_TRUE(find_caret(f.core()));  // gone: cleared once
  EXPECT_FALSE(f.core().caret.record);
  EXPECT_FALSE(find_caret(f.core()));
}

TEST(Caret, AFieldInARowStillMovingWithItsListShowsItsCaretWhereTheRowPaints) {
  CaretFixture f;
  f.in_row = true;
  f.commit();
  f.focus();
  f.commit();
  const auto resting = f.caret();
  ASSERT_TRUE(resting);
  NodeId list = 0, row = 0;
  for (const RetainedNode& n : f.core().tree.nodes) {
    if (n.key == std::optional<std::string>("list")) list = n.node_id;
    if (n.key == std::optional<std::string>("row")) row = n.node_id;
  }
  // The row paints 12.5 points above its layout place while rows above it
  // fold away.
  f.core().moves.row_motion.stacks[list].places[row] = RowPlace{-12.5f, 40};
  const auto moving = f.caret();
  ASSERT_TRUE(moving);
  EXPECT_FLOAT_EQ((*moving)[1], (*resting)[1] - 12.5f);
  EXPECT_FLOAT_EQ((*moving)[0], (*resting)[0]);
}

TEST(Caret, ASingleLineFieldScrollsItsCaretIntoView) {
  CaretFixture f;
  f.width = 80;
  f.single_line = true;
  f.field() = edit_model_from_str(std::string(60, 'w'));
  f.commit();
  f.focus();
  const RetainedNode& box = f.core().tree.nodes[f.field_node()];
  const float left = box.window_rect[0];
  const float right = box.window_rect[2];
  for (uint64_t at : {uint64_t{0}, uint64_t{30}, uint64_t{60}}) {
    f.field().caret = f.field().anchor = at;
    f.commit();
    const auto rect = f.caret();
    ASSERT_TRUE(rect) << at;
    EXPECT_GE((*rect)[0], left) << at;
    EXPECT_LE((*rect)[0] + (*rect)[2], right - box.insets[2] + 0.01f) << at;
    if (at == 0) {
      EXPECT_FLOAT_EQ((*rect)[0], left + box.insets[0]);
    }
  }
}

TEST(Caret, AFieldInALineBoxShowsTheCaretsLineWithoutAMargin) {
  CaretFixture f;
  f.line_box = true;
  f.field() = edit_model_from_str("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  f.commit();
  f.focus();
  f.field().caret = f.field().anchor = 9;  // on the fifth line
  f.commit();
  ASSERT_TRUE(show_caret(f.core()));
  const uint32_t view = *find_live_node_by_key(f.core(), "scroll");
  const RetainedNode& box = f.core().tree.nodes[view];
  const float line = box.rect[3] / 2;
  // Lines four and five fill the box exactly.
  EXPECT_NEAR(viewport_scroll_entry(f.core(), view).y, 3 * line, 0.01);
}

// Each axis scrolls the nearest view that scrolls on it, keeping the
// view's own reveal margin around the caret.
TEST(Caret, TheCaretIsShownOnBothAxesWithTheViewsMargin) {
  CaretFixture f;
  f.sideways = true;
  f.margin = 20;
  f.width = 1000;
  f.field() = edit_model_from_str(std::string(80, 'w'));
  f.commit();
  f.focus();
  f.field().caret = f.field().anchor = 80;
  f.commit();
  const auto rect = f.caret();
  ASSERT_TRUE(rect);
  const uint32_t view = *find_live_node_by_key(f.core(), "view");
  const RetainedNode& box = f.core().tree.nodes[view];
  ASSERT_GT((*rect)[0], box.window_rect[2]);
  ASSERT_TRUE(show_caret(f.core()));
  const ViewportScroll& s = viewport_scroll_entry(f.core(), view);
  EXPECT_NEAR(s.x, (*rect)[0] + (*rect)[2] + 20 - box.window_rect[2], 0.01);
  EXPECT_NEAR(s.y, (*rect)[1] + (*rect)[3] + 20 - box.window_rect[3], 0.01);
  EXPECT_FALSE(show_caret(f.core()));  // asked once per caret move
}

TEST(Caret, AKeyThatLeavesTheCaretWhereItWasStillShowsIt) {
  CaretFixture f;
  f.scrolled = true;
  f.commit();
  f.focus();
  f.field().caret = f.field().anchor = 0;
  f.commit();
  show_caret(f.core());
  const uint32_t view = *find_live_node_by_key(f.core(), "view");
  // The wheel takes the view away from the field; the caret stays put.
  viewport_scroll_entry(f.core(), view).y = 600;
  EXPECT_FALSE(show_caret(f.core()));
  // Home, with the caret already at the start, brings the field back.
  WindowRequests requests;
  ASSERT_TRUE(
      handle_key_input(f.core(), KeyInput{KeyValue::of(KeyKind::home), {}}, false, requests));
  f.commit();
  EXPECT_TRUE(show_caret(f.core()));
  EXPECT_LT(viewport_scroll_entry(f.core(), view).y, 150);
}

TEST(Caret, TheCaretShowsWhereItsScrolledFieldShows) {
  CaretFixture f;
  f.scrolled = true;
  f.commit();
  f.focus();
  f.commit();
  const auto resting = f.caret();
  ASSERT_TRUE(resting);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view")).y = 60;
  const auto moved = f.caret();
  ASSERT_TRUE(moved);
  EXPECT_FLOAT_EQ((*moved)[1], (*resting)[1] - 60);
  EXPECT_FLOAT_EQ((*moved)[0], (*resting)[0]);
  // The frame's step notes the new place while the field takes input.
  ASSERT_TRUE(f.core().caret.record);
  EXPECT_NE(f.core().caret.record->caret_bounds, *moved);
  track_caret(f.core());
  EXPECT_EQ(f.core().caret.record->caret_bounds, *moved);
}

// A focused field in a scrolled view whose every build notes where it reads
// the caret in `seen`; answers where the caret rests.
std::optional<std::array<float, 4>> watch_caret_reads(
    CaretFixture& f, std::vector<std::optional<std::array<float, 4>>>& seen) {
  f.scrolled = true;
  f.commit();
  f.focus();
  f.commit();
  const std::function<Element(Cx&)> view = f.view();
  f.core().frame.view = [&seen, view](Cx& cx) {
    seen.push_back(caret_within(cx, "field"));
    return view(cx);
  };
  return f.caret();
}

// A view that reads the caret sees where a scroll request of the frame put
// it before that frame paints, not a frame later.
TEST(Caret, AViewReadingTheCaretSeesItWhereTheFramesScrollingMovedIt) {
  CaretFixture f;
  std::vector<std::optional<std::array<float, 4>>> seen;
  const auto resting = watch_caret_reads(f, seen);
  ASSERT_TRUE(resting);
  ScrollToRequest request;
  request.key = "field";
  request.y = 60;
  f.core().requests.scroll_to.push_back(request);
  frame_tick(f.core(), 0, 1.0 / 60);
  ASSERT_FALSE(seen.empty());
  ASSERT_TRUE(seen.back());
  EXPECT_FLOAT_EQ((*seen.back())[1], (*resting)[1] - 60);
}

// The same when the view moved before the frame, as the wheel moves it:
// the frame that follows shows the caret where it now is, not a frame later.
TEST(Caret, AViewReadingTheCaretSeesItWhereTheWheelMovedIt) {
  CaretFixture f;
  std::vector<std::optional<std::array<float, 4>>> seen;
  const auto resting = watch_caret_reads(f, seen);
  ASSERT_TRUE(resting);
  f.core().pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.core(), 0, 1.0 / 60);
  frame_tick(f.core(), 0, 1.0 / 60);
  seen.clear();
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view")).y = 60;
  frame_tick(f.core(), 0, 1.0 / 60);
  ASSERT_FALSE(seen.empty());
  ASSERT_TRUE(seen.back());
  EXPECT_FLOAT_EQ((*seen.back())[1], (*resting)[1] - 60);
}

// A view that does not read the caret still has the frame place it anew
// when the caret moved since the last commit, without a scroll of the
// frame's own: the wheel moved the field's view before the frame.
TEST(Caret, AFrameCommitsForACaretItsViewMovedBeforeTheFrame) {
  CaretFixture f;
  f.scrolled = true;
  f.commit();
  f.focus();
  f.commit();
  f.core().frame.view = f.view();
  f.core().pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.core(), 0, 1.0 / 60);
  frame_tick(f.core(), 0, 1.0 / 60);
  const uint64_t commits = f.core().tree.commit_serial;
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(f.core().tree.commit_serial, commits);  // a still caret costs no commit
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view")).y = 60;
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(f.core().tree.commit_serial, commits + 1);
  ASSERT_TRUE(f.core().caret.record);
  EXPECT_EQ(f.core().caret.record->caret_bounds, *f.caret());
}

// A focused single-line field 80 points wide whose sixty characters
// overflow it, with the caret at their end.
void focus_overflowing_field(CaretFixture& f) {
  f.width = 80;
  f.single_line = true;
  f.field() = edit_model_from_str(std::string(60, 'w'));
  f.commit();
  f.focus();
  f.field().caret = f.field().anchor = 60;
  f.commit();
}

TEST(Caret, ASingleLineFieldKeepsItsScrollWhileTheCaretMovesInsideIt) {
  CaretFixture f;
  focus_overflowing_field(f);
  const auto at_end = f.caret();
  ASSERT_TRUE(at_end);
  ASSERT_EQ(f.core().selection.field_scrolls.size(), 1u);
  // Moving back by two characters moves the caret, not the text.
  f.field().caret = f.field().anchor = 58;
  f.commit();
  const auto back = f.caret();
  ASSERT_TRUE(back);
  EXPECT_LT((*back)[0], (*at_end)[0] - 5);
  // Focus gone: the field starts again from its text's start.
  f.core().focus.focused_path.reset();
  find_caret(f.core());
  EXPECT_TRUE(f.core().selection.field_scrolls.empty());
}

// The caret bars of the window's last paint: rounded rectangles one and a
// half points wide and without corners.
std::vector<Vec4> painted_carets(const WindowRuntimeCore& runtime) {
  std::vector<Vec4> bars;
  for (const Instance& i : runtime.paint.list.instances)
    if (i.kind() == InstanceKind::rounded_rect && i.rect.z == 1.5f && i.radii == Vec4{0, 0, 0, 0})
      bars.push_back(i.rect);
  return bars;
}

// One frame's caret steps and paint at frame time `t`.
void paint_at(CaretFixture& f, double t) {
  f.core().frame.wall_time = t;
  track_caret(f.core());
  caret_blink_step(f.core());
  build_paint(f.core());
}

TEST(CaretPaint, TheFocusedFieldPaintsItsCaretWhereTheCaretIs) {
  CaretFixture f;
  f.commit();
  paint_at(f, 0);
  EXPECT_TRUE(painted_carets(f.core()).empty());  // nothing focused
  f.focus();
  f.field().caret = f.field().anchor = 5;
  f.commit();
  paint_at(f, 0);
  const auto rect = f.caret();
  ASSERT_TRUE(rect);
  const std::vector<Vec4> bars = painted_carets(f.core());
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NEAR(bars[0].x, (*rect)[0], 0.02f);
  // Drawn over the middle 80 % of the line.
  EXPECT_NEAR(bars[0].y, (*rect)[1] + 0.1f * (*rect)[3], 0.02f);
  EXPECT_NEAR(bars[0].w, 0.8f * (*rect)[3], 0.02f);
}

// A single-line field whose text overflows paints its text moved left by the
// field's scroll: the caret at the end stays inside the field, and the
// text's start goes out past its left edge.
TEST(CaretPaint, AnOverflowingSingleLineFieldPaintsItsTextMovedByItsScroll) {
  CaretFixture f;
  focus_overflowing_field(f);
  paint_at(f, 0);
  const auto rect = f.caret();
  ASSERT_TRUE(rect);
  const std::vector<Vec4> bars = painted_carets(f.core());
  ASSERT_EQ(bars.size(), 1u);
  const std::array<float, 4> box = f.core().tree.nodes[f.field_node()].window_rect;
  EXPECT_NEAR(bars[0].x, (*rect)[0], 0.02f);
  EXPECT_LT(bars[0].x, box[2]);
  float leftmost = 1e9f;
  for (const Instance& i : f.core().paint.list.instances)
    if (i.kind() == InstanceKind::glyph) leftmost = std::min(leftmost, i.rect.x);
  EXPECT_LT(leftmost, box[0]);
}

TEST(CaretPaint, AnEmptyFieldStillShowsItsCaret) {
  CaretFixture f;
  f.field() = edit_model_from_str("");
  f.commit();
  f.focus();
  f.commit();
  paint_at(f, 0);
  const std::vector<Vec4> bars = painted_carets(f.core());
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_GT(bars[0].w, 10.0f);  // the line height of its style
}

TEST(CaretPaint, TheCaretBlinksAndHoldsStillAfterTenSeconds) {
  CaretFixture f;
  f.commit();
  f.focus();
  f.commit();
  const struct {
    double t;
    bool shown;
  } frames[] = {{0, true},   {0.3, true},  {0.6, false}, {1.1, false},
                {1.2, true}, {9.5, false}, {10, true},   {30, true}};
  for (const auto& frame : frames) {
    paint_at(f, frame.t);
    EXPECT_EQ(painted_carets(f.core()).size(), frame.shown ? 1u : 0u) << frame.t;
  }
  // Steady now: the blink asks for no more frames.
  EXPECT_TRUE(f.core().frame.wake_times.empty() || f.core().frame.wake_times.back() <= 10);
}

TEST(CaretPaint, TypingKeepsOneBlinkWakeThatEndsWhenTheCaretHolds) {
  CaretFixture f;
  f.commit();
  f.focus();
  f.commit();
  // Keys every 0.25 s for 3 s: each starts the phase again and moves the
  // one pending deadline instead of adding another.
  for (int key = 0; key <= 12; ++key) {
    const double t = key * 0.25;
    f.core().caret.blink.restart = true;
    paint_at(f, t);
    ASSERT_EQ(f.core().frame.wake_times, (std::vector<double>{t + kCaretBlinkHalfPeriod})) << t;
    ASSERT_EQ(f.core().frame.keyed_wakes.size(), 1u) << t;
  }
  // The blink runs its course: the last change, back to shown, and no wake after it.
  const double last_key = 3.0;
  paint_at(f, last_key + kCaretBlinkTimeout - 0.1);
  EXPECT_EQ(f.core().frame.wake_times.size(), 1u);
  paint_at(f, last_key + kCaretBlinkTimeout);
  EXPECT_EQ(painted_carets(f.core()).size(), 1u);
  EXPECT_TRUE(f.core().frame.keyed_wakes.empty());
  EXPECT_TRUE(f.core().frame.wake_times.empty());
}

TEST(CaretPaint, AMovedCaretOrAnEditStartsThePhaseAgain) {
  CaretFixture f;
  f.commit();
  f.focus();
  f.commit();
  paint_at(f, 0);
  paint_at(f, 0.7);
  EXPECT_TRUE(painted_carets(f.core()).empty());
  f.field().caret = f.field().anchor = 2;
  f.commit();
  paint_at(f, 0.8);
  EXPECT_EQ(painted_carets(f.core()).size(), 1u);  // moved: shown at once
  paint_at(f, 1.5);
  EXPECT_TRUE(painted_carets(f.core()).empty());
  f.core().caret.blink.restart = true;  // what an edit key sets
  paint_at(f, 1.6);
  EXPECT_EQ(painted_carets(f.core()).size(), 1u);
}

TEST(CaretPaint, OnlyAFocusedWindowShowsAndBlinksTheCaret) {
  CaretFixture f;
  f.commit();
  f.focus();
  f.commit();
  paint_at(f, 0);
  ASSERT_FALSE(f.core().frame.wake_times.empty());
  EXPECT_DOUBLE_EQ(f.core().frame.wake_times.front(), kCaretBlinkHalfPeriod);
  f.core().frame.wake_times.clear();
  f.core().hub.recorded_focus = false;
  paint_at(f, 0.1);
  EXPECT_TRUE(painted_carets(f.core()).empty());
  EXPECT_TRUE(f.core().frame.wake_times.empty());  // no frames for a hidden caret
  f.core().hub.recorded_focus = true;
  paint_at(f, 5);
  EXPECT_EQ(painted_carets(f.core()).size(), 1u);  // back: shown at once
}

TEST(CaretPaint, ABoundFieldHighlightsItsSelectionUnderTheText) {
  CaretFixture f;
  f.commit();
  f.focus();
  f.field().anchor = 1;
  f.field().caret = 4;
  f.commit();
  paint_at(f, 0);
  const Color c = f.core().tree.nodes[f.field_node()].text->edit_colors.selection;
  size_t highlights = 0;
  for (const Instance& i : f.core().paint.list.instances)
    if (i.kind() == InstanceKind::rounded_rect && std::abs(i.fill.w - c.a) < 1e-4f &&
        i.radii.x == 2.0f)
      ++highlights;
  EXPECT_EQ(highlights, 1u);
  f.core().focus.focused_path.reset();
  paint_at(f, 0);
  highlights = 0;
  for (const Instance& i : f.core().paint.list.instances)
    if (i.kind() == InstanceKind::rounded_rect && std::abs(i.fill.w - c.a) < 1e-4f &&
        i.radii.x == 2.0f)
      ++highlights;
  EXPECT_EQ(highlights, 0u);  // a field without focus shows no selection
}

}  // namespace
}  // namespace oskel
