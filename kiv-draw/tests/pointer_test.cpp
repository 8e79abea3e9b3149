/*
 * Plays pointer input against a DrawDoc and checks what it leaves behind: items, selection, undo
 * steps, cursor and view. A case sets a tool, plants items through the fixtures, then sends a
 * press, moves and a release, often through drag. The press picks the gesture held in doc.gesture,
 * moves update it, and the release commits or cancels it, so the calls must come in that order.
 * Planting an item records an undo step of its own, and cases that count steps allow for that.
 */
#include "kiv-draw/pointer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "draw_fixtures.h"
#include "kiv-draw/geometry.h"
#include "kiv-draw/view.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

constexpr PointerModifiers kNone{};
constexpr PointerModifiers kShift{true, false};
constexpr PointerModifiers kAlt{false, true};

// Press, the moves in order, release.
void drag(DrawDoc& doc, std::vector<Vec2> path, PointerModifiers mods = kNone) {
  // The path needs at least one point, since front() on an empty vector is undefined. A single
  // point makes a click without moves.
  pointer_press(doc, path.front(), mods, 1, false);
  for (std::size_t i = 1; i < path.size(); ++i) pointer_move(doc, path[i], mods);
  pointer_release(doc, false);
}

DrawDoc with_tool(DrawTool tool) {
  DrawDoc doc = draw_new_doc(false);
  doc.tool = tool;
  return doc;
}

TEST(DrawPointer, PenClickLeavesADotAsOneStep) {
  DrawDoc doc = with_tool(DrawTool::pen);
  drag(doc, {{40, 50}});
  ASSERT_EQ(doc.items.size(), 1u);
  const DrawItem& dot = doc.items.at(1);
  EXPECT_EQ(std::get<Pen>(dot.shape).points.size(), 1u);
  EXPECT_EQ(dot.offset.x, 40);
  EXPECT_EQ(dot.z, 1);
  ASSERT_EQ(doc.undo_steps.size(), 1u);
  EXPECT_FALSE(doc.undo_steps[0][0].before);
  EXPECT_EQ(doc.tool, DrawTool::pen);
}

TEST(DrawPointer, PenAddsPointsOnlyAfterAPixelAndAQuarter) {
  DrawDoc doc = with_tool(DrawTool::pen);
  pointer_press(doc, {0, 0}, kNone, 1, false);
  // Distance counts from the last kept point, not the last move. From 0, the points up to 1.2 are
  // too near and 1.25 is kept; 2.0 is then only 0.75 away and dropped, while 2.6 is 1.35 away and
  // kept.
  for (float x : {0.5f, 1.0f, 1.2f, 1.25f, 2.0f, 2.6f}) pointer_move(doc, {x, 0}, kNone);
  pointer_release(doc, false);
  const auto& points = std::get<Pen>(doc.items.at(1).shape).points;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].x, 1.25f);
  EXPECT_EQ(points[2].x, 2.6f);
  EXPECT_EQ(doc.undo_steps.size(), 1u);
}

TEST(DrawPointer, EraserMarksAlongTheSweepAndRemovesOnRelease) {
  DrawDoc doc = with_tool(DrawTool::eraser);
  for (std::uint64_t id = 1; id <= 5; ++id) {
    add(doc, item(id, Pen{{{0, 0, 0.5f}}}, float(id) * 12, 100));
  }
  add(doc, item(6, Pen{{{0, 0, 0.5f}}}, 30, 300));
  const auto steps = doc.undo_steps.size();
  pointer_press(doc, {0, 100}, kNone, 1, false);
  pointer_move(doc, {60, 100}, kNone);  // one fast move: 10 samples
  const auto& erase = std::get<gesture::Erase>(*doc.gesture);
  EXPECT_EQ(erase.marked.size(), 5u);
  EXPECT_EQ(doc.items.size(), 6u);  // nothing gone yet
  pointer_release(doc, false);
  EXPECT_EQ(doc.items.size(), 1u);
  EXPECT_EQ(doc.undo_steps.size(), steps + 1);

  pointer_press(doc, {30, 300}, kNone, 1, false);
  pointer_release(doc, true);
  EXPECT_EQ(doc.items.size(), 1u);  // cancelled: nothing erased
}

TEST(DrawPointer, ShapeToolsOnAClick) {
  DrawDoc lines = with_tool(DrawTool::line);
  // A line needs a length, so a click leaves no item and no undo step, yet the tool still goes
  // back to select.
  drag(lines, {{10, 10}});
  EXPECT_TRUE(lines.items.empty());
  EXPECT_TRUE(lines.selection.empty());
  EXPECT_EQ(lines.tool, DrawTool::select);
  EXPECT_TRUE(lines.undo_steps.empty());

  DrawDoc boxes = with_tool(DrawTool::box);
  // A click places a 160 by 160 box centred on the pointer, so its corner is at 200 - 160 / 2 =
  // 120.
  drag(boxes, {{200, 200}});
  const DrawItem& box = boxes.items.at(1);
  EXPECT_EQ(std::get<Box>(box.shape), (Box{160, 160}));
  EXPECT_EQ(box.offset.x, 120);
  EXPECT_EQ(box.offset.y, 120);
  EXPECT_EQ(boxes.selection, (std::vector<std::uint64_t>{1}));
}

TEST(DrawPointer, ShiftSnapsLinesAndSquaresBoxes) {
  DrawDoc doc = with_tool(DrawTool::arrow);
  // The raw angle is atan2(20, 100), about 11.3°, which snaps to 15°. Only the direction changes;
  // the length stays about 102.
  drag(doc, {{0, 0}, {100, 20}}, kShift);
  const auto& line = std::get<Line>(doc.items.at(1).shape);
  EXPECT_TRUE(line.arrow);
  EXPECT_NEAR(std::atan2(line.vector.dy, line.vector.dx), 0.2617994f, 1e-5);  // 15°
  EXPECT_NEAR(std::hypot(line.vector.dx, line.vector.dy), std::hypot(100.0f, 20.0f), 1e-3);

  doc.tool = DrawTool::circle;
  // The drag spans 30 left and 40 down. Shift uses the larger span for both sides and keeps the
  // press point as a corner, so the left edge is at 50 - 40 = 10 and the top stays at 50.
  drag(doc, {{50, 50}, {20, 90}}, kShift);
  const DrawItem& circle = doc.items.at(2);
  EXPECT_EQ(std::get<Circle>(circle.shape), (Circle{40, 40}));
  EXPECT_EQ(circle.offset.x, 10);
  EXPECT_EQ(circle.offset.y, 50);
}

TEST(DrawPointer, ResizingTextByACornerScalesEvenly) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Text{"Kiv", 1}, 100, 100));
  add(doc, item(2, Box{50, 20}, 300, 100));
  doc.selection = {1};
  const Rect b = item_bounds(doc.items.at(1));
  // The corner asks for twice the width but 1.2 times the height. Text has a single scale, so the
  // larger factor wins.
  drag(doc, {{b.x + b.w, b.y + b.h}, {b.x + 2 * b.w, b.y + b.h * 1.2f}});
  EXPECT_NEAR(std::get<Text>(doc.items.at(1).shape).scale, 2, 1e-4);

  doc.selection = {2};
  // A box takes the two factors apart: 100 / 50 = 2 across and 30 / 20 = 1.5 down.
  drag(doc, {{350, 120}, {400, 130}});
  EXPECT_EQ(std::get<Box>(doc.items.at(2).shape), (Box{100, 30}));
  EXPECT_EQ(doc.undo_steps.size(), 4u);
}

TEST(DrawPointer, DraggingAcrossTheOppositeEdgeStopsAtTwoPercent) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{100, 100}, 0, 0));
  add(doc, item(2, Box{100, 100}, 200, 0));
  // The group spans 0 to 300 across. The drag asks for a width factor of -200 / 300, which is held
  // at 0.02 so nothing flips. Box 2 scales about the left edge: width 100 * 0.02 = 2, offset 200 *
  // 0.02 = 4.
  doc.selection = {1, 2};
  drag(doc, {{300, 100}, {-200, 50}});  // the bottom-right corner far past the left edge
  const auto& box = std::get<Box>(doc.items.at(2).shape);
  EXPECT_EQ(box.extent.w, 2);
  EXPECT_EQ(box.extent.h, 50);
  EXPECT_NEAR(doc.items.at(2).offset.x, 4, 1e-4);
}

TEST(DrawPointer, AltDragMovesACopyAsOneStep) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{40, 40}, 0, 0));
  const auto steps = doc.undo_steps.size();
  // The original stays at 0 and the copy ends 60 away. Copying and moving share one step, so a
  // single undo removes the copy.
  drag(doc, {{0, 20}, {30, 20}, {60, 20}}, kAlt);
  ASSERT_EQ(doc.items.size(), 2u);
  EXPECT_EQ(doc.items.at(1).offset.x, 0);
  EXPECT_EQ(doc.items.at(2).offset.x, 60);
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(doc.undo_steps.size(), steps + 1);
  draw_undo(doc);
  EXPECT_EQ(doc.items.size(), 1u);
}

TEST(DrawPointer, ClicksSelectNarrowToggleAndEdit) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{100, 100}, 0, 0));
  add(doc, item(2, Text{"hi", 1}, 150, 0));
  // Clicks land on outlines away from the selection's handles.
  drag(doc, {{0, 30}});
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{1}));
  drag(doc, {{160, 10}}, kShift);
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{1, 2}));
  drag(doc, {{0, 30}}, kShift);  // toggles off
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{2}));
  // A plain click replaces the selection, which leaves the box as the sole selected item for the
  // next click.
  drag(doc, {{0, 30}});
  drag(doc, {{0, 30}});  // the sole selected box stays selected
  EXPECT_FALSE(doc.editing_text);
  drag(doc, {{160, 10}});
  drag(doc, {{160, 10}});  // the sole selected text starts editing
  EXPECT_TRUE(doc.editing_text);
  EXPECT_EQ(doc.editing_text->id, 2u);
  EXPECT_FALSE(doc.editing_text->is_new);  // an existing box opened for editing
}

TEST(DrawPointer, DoubleClickOnEmptyCanvasMakesATextBox) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{40, 40}, 0, 0));
  pointer_press(doc, {300, 300}, kNone, 2, false);
  pointer_release(doc, false);
  EXPECT_TRUE(doc.editing_text);
  EXPECT_TRUE(std::holds_alternative<Text>(doc.items.at(doc.editing_text->id).shape));
  pointer_press(doc, {0, 20}, kNone, 2, false);  // on a box: nothing, and the blank text goes
  pointer_release(doc, false);
  EXPECT_FALSE(doc.editing_text);
  EXPECT_EQ(doc.items.size(), 1u);
}

TEST(DrawPointer, MarqueeSelectsCaughtItemsInPaintOrder) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{20, 20}, 100, 100, 5));
  add(doc, item(2, Box{20, 20}, 10, 10, 3));
  add(doc, item(3, Box{20, 20}, 400, 400));
  // Item 2 has the lower z, 3 against 5, so it comes first. Shift on the next marquee keeps these
  // two and adds item 3.
  drag(doc, {{0, 0}, {200, 200}});
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{2, 1}));
  drag(doc, {{390, 390}, {450, 450}}, kShift);
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{2, 1, 3}));
}

TEST(DrawPointer, LineHandlesMoveEndsAndBend) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Line{{100, 0}, 0, 0}, 0, 0));
  doc.selection = {1};
  drag(doc, {{50, 0}, {50, 3}});  // under 4 pixels: stays straight
  EXPECT_EQ(std::get<Line>(doc.items.at(1).shape).bend, 0);
  drag(doc, {{50, 0}, {50, 30}});
  EXPECT_EQ(std::get<Line>(doc.items.at(1).shape).bend, 30);
  // The vector is relative to the offset, so moving the start to (-20, 10) must also change the
  // vector to (120, -10) for the end to stay at (100, 0).
  drag(doc, {{0, 0}, {-20, 10}});  // the start moves, the end stays
  const DrawItem& line = doc.items.at(1);
  EXPECT_EQ(line.offset.x + std::get<Line>(line.shape).vector.dx, 100);
  EXPECT_EQ(line.offset.y + std::get<Line>(line.shape).vector.dy, 0);
}

TEST(DrawPointer, RotatingAboutTheSelectionCentre) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{100, 40}, 0, 0));
  doc.selection = {1};
  // The rotate handle stands 22 above the middle of the top edge. The drag takes it from straight
  // above the centre to straight right of it, and only the rotation changes.
  const Vec2 handle{50, -22};
  pointer_press(doc, handle, kNone, 1, false);
  ASSERT_TRUE(std::holds_alternative<gesture::RotateItems>(*doc.gesture));
  pointer_move(doc, {120, 20}, kNone);  // a quarter turn clockwise about (50, 20)
  pointer_release(doc, false);
  EXPECT_NEAR(doc.items.at(1).rotation, 3.14159265f / 2, 1e-3);
  EXPECT_EQ(doc.items.at(1).offset.x, 0);
}

TEST(DrawPointer, AnnotatingIgnoresDrawingOutsideTheImage) {
  DrawDoc doc = draw_new_doc(true);
  doc.pixel_scale = 1;
  set_image_underlay(doc, {100, 100, std::vector<std::uint8_t>(100 * 100 * 4, 255)});
  set_view_size(doc, 100, 100);
  ASSERT_GT(doc.picture_rect.w, 0);
  const Vec2 outside = to_window(doc, {150, 50});
  // The result tells whether the cursor changed, so asking again at the same point gives false.
  EXPECT_TRUE(update_hover_cursor(doc, outside));
  EXPECT_EQ(doc.hover_cursor, oskel::CursorValue(oskel::CursorKind::Default));
  EXPECT_FALSE(update_hover_cursor(doc, outside));
  // The press settles the gesture: once it is Ignored, moving onto the image starts no drawing.
  pointer_press(doc, outside, kNone, 1, false);
  EXPECT_TRUE(std::holds_alternative<gesture::Ignored>(*doc.gesture));
  pointer_move(doc, to_window(doc, {50, 50}), kNone);
  pointer_release(doc, false);
  EXPECT_TRUE(doc.items.empty());
  EXPECT_TRUE(update_hover_cursor(doc, to_window(doc, {50, 50})));
  EXPECT_FALSE(doc.hover_cursor);
}

TEST(DrawPointer, HoverCursorsOverHandlesAndSelectedItems) {
  DrawDoc doc = with_tool(DrawTool::select);
  add(doc, item(1, Box{100, 100}, 0, 0));
  doc.selection = {1};
  struct Case {
    Vec2 at;
    std::optional<oskel::CursorKind> kind;
  };
  // The box is hollow: (30, 2) is near its outline and gives Move, while (50, 50) in the middle
  // gives no cursor.
  const Case cases[] = {
      {{50, -22}, oskel::CursorKind::Grab},    {{100, 100}, oskel::CursorKind::Crosshair},
      {{0, 50}, oskel::CursorKind::ColResize}, {{50, 100}, oskel::CursorKind::RowResize},
      {{30, 2}, oskel::CursorKind::Move},      {{50, 50}, std::nullopt},
  };
  for (const Case& c : cases) {
    update_hover_cursor(doc, c.at);
    EXPECT_EQ(doc.hover_cursor ? doc.hover_cursor->kind() : std::nullopt, c.kind)
        << c.at.x << "," << c.at.y;
  }
}

TEST(DrawPointer, PanningMovesTheView) {
  DrawDoc doc = with_tool(DrawTool::pen);
  doc.zoom = 2;
  drag(doc, {{10, 10}, {30, 50}});  // Space is not held: this draws
  doc.space_held = true;
  drag(doc, {{10, 10}, {30, 50}});
  // The drag covers (20, 40) window pixels and the offset is in drawing units, so at zoom 2 it
  // moves by (10, 20).
  EXPECT_EQ(doc.view_offset, (Vec2{10, 20}));
  EXPECT_TRUE(doc.user_panned);
  EXPECT_EQ(doc.items.size(), 1u);
}

}  // namespace
}  // namespace kiv::draw
