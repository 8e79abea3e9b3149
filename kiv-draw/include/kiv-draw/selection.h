#pragma once
// Operations on the selected items: bounds, style, copies, nudges, stacking,
// deletion, select-all and starting and finishing a text edit. Each editing
// operation follows the edit protocol of doc.h.

#include <cstdint>
#include <optional>
#include <vector>

#include "kiv-draw/doc.h"

namespace kiv::draw {

// The union of the bounds of the selected items that exist.
std::optional<Rect> selection_bounds(const DrawDoc& doc);
// The union of the bounds of every item.
std::optional<Rect> document_bounds(const DrawDoc& doc);
// None keeps the current (and each item's own) value.
void set_style(DrawDoc& doc, std::optional<InkColor> color, std::optional<InkSize> size);
// Copies of the selection, moved by (offset, offset), stacked on top and
// selected instead.
void duplicate_selection(DrawDoc& doc, float offset);
// The caller raises the revision.
void nudge_selection(DrawDoc& doc, float dx, float dy);
void restack_selection(DrawDoc& doc, bool to_front);
void delete_selection(DrawDoc& doc);
void select_all_items(DrawDoc& doc);
void start_text_edit(DrawDoc& doc, std::uint64_t id);
// Drops ids that name no item; the revision stays.
void clean_selection(DrawDoc& doc);
// Ends text editing: a blank text box is removed and the edit committed.
void finish_text_edit(DrawDoc& doc);
// Drops any gesture and removes every item, one undo step.
void clear_items(DrawDoc& doc);

}  // namespace kiv::draw
