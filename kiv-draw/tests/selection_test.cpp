/*
 * Checks the edits that act on a document's selection, from bounds and duplicating to restacking,
 * styling and deleting, and how a text edit ends. Cases often set doc.selection directly as a list
 * of item ids, which may name items that do not exist. They then look at the items and at the undo
 * steps or the revision, since an edit with nothing to do must not add to those.
 */
#include "kiv-draw/selection.h"

#include <gtest/gtest.h>

#include "draw_fixtures.h"
#include "kiv-draw/geometry.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

TEST(DrawSelection, BoundsOfARotatedBoxCoverItsCorners) {
  DrawDoc doc = draw_new_doc(false);
  DrawItem box = item(1, Box{100, 20}, 0, 0);
  box.rotation = 0.5f;
  add(doc, box);
  // Id 9 has no item and is skipped. Turned by 0.5, the box is about 100 * sin 0.5 + 20 * cos 0.5
  // = 65.5 high.
  doc.selection = {9, 1};
  EXPECT_EQ(selection_bounds(doc), item_bounds(box));
  EXPECT_GT(selection_bounds(doc)->h, 20);
  doc.selection = {9};
  EXPECT_FALSE(selection_bounds(doc));
  EXPECT_FALSE(document_bounds(draw_new_doc(false)));
}

TEST(DrawSelection, DuplicatesStackAboveEverything) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{5, 5}, 0, 0, -3));
  add(doc, item(2, Box{5, 5}, 0, 0, 1));
  add(doc, item(3, Box{5, 5}, 0, 0, 5));
  doc.selection = {1, 2};
  // The highest z is 5, held by an unselected item, so the copies get 6 and 7 in the order of
  // their originals.
  duplicate_selection(doc, 16);
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{4, 5}));
  EXPECT_EQ(doc.items.at(4).z, 6);
  EXPECT_EQ(doc.items.at(5).z, 7);
  EXPECT_EQ(doc.items.at(4).offset.x, 16);
  const auto steps = doc.undo_steps.size();
  doc.selection = {40};  // only removed items
  duplicate_selection(doc, 16);
  EXPECT_TRUE(doc.selection.empty());
  EXPECT_EQ(doc.undo_steps.size(), steps);
}

TEST(DrawSelection, RestackKeepsOrderAndPassesZero) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{}, 0, 0, 2));
  add(doc, item(2, Box{}, 0, 0, 3));
  add(doc, item(3, Box{}, 0, 0, 4));
  doc.selection = {2, 3};
  restack_selection(doc, false);
  // Sending to the back goes below zero even though the lowest z is 2. The upper item gets -1 and
  // the lower -2, which keeps their order; coming forward, they count up from item 1's z of 2.
  EXPECT_EQ(doc.items.at(3).z, -1);
  EXPECT_EQ(doc.items.at(2).z, -2);
  restack_selection(doc, true);
  EXPECT_EQ(doc.items.at(2).z, 3);
  EXPECT_EQ(doc.items.at(3).z, 4);
}

TEST(DrawSelection, StyleWithNothingToChangeLeavesNoStep) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{}));
  doc.selection = {1};
  const auto steps = doc.undo_steps.size();
  set_style(doc, std::nullopt, std::nullopt);
  EXPECT_EQ(doc.undo_steps.size(), steps);
  set_style(doc, InkColor::blue, std::nullopt);
  EXPECT_EQ(doc.items.at(1).color, InkColor::blue);
  EXPECT_EQ(doc.current_color, InkColor::blue);
  EXPECT_EQ(doc.undo_steps.size(), steps + 1);
}

TEST(DrawSelection, DeletingNothingChangesNothing) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{}));
  const auto revision = doc.revision;
  delete_selection(doc);
  EXPECT_EQ(doc.revision, revision);
  doc.selection = {1};
  delete_selection(doc);
  EXPECT_TRUE(doc.items.empty());
  EXPECT_TRUE(doc.selection.empty());
}

TEST(DrawSelection, SelectAllSwitchesToTheSelectTool) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{}, 0, 0, 9));
  add(doc, item(2, Box{}, 0, 0, 1));
  select_all_items(doc);
  EXPECT_EQ(doc.tool, DrawTool::select);
  // Paint order, lowest z first, not id order.
  EXPECT_EQ(doc.selection, (std::vector<std::uint64_t>{2, 1}));
}

TEST(DrawSelection, TextEditedDownToSpacesIsRemovedAndUndoBringsItBack) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Text{"note", 1}));
  doc.selection = {1};
  start_text_edit(doc, 1);
  DrawItem edited = doc.items.at(1);
  std::get<Text>(edited.shape).text = " \t\xe2\x80\x83";  // space, tab, em space
  doc_put_item(doc, edited);
  finish_text_edit(doc);
  EXPECT_FALSE(doc.items.contains(1));
  EXPECT_TRUE(doc.selection.empty());
  // One undo returns the text from before the edit, not the spaces, so the typing and the removal
  // form one step.
  draw_undo(doc);
  EXPECT_EQ(std::get<Text>(doc.items.at(1).shape).text, "note");
}

}  // namespace
}  // namespace kiv::draw
