/*
 * Checks where a caret and a selection show on screen: the caret's offset in the displayed text,
 * then the highlight rectangles of selected texts, the box that a layout read puts around them,
 * and the test that decides whether such a read has changed. The geometry tests commit a small
 * tree and select everything before they read, because the rectangles come from the committed
 * layout and the current selection.
 */
#include "selection/selection_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "hub_fixture.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/select_all.h"
#include "oskel-runtime/selected_text.h"
#include "selection/text_selection.h"

namespace oskel {
namespace {

TEST(CaretDisplayOffset, FollowsMasksAndCompositions) {
  struct Case {
    const char* name;
    const char* text;
    uint64_t caret;
    bool secure;
    uint8_t line_mode;
    std::optional<EditComposition> composition;
    // Length of the displayed text, which the result may not exceed: in the last case caret 3 is
    // cut to 2.
    uint64_t shown;
    uint64_t expected;
  };
  // A mask or a composition makes displayed offsets differ from the model's. Three masked
  // characters take 9, three each, while the fixed mask puts the caret at the end, 36, although it
  // stands at 1 in the model. Composing "xyz" at caret 1 gives 1 + 3 = 4, or 1 + 1 = 2 when the
  // composition's own cursor ends at 1.
  const Case cases[] = {
      {"plain", "abc", 2, false, 0, std::nullopt, 3, 2},
      {"masked after three characters", "abc", 3, true, 0, std::nullopt, 9, 9},
      {"fixed mask", "abc", 1, true, 2, std::nullopt, 36, 36},
      {"fixed mask, empty", "", 0, true, 2, std::nullopt, 0, 0},
      {"composing", "ab", 1, false, 0, EditComposition{"xyz", std::nullopt}, 5, 4},
      {"composing with a cursor", "ab", 1, false, 0, EditComposition{"xyz", std::pair{0, 1}}, 5, 2},
      {"never past the shown text", "abc", 3, false, 0, std::nullopt, 2, 2},
  };
  for (const Case& c : cases) {
    EditModel m = edit_model_from_str(c.text);
    if (c.secure) edit_set_secure(m, true);
    m.line_mode = c.line_mode;
    // Moving both ends together leaves a bare caret with no selected range.
    m.caret = m.anchor = c.caret;
    m.composition = c.composition;
    EXPECT_EQ(caret_display_offset(m, c.shown), c.expected) << c.name;
  }
}

TEST(SelectionGeometry, RectanglesAndKeyedRangesOfTheSelection) {
  HubFixture f;
  f.commit([](Cx&) {
    return Element()
        .column()
        .key("r")
        .selection_root()
        .child(text_element("hello").key("a").selectable())
        .child(text_element("world").key("b").selectable());
  });
  EXPECT_TRUE(selection_highlight_rects(f.core()).empty());
  ASSERT_TRUE(select_all(f.core()));
  const auto keyed = selected_key_ranges(f.core());
  ASSERT_EQ(keyed.size(), 2u);
  EXPECT_EQ(keyed[0].start, 0u);
  // Offsets count within each text, so the second range ends at 5, not at 10.
  EXPECT_EQ(keyed[1].end, 5u);
  EXPECT_TRUE(keyed[0].path.ends_with("a") && keyed[1].path.ends_with("b"));
  const auto rects = selection_highlight_rects(f.core());
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_GT(rects[0][2], 0);
  EXPECT_GT(rects[1][1], rects[0][1]);  // stacked
  // A read of the selection answers the box around its rectangles.
  const LayoutAnswer read = read_node_rect(f.core(), f.core().tree.nodes, false, "\x01selection");
  ASSERT_TRUE(read.known);
  EXPECT_FLOAT_EQ(read.rect[0], std::min(rects[0][0], rects[1][0]));
  EXPECT_FLOAT_EQ(read.rect[1], rects[0][1]);
  EXPECT_FLOAT_EQ(read.rect[1] + read.rect[3], rects[1][1] + rects[1][3]);
  // At least the wider of the two, since the box would be wider still if their left edges
  // differed.
  EXPECT_GE(read.rect[2], std::max(rects[0][2], rects[1][2]));
  clear_selection_state(f.core().selection.state);
  EXPECT_FALSE(read_node_rect(f.core(), f.core().tree.nodes, false, "\x01selection").known);
  std::vector<std::array<float, 4>> none;
  // A range that starts and ends at 3 holds no text and must add no rectangle.
  range_rects(f.core(), 1, 3, 3, none);
  EXPECT_TRUE(none.empty());
}

// A single line centred or end-aligned in a wider box is selected where it
// shows, not at the box's left edge.
TEST(SelectionGeometry, AlignedSingleLineIsSelectedWhereItShows) {
  // The second value is the share of the free width that lies left of the line.
  const std::pair<TextAlign, float> cases[] = {
      {TextAlign::start, 0.0f}, {TextAlign::center, 0.5f}, {TextAlign::end, 1.0f}};
  for (const auto& [align, share] : cases) {
    HubFixture f;
    f.commit([align](Cx&) {
      return Element().column().selection_root().key("r").child(
          text_element("hi").key("t").width(200).padding(10).text_align(align).selectable());
    });
    ASSERT_TRUE(select_all(f.core()));
    const auto rects = selection_highlight_rects(f.core());
    ASSERT_EQ(rects.size(), 1u);
    const RetainedNode& node = f.core().tree.nodes[selected_ranges(f.core())[0].node];
    const float spare = 180 - std::ceil(node.text_layout->width);
    EXPECT_NEAR(rects[0][0], node.window_rect[0] + 10 + spare * share, 0.01f)
        << static_cast<int>(align);
  }
}

// Views read the selection's rectangles themselves; a change inside the
// box around them still counts.
TEST(SelectionRects, AReadAnswersEveryRectangleAndNoticesAChangeInsideTheBox) {
  HubFixture f;
  f.commit([](Cx&) {
    return Element()
        .column()
        .selection_root()
        .child(text_element("hello").key("a").selectable())
        .child(text_element("world").key("b").selectable());
  });
  ASSERT_TRUE(select_all(f.core()));
  const LayoutAnswer read = read_node_rect(f.core(), f.core().tree.nodes, false, "\x01selection");
  EXPECT_EQ(read.rects, selection_highlight_rects(f.core()));
  ASSERT_EQ(read.rects.size(), 2u);
  struct Case {
    const char* name;
    // `component` indexes x, y, width and height in that order.
    int rect, component;
    float by;
    bool drop_one, changed;
  };
  // The 0.4 and 0.6 cases lie on either side of the tolerance, so tiny shifts in layout do not
  // count as a change.
  for (const Case c : {Case{"the same", 0, 0, 0, false, false},
                       Case{"under half a point", 1, 2, 0.4f, false, false},
                       Case{"the first line narrower, inside the box", 0, 2, -1, false, true},
                       Case{"the second line lower", 1, 1, 0.6f, false, true},
                       Case{"one line fewer", 0, 0, 0, true, true}}) {
    SCOPED_TRACE(c.name);
    LayoutAnswer fresh = read;
    // Only the list of rectangles is altered. The surrounding box stays as it was read, so a
    // comparison of boxes alone would miss these changes.
    fresh.rects[c.rect][c.component] += c.by;
    if (c.drop_one) fresh.rects.pop_back();
    EXPECT_EQ(selection_read_changed(read, fresh), c.changed);
  }
  // Going from two rectangles to an empty answer also counts, so a reader notices that the
  // selection went away.
  EXPECT_TRUE(selection_read_changed(read, LayoutAnswer{}));
}

}  // namespace
}  // namespace oskel
