/*
 * Carries out the commands that act on the selected items and on the text being typed. Changes to
 * items go through the doc_ functions, and removals are wrapped in with_edit. A text edit holds a
 * history group open from start_text_edit to finish_text_edit, so code that switches tool or
 * clears the items finishes the edit first.
 */
#include "kiv-draw/selection.h"

#include <algorithm>
#include <limits>

#include "kiv-draw/geometry.h"
#include "unicode/uchar.h"

namespace kiv::draw {

namespace {

Rect unite(Rect a, Rect b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Empty or only Unicode White_Space.
bool blank(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, text.size(), c);
    // Malformed UTF-8 makes c negative and counts as content, so such a text is kept.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
  }
  return true;
}

}  // namespace

std::optional<Rect> selection_bounds(const DrawDoc& doc) {
  std::optional<Rect> out;
  for (std::uint64_t id : doc.selection) {
    const DrawItem* item = doc_find_item(doc, id);
    if (!item) continue;
    const Rect b = item_bounds(*item);
    out = out ? unite(*out, b) : b;
  }
  return out;
}

std::optional<Rect> document_bounds(const DrawDoc& doc) {
  std::optional<Rect> out;
  for (const DrawItem* item : doc_items_in_paint_order(doc)) {
    const Rect b = item_bounds(*item);
    out = out ? unite(*out, b) : b;
  }
  return out;
}

void set_style(DrawDoc& doc, std::optional<InkColor> color, std::optional<InkSize> size) {
  if (color) doc.current_color = *color;
  if (size) doc.current_size = *size;
  if (!doc.selection.empty()) {
    const std::vector<std::uint64_t> ids = doc.selection;
    doc_restyle_items(doc, ids, color, size);
  }
  doc.revision += 1;
}

void duplicate_selection(DrawDoc& doc, float offset) {
  // Starting from 0 means the copies are placed from z 0 or higher, even when all items lie below
  // 0.
  float z = 0;
  for (const auto& [id, item] : doc.items) z = std::max(z, item.z);
  const std::vector<DrawItem> copies = doc_snapshot_selection(doc);
  std::vector<std::uint64_t> new_ids;
  doc_add_copies(doc, copies, z, {offset, offset}, new_ids);
  doc.selection = std::move(new_ids);
  doc.revision += 1;
}

void nudge_selection(DrawDoc& doc, float dx, float dy) {
  const std::vector<std::uint64_t> ids = doc.selection;
  doc_move_items(doc, ids, dx, dy);
}

void restack_selection(DrawDoc& doc, bool to_front) {
  std::vector<std::uint64_t> ids;
  float z = 0;
  for (const DrawItem* item : doc_items_in_paint_order(doc)) {
    if (std::find(doc.selection.begin(), doc.selection.end(), item->id) != doc.selection.end()) {
      ids.push_back(item->id);
    }
    // Takes in all items, not just the selected ones, and 0 as well: with items at z 2 and 5 the
    // front starts from 5 and the back from 0.
    z = to_front ? std::max(z, item->z) : std::min(z, item->z);
  }
  // When sending to the back, the topmost selected item goes first in the list.
  if (!to_front) std::reverse(ids.begin(), ids.end());
  doc_restack_items(doc, ids, z, to_front);
  doc.revision += 1;
}

void delete_selection(DrawDoc& doc) {
  if (doc.selection.empty()) return;
  const std::vector<std::uint64_t> ids = std::move(doc.selection);
  doc.selection.clear();
  with_edit(doc, [&] { doc_remove_items(doc, ids); });
  doc.revision += 1;
}

void select_all_items(DrawDoc& doc) {
  if (doc.tool != DrawTool::select) {
    // Must precede the collecting below: it may remove a blank text, whose id would otherwise be
    // selected.
    finish_text_edit(doc);
    doc.tool = DrawTool::select;
    doc.revision += 1;
  }
  doc.selection.clear();
  for (const DrawItem* item : doc_items_in_paint_order(doc)) doc.selection.push_back(item->id);
  doc.revision += 1;
}

void start_text_edit(DrawDoc& doc, std::uint64_t id) {
  // Closes the earlier edit's group before a new one opens. This happens even if the id turns out
  // to be unknown.
  finish_text_edit(doc);
  if (!doc_find_item(doc, id)) return;
  doc_begin_group(doc);
  doc.editing_text = EditingText{id, false};
  doc.revision += 1;
}

void clean_selection(DrawDoc& doc) {
  std::erase_if(doc.selection, [&](std::uint64_t id) { return !doc.items.contains(id); });
}

void finish_text_edit(DrawDoc& doc) {
  if (!doc.editing_text) return;
  const std::uint64_t id = doc.editing_text->id;
  doc.editing_text.reset();
  const DrawItem* item = doc_find_item(doc, id);
  if (item && std::holds_alternative<Text>(item->shape) &&
      blank(std::get<Text>(item->shape).text)) {
    // Runs while the edit's group is still open, so a new box left blank is created and removed in
    // one group and leaves no undo step.
    with_edit(doc, [&] { doc_remove_items(doc, {id}); });
    std::erase(doc.selection, id);
  }
  doc_commit_group(doc);
  doc.revision += 1;
}

void clear_items(DrawDoc& doc) {
  doc.gesture.reset();
  finish_text_edit(doc);
  std::vector<std::uint64_t> ids;
  // The ids are gathered after the text edit has ended and before the removal, which changes the
  // map being walked.
  for (const auto& [id, item] : doc.items) ids.push_back(id);
  with_edit(doc, [&] { doc_remove_items(doc, ids); });
  doc.selection.clear();
  doc.revision += 1;
}

}  // namespace kiv::draw
