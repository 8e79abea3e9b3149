/*
 * Checks the document's items, history and image handling through its public functions. Many tests
 * count undo steps: a step is a list of entries with an item's id and its value before and after,
 * where a missing side means creation or removal. Puts between doc_begin_group and
 * doc_commit_group are gathered into one step, while a put outside a group makes its own.
 */
#include "kiv-draw/doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw_fixtures.h"
#include "kiv-draw/geometry.h"
#include "kiv-draw/selection.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

std::vector<std::uint64_t> paint_ids(const DrawDoc& doc) {
  std::vector<std::uint64_t> ids;
  for (const DrawItem* it : doc_items_in_paint_order(doc)) ids.push_back(it->id);
  return ids;
}

TEST(DrawDoc, NewDocumentsStartWithThePenAndTheirInk) {
  for (bool annotate : {false, true}) {
    const DrawDoc doc = draw_new_doc(annotate);
    EXPECT_EQ(doc.current_color, annotate ? InkColor::red : InkColor::ink);
    EXPECT_EQ(doc.current_size, InkSize::medium);
    EXPECT_EQ(doc.tool, DrawTool::pen);
    EXPECT_EQ(doc.revision, 1u);
    EXPECT_EQ(doc.next_id, 0u);
    EXPECT_EQ(doc.zoom, 1);
    EXPECT_EQ(doc.pixel_scale, 2);
    EXPECT_EQ(doc.pending_action, DrawKeyOutcome::none);
    EXPECT_FALSE(doc.picture);
    EXPECT_EQ(doc.draw_labels.tools[8], "Text");
    EXPECT_EQ(oskel::pixels_size(doc.icon), (std::pair<std::uint32_t, std::uint32_t>{128, 128}));
  }
}

TEST(DrawDoc, PutOutsideAnEditIsOneStepInsideItJoins) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{10, 10}));
  ASSERT_EQ(doc.undo_steps.size(), 1u);
  // No value before the step: the item was created by it.
  EXPECT_FALSE(doc.undo_steps[0][0].before);
  EXPECT_EQ(doc.undo_steps[0][0].after->id, 1u);

  doc_begin_group(doc);
  DrawItem moved = doc.items.at(1);
  moved.offset.x = 30;
  doc_put_item(doc, moved);
  moved.offset.x = 60;
  doc_put_item(doc, moved);
  add(doc, item(2, Circle{5, 5}));
  doc_commit_group(doc);
  ASSERT_EQ(doc.undo_steps.size(), 2u);
  // Three puts but two entries, since both moves of item 1 merge into one.
  ASSERT_EQ(doc.undo_steps[1].size(), 2u);
  EXPECT_EQ(doc.undo_steps[1][0].before->offset.x, 0);  // the value at the first touch
  EXPECT_EQ(doc.undo_steps[1][0].after->offset.x, 60);
  EXPECT_EQ(doc.undo_steps[1][1].id, 2u);
}

TEST(DrawDoc, RemovalOutsideAnEditIsOneStepSkippingMissingIds) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{10, 10}));
  add(doc, item(2, Circle{5, 5}));
  doc_remove_items(doc, {2, 7, 1});
  EXPECT_TRUE(doc.items.empty());
  // Two additions and one removal. The unknown id 7 adds no entry to the last step.
  ASSERT_EQ(doc.undo_steps.size(), 3u);
  ASSERT_EQ(doc.undo_steps[2].size(), 2u);
  EXPECT_EQ(doc.undo_steps[2][0].id, 1u);  // ascending ids, whatever the order asked
  EXPECT_FALSE(doc.undo_steps[2][1].after);
  draw_undo(doc);
  EXPECT_EQ(doc.items.size(), 2u);
}

TEST(DrawDoc, ChangeAndBackRecordsNothingAndKeepsRedo) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{10, 10}));
  add(doc, item(2, Box{10, 10}));
  draw_undo(doc);
  ASSERT_EQ(doc.redo_steps.size(), 1u);
  doc_begin_group(doc);
  DrawItem it = doc.items.at(1);
  it.offset.x = 40;
  doc_put_item(doc, it);
  // Back at the starting offset, the item's before and after values are equal. The group then
  // counts as no change, so it adds no step and spares the redo list.
  it.offset.x = 0;
  doc_put_item(doc, it);
  doc_commit_group(doc);
  EXPECT_EQ(doc.undo_steps.size(), 1u);
  EXPECT_EQ(doc.redo_steps.size(), 1u);
  draw_redo(doc);
  EXPECT_TRUE(doc.items.contains(2));
}

TEST(DrawDoc, UndoKeepsTheNewestTwoHundredFiftySixSteps) {
  DrawDoc doc = draw_new_doc(false);
  for (std::uint64_t id = 1; id <= 257; ++id) add(doc, item(id, Box{1, 1}));
  EXPECT_EQ(doc.undo_steps.size(), kUndoLimit);
  // More calls than there are steps. With 257 additions and 256 steps kept, the calls beyond the
  // 256th find nothing to undo and one item remains.
  for (int i = 0; i < 300; ++i) draw_undo(doc);
  // The first step can no longer be undone.
  EXPECT_EQ(doc.items.size(), 1u);
  EXPECT_TRUE(doc.items.contains(1));
  EXPECT_EQ(doc.redo_steps.size(), kUndoLimit);
}

TEST(DrawDoc, UndoAndRedoSwapItemsAndCleanTheSelection) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{10, 10}));
  doc.selection = {1};
  const auto revision = doc.revision;
  draw_undo(doc);
  EXPECT_TRUE(doc.items.empty());
  EXPECT_TRUE(doc.selection.empty());
  EXPECT_EQ(doc.revision, revision + 1);
  draw_redo(doc);
  EXPECT_TRUE(doc.items.contains(1));
  draw_redo(doc);  // nothing left: only the revision moves
  // One undo and two redos since the revision was read, the last of them without effect on the
  // items.
  EXPECT_EQ(doc.revision, revision + 3);
  add(doc, item(2, Box{1, 1}));
  draw_undo(doc);
  // Item 2's addition was waiting in the redo list; this new step discards it, so the redo below
  // has nothing to bring back.
  add(doc, item(3, Box{1, 1}));
  draw_redo(doc);  // a new step cleared redo
  EXPECT_FALSE(doc.items.contains(2));
}

TEST(DrawDoc, UndoFinishesTheTextEditFirst) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Text{"ab", 1}));
  start_text_edit(doc, 1);
  DrawItem typed = doc.items.at(1);
  std::get<Text>(typed.shape).text = "abc";
  doc_put_item(doc, typed);
  // The typing is still in an open group here. It must be committed first to become the newest
  // step, or the undo would take away the text item itself.
  draw_undo(doc);  // undoes the typing, not the creation
  EXPECT_FALSE(doc.editing_text);
  EXPECT_EQ(std::get<Text>(doc.items.at(1).shape).text, "ab");
}

TEST(DrawDoc, RedoLeavesAnOpenEditAndATextBeingTypedAsTheyAre) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{10, 10}));
  add(doc, item(2, Box{10, 10}));
  draw_undo(doc);
  // A gesture left an edit open: redo brings item 2 back without closing it.
  doc_begin_group(doc);
  DrawItem moved = doc.items.at(1);
  moved.offset.x = 5;
  doc_put_item(doc, moved);
  draw_redo(doc);
  EXPECT_TRUE(doc.pending_group);
  EXPECT_TRUE(doc.items.contains(2));
  EXPECT_EQ(doc.items.at(1).offset.x, 5);
  // One step left after the undo plus the one redone. The open move isn't counted until its group
  // is committed, which brings the total to three.
  ASSERT_EQ(doc.undo_steps.size(), 2u);
  doc_commit_group(doc);  // the gesture's end: the move becomes a step of its own
  ASSERT_EQ(doc.undo_steps.size(), 3u);
  draw_undo(doc);
  EXPECT_EQ(doc.items.at(1).offset.x, 0);
  EXPECT_TRUE(doc.items.contains(2));

  // A text being typed stays in its edit across a redo.
  DrawDoc typing = draw_new_doc(false);
  add(typing, item(1, Text{"ab", 1}));
  add(typing, item(2, Box{10, 10}));
  draw_undo(typing);
  start_text_edit(typing, 1);
  draw_redo(typing);
  EXPECT_TRUE(typing.editing_text);
  EXPECT_TRUE(typing.pending_group);
  EXPECT_TRUE(typing.items.contains(2));
}

TEST(DrawDoc, PaintOrderIsTotalOrderThenId) {
  DrawDoc doc = draw_new_doc(false);
  // An ordinary less-than can't rank NaN, so paint order needs a total one: negative NaN first,
  // then -0, +0 and 2, with positive NaN last. Items 1 to 3 share z 2 and fall back to their ids.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  add(doc, item(1, Box{}, 0, 0, 2));
  add(doc, item(2, Box{}, 0, 0, 2));
  add(doc, item(3, Box{}, 0, 0, 2));
  add(doc, item(4, Box{}, 0, 0, -nan));
  add(doc, item(5, Box{}, 0, 0, nan));
  DrawItem negative_zero = item(6, Box{});
  negative_zero.z = -0.0f;
  add(doc, negative_zero);
  DrawItem positive_zero = item(7, Box{});
  positive_zero.z = 0.0f;
  add(doc, positive_zero);
  EXPECT_EQ(paint_ids(doc), (std::vector<std::uint64_t>{4, 6, 7, 1, 2, 3, 5}));
}

TEST(DrawDoc, RotatingKeepsTheRemainderOfAFullTurn) {
  struct Case {
    float degrees, expected;
  };
  // Two turns of 200 degrees make 400, which leaves 40 after a full turn, or 0.6981317 radians.
  // The negative case mirrors it.
  for (const Case& c : {Case{200, 0.6981317f}, Case{-200, -0.6981317f}}) {
    DrawDoc doc = draw_new_doc(false);
    add(doc, item(1, Box{40, 20}, 10, 10));
    const float delta = c.degrees * 3.14159265f / 180;
    for (int i = 0; i < 2; ++i) {
      // The item is read afresh for each turn, so the second one adds to the first. The pivot is
      // the box's centre: 10 + 40 / 2 = 30 and 10 + 20 / 2 = 20.
      doc_rotate_items(doc, {doc.items.at(1)}, {30, 20}, delta);
    }
    EXPECT_NEAR(doc.items.at(1).rotation, c.expected, 1e-4) << c.degrees;
    // Turning about the item's own centre leaves it in place.
    EXPECT_NEAR(doc.items.at(1).offset.x, 10, 1e-4);
  }
}

TEST(DrawDoc, ScalingNeverShrinksBelowItsFloors) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{40, 20}, 10, 10));
  add(doc, item(2, Text{"hi", 1}, 10, 50));
  add(doc, item(3, Line{{20, 0}, 8, 0}, 0, 0));
  const std::vector<DrawItem> snapshot{doc.items.at(1), doc.items.at(2), doc.items.at(3)};
  // Repeating the call with the same snapshot must not compound: sizes are worked out from the
  // snapshot, not from the current items. The offset shows it, ending at 10 * 0.02 = 0.2 after
  // three rounds.
  for (int i = 0; i < 3; ++i) doc_scale_items(doc, snapshot, 0, 0.02f, 0, 0.02f);
  // 40 * 0.02 = 0.8 and 20 * 0.02 = 0.4 both fall below the smallest side of 1.
  EXPECT_EQ(std::get<Box>(doc.items.at(1).shape).extent.w, 1);
  EXPECT_EQ(std::get<Box>(doc.items.at(1).shape).extent.h, 1);
  EXPECT_FLOAT_EQ(std::get<Text>(doc.items.at(2).shape).scale, 0.2f);
  // The bend has no floor and simply shrinks with the factor to 0.16.
  EXPECT_NEAR(std::get<Line>(doc.items.at(3).shape).bend, 8 * 0.02f, 1e-6);
  EXPECT_FLOAT_EQ(doc.items.at(1).offset.x, 0.2f);
}

TEST(DrawDoc, RestyleWithKeepLeavesTheSize) {
  DrawDoc doc = draw_new_doc(false);
  DrawItem big = item(1, Box{5, 5});
  big.size = InkSize::large;
  add(doc, big);
  // Id 9 doesn't exist and is passed over. A missing size means that the item keeps its own.
  doc_restyle_items(doc, {1, 9}, InkColor::green, std::nullopt);
  EXPECT_EQ(doc.items.at(1).color, InkColor::green);
  EXPECT_EQ(doc.items.at(1).size, InkSize::large);
}

TEST(DrawDoc, NewTextBoxSitsAboveTheClickOnTop) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(4, Box{}, 0, 0, -3));
  const DrawItem* text = doc_add_text_at(doc, {100, 100});
  ASSERT_TRUE(text);
  // One above the highest id in the document.
  EXPECT_EQ(text->id, 5u);
  // The only other item lies at z -3, yet the text gets 1: the search for the top starts from 0.
  EXPECT_EQ(text->z, 1);
  EXPECT_FLOAT_EQ(text->offset.y, 100 - 17.16f);
  ASSERT_TRUE(doc.editing_text);
  EXPECT_TRUE(doc.editing_text->is_new);
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{5}));
  EXPECT_EQ(doc.tool, DrawTool::select);
  // Left blank, the box goes away again without a trace in the history.
  const auto steps = doc.undo_steps.size();
  finish_text_edit(doc);
  EXPECT_FALSE(doc.items.contains(5));
  EXPECT_EQ(doc.undo_steps.size(), steps);
}

TEST(DrawDoc, UnderlayClearsTheDrawingAndItsHistory) {
  DrawDoc doc = draw_new_doc(true);
  add(doc, item(1, Box{5, 5}));
  doc.selection = {1};
  // Two by two pixels at four bytes each make the 16 bytes.
  set_image_underlay(doc, {2, 2, std::vector<std::uint8_t>(16, 200)});
  EXPECT_TRUE(doc.items.empty());
  EXPECT_TRUE(doc.selection.empty());
  EXPECT_TRUE(doc.undo_steps.empty());
  EXPECT_EQ(doc.next_id, 0u);
  EXPECT_TRUE(doc.confine_to_picture);
  // With the history emptied, undo can't bring the old box back.
  draw_undo(doc);
  EXPECT_TRUE(doc.items.empty());
}

TEST(DrawDoc, DecodedImagesArePremultipliedAndOffersPreviewStraight) {
  // One opaque and one half-transparent white pixel.
  const std::vector<std::uint8_t> pixels = {10, 20, 30, 255, 255, 255, 255, 128};
  const auto png = testing::write_png_rgba(2, 1, pixels);
  const auto image = decode_picture(png);
  ASSERT_TRUE(image);
  // Colour is multiplied by alpha: 255 * 128 / 255 = 128 for the second pixel, while the opaque
  // one is unchanged.
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 128, 128, 128, 128}));

  DrawDoc doc = draw_new_doc(false);
  // Three bytes that don't decode are refused and leave no offer behind.
  EXPECT_FALSE(offer_image(doc, {1, 2, 3}));
  EXPECT_FALSE(doc.offer);
  ASSERT_TRUE(offer_image(doc, png));
  // The thumbnail's pixels are read under their mutex.
  std::lock_guard lock(doc.offer_thumbnail.content->mutex);
  EXPECT_EQ(doc.offer_thumbnail.content->rgba,
            (std::vector<std::uint8_t>{10, 20, 30, 255, 255, 255, 255, 128}));
}

TEST(DrawDoc, BytesThatAreNoImageOpenWithoutUnderlay) {
  const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
  const DrawDoc doc = draw_new_doc(true, &junk);
  EXPECT_FALSE(doc.picture);
  // Still at the starting value, as for a document opened without an image.
  EXPECT_EQ(doc.revision, 1u);
}

}  // namespace
}  // namespace kiv::draw
