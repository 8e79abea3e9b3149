/*
 * Keeps a drawing's items, their undo history and its picture. An edit saves an item's old value
 * in pending_group before writing to doc.items, and doc_commit_group later compares the two and
 * stores the differences as one undo step. Undo and redo write one side of a step straight into
 * doc.items and pass the step between two stacks. A picture arrives through decode_picture with
 * premultiplied colours and becomes an offer or, through set_image_underlay, the underlay of an
 * emptied drawing.
 */
#include "kiv-draw/doc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "kiv-draw/geometry.h"
#include "kiv-draw/selection.h"
#include "kiv-draw/view.h"
#include "kiv-icon/program_icon.h"
#include "oskel-image/decode.h"

namespace kiv::draw {

namespace {

// The largest width the rasteriser and the pixel buffers accept.
constexpr std::uint32_t kMaxImageWidth = 536'870'911;

// A straight-alpha copy for showing the offered image.
std::vector<std::uint8_t> unpremultiplied(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out(rgba);
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const std::uint32_t a = out[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      // Alpha 0 would divide by zero, and a colour above its alpha would pass 255, hence the two
      // guards. The round trip loses a little: decode_picture turns 200 at alpha 128 into 100, and
      // this gives back 199.
      out[i + c] = a == 0 ? 0
                          : static_cast<std::uint8_t>(
                                std::min(255.0, std::floor(out[i + c] * 255.0 / a + 0.5)));
    }
  }
  return out;
}

}  // namespace

bool BaseKey::operator==(const BaseKey& other) const {
  if (image != other.image) return false;
  // The rectangle counts only where image is 1; for another value two keys can match whatever
  // rectangles they hold.
  if (image == 1 && !(image_rect == other.image_rect)) return false;
  return width == other.width && height == other.height && scale == other.scale &&
         pan_x == other.pan_x && pan_y == other.pan_y && zoom == other.zoom &&
         background == other.background && dark == other.dark;
}

std::optional<RgbaImage> decode_picture(const std::vector<std::uint8_t>& bytes) {
  auto decoded = oskel::decode_raster(bytes);
  if (!decoded) return std::nullopt;
  RgbaImage image{decoded->width, decoded->height, std::move(decoded->bytes)};
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageWidth ||
      image.rgba.size() != std::size_t(image.width) * image.height * 4) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    const std::uint32_t a = image.rgba[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c)
      image.rgba[i + c] = std::uint8_t((image.rgba[i + c] * a + 127) / 255);
  }
  return image;
}

DrawDoc draw_new_doc(bool annotate, const std::vector<std::uint8_t>* image_bytes) {
  DrawDoc doc;
  doc.icon = kiv::icon::program_icon_pixels();
  doc.canvas_image = oskel::pixels_new();
  doc.annotate_mode = annotate;
  doc.current_color = annotate ? InkColor::red : InkColor::ink;
  if (image_bytes) {
    // annotate_mode has to be set by now, because set_image_underlay copies it into
    // confine_to_picture. Bytes that do not decode leave a drawing without a picture.
    if (auto image = decode_picture(*image_bytes)) set_image_underlay(doc, std::move(*image));
  }
  return doc;
}

void set_image_underlay(DrawDoc& doc, RgbaImage image) {
  doc.picture = std::move(image);
  doc.picture_rect = {};
  doc.confine_to_picture = doc.annotate_mode;
  doc.user_panned = false;
  doc.pending_group.reset();
  doc.undo_steps.clear();
  doc.redo_steps.clear();
  doc.items.clear();
  doc.selection.clear();
  // Ids may start over only because items, selection, open edit and both histories are emptied
  // too. A surviving undo step could bring back an item under an id handed out again.
  doc.next_id = 0;
  doc.gesture.reset();
  doc.editing_text.reset();
  draw_recenter_view(doc);
  doc.revision += 1;
}

bool offer_image(DrawDoc& doc, const std::vector<std::uint8_t>& bytes) {
  auto image = decode_picture(bytes);
  if (!image) return false;
  doc.offer_thumbnail = oskel::pixels_new();
  oskel::pixels_set_rgba(doc.offer_thumbnail, image->width, image->height,
                         unpremultiplied(image->rgba));
  doc.offer = std::move(*image);
  doc.revision += 1;
  return true;
}

void accept_offer(DrawDoc& doc) {
  if (!doc.offer) return;
  RgbaImage image = std::move(*doc.offer);
  doc.offer.reset();
  set_image_underlay(doc, std::move(image));
}

void decline_offer(DrawDoc& doc) {
  doc.offer.reset();
  doc.revision += 1;
}

const DrawItem* doc_find_item(const DrawDoc& doc, std::uint64_t id) {
  auto it = doc.items.find(id);
  return it == doc.items.end() ? nullptr : &it->second;
}

void doc_begin_group(DrawDoc& doc) {
  // An open group is kept, so an edit started inside another joins it and both end up in one undo
  // step.
  if (!doc.pending_group) doc.pending_group.emplace();
}

void doc_record_before(DrawDoc& doc, std::uint64_t id) {
  // Only the first value per id is kept: if z goes 1, 2, 3 within one edit, undo must return to 1.
  // An item that does not exist yet is recorded as no value, which makes undo remove it.
  if (!doc.pending_group || doc.pending_group->contains(id)) return;
  const DrawItem* item = doc_find_item(doc, id);
  doc.pending_group->emplace(id, item ? std::optional<DrawItem>(*item) : std::nullopt);
}

void doc_put_item(DrawDoc& doc, DrawItem item) {
  with_edit(doc, [&] {
    doc_record_before(doc, item.id);
    const std::uint64_t id = item.id;
    doc.items.insert_or_assign(id, std::move(item));
  });
}

void doc_remove_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids) {
  with_edit(doc, [&] {
    for (std::uint64_t id : ids) {
      if (!doc.items.contains(id)) continue;
      doc_record_before(doc, id);
      doc.items.erase(id);
    }
  });
}

EditChanges::iterator::iterator(PendingGroup::const_iterator at, const EditChanges* changes)
    : m_at(at), m_changes(changes) {
  settle();
}

EditChanges::iterator& EditChanges::iterator::operator++() {
  ++m_at;
  settle();
  return *this;
}

// Moves on to the first entry at or after the current one whose item
// differs from its value before the edit, and holds that change.
void EditChanges::iterator::settle() {
  for (; m_at != m_changes->m_edit->end(); ++m_at) {
    const auto& [id, before] = *m_at;
    const auto it = m_changes->m_items->find(id);
    std::optional<DrawItem> after;
    if (it != m_changes->m_items->end()) after = it->second;
    // An item added and removed within one edit has no value on either side, so it compares equal
    // and yields no change.
    if (before == after) continue;
    m_current = {before, std::move(after), id};
    return;
  }
}

// The result refers to both arguments instead of copying them, so it must not outlive them, and it
// reads the items as they are when iterated.
EditChanges edit_changes(const PendingGroup& edit, const EditChanges::Items& items) {
  return {edit, items};
}

void doc_commit_group(DrawDoc& doc) {
  if (!doc.pending_group) return;
  PendingGroup edit = std::move(*doc.pending_group);
  doc.pending_group.reset();
  const EditChanges changes = edit_changes(edit, doc.items);
  UndoStep step(changes.begin(), changes.end());
  // An edit that came to nothing, such as a colour changed and changed back, adds no step and
  // leaves redo usable.
  if (step.empty()) return;
  doc.undo_steps.push_back(std::move(step));
  // Past the limit the oldest step goes. Redo is cleared because its steps start from a state that
  // this edit has changed.
  if (doc.undo_steps.size() > kUndoLimit) doc.undo_steps.erase(doc.undo_steps.begin());
  doc.redo_steps.clear();
}

// Writes without recording, so undoing is not itself an edit. A side with no value means the item
// did not exist then, and it is erased.
void doc_apply_changes(DrawDoc& doc, const UndoStep& step, ChangeSide side) {
  for (const DrawChange& change : step) {
    const auto& value = side == ChangeSide::before ? change.before : change.after;
    if (value) {
      doc.items.insert_or_assign(change.id, *value);
    } else {
      doc.items.erase(change.id);
    }
  }
}

namespace {

// A step holds both sides, so the same object serves undo and redo and just changes stacks.
// Cleaning the selection comes last, as the step may have erased selected items.
void step_history(DrawDoc& doc, std::vector<UndoStep>& from, std::vector<UndoStep>& to,
                  ChangeSide side) {
  if (!from.empty()) {
    UndoStep step = std::move(from.back());
    from.pop_back();
    doc_apply_changes(doc, step, side);
    to.push_back(std::move(step));
  }
  clean_selection(doc);
  doc.revision += 1;
}

}  // namespace

// Undo first finishes a text edit and commits the open edit, so it acts on
// the latest state; redo leaves a text being typed and an open gesture as
// they are.
void draw_undo(DrawDoc& doc) {
  finish_text_edit(doc);
  doc_commit_group(doc);
  step_history(doc, doc.undo_steps, doc.redo_steps, ChangeSide::before);
}
void draw_redo(DrawDoc& doc) {
  step_history(doc, doc.redo_steps, doc.undo_steps, ChangeSide::after);
}

// Counts from 0, so an empty drawing or one with only negative z gives 1, while z values of -3 and
// 2 give 3. NaN is skipped.
float next_top_z(const DrawDoc& doc) {
  float top = 0;
  for (const auto& [id, item] : doc.items) {
    if (!std::isnan(item.z)) top = std::max(top, item.z);
  }
  return top + 1;
}

namespace {

// The IEEE 754 totalOrder key of a float: -NaN < -inf < ... < -0 < +0 < ... < +NaN.
std::int32_t total_order_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  // Flipping the magnitude bits reverses the order of negatives: -1 becomes 0xC07FFFFF and -2
  // becomes 0xBFFFFFFF, the smaller integer.
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

}  // namespace

std::vector<const DrawItem*> doc_items_in_paint_order(const DrawDoc& doc) {
  std::vector<const DrawItem*> order;
  order.reserve(doc.items.size());
  for (const auto& [id, item] : doc.items) order.push_back(&item);
  // The sort needs a consistent order even with NaN, which < on floats cannot give. Equal keys
  // keep the order of doc.items. The pointers lead into doc.items and must not be used after their
  // item is erased.
  std::stable_sort(order.begin(), order.end(), [](const DrawItem* a, const DrawItem* b) {
    return total_order_key(a->z) < total_order_key(b->z);
  });
  return order;
}

std::vector<DrawItem> doc_snapshot_selection(const DrawDoc& doc) {
  std::vector<DrawItem> out;
  for (std::uint64_t id : doc.selection) {
    if (const DrawItem* item = doc_find_item(doc, id)) out.push_back(*item);
  }
  return out;
}

namespace {

template <class Change>
void edit_each(DrawDoc& doc, const std::vector<std::uint64_t>& ids, Change&& change) {
  with_edit(doc, [&] {
    for (std::uint64_t id : ids) {
      const DrawItem* item = doc_find_item(doc, id);
      if (!item) continue;
      // Works on a copy because doc_put_item records the old value from doc.items; a change made
      // in place would be saved as the old value.
      DrawItem copy = *item;
      change(copy);
      doc_put_item(doc, std::move(copy));
    }
  });
}

}  // namespace

void doc_restyle_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids,
                       std::optional<InkColor> color, std::optional<InkSize> size) {
  edit_each(doc, ids, [&](DrawItem& item) {
    if (color) item.color = *color;
    if (size) item.size = *size;
  });
}

void doc_move_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids, float dx, float dy) {
  edit_each(doc, ids, [&](DrawItem& item) {
    item.offset.x += dx;
    item.offset.y += dy;
  });
}

void doc_restack_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids, float& z,
                       bool to_front) {
  // The order of ids sets the stacking: from z 5, two items brought to the front get 6 and 7; sent
  // back from z 1, they get 0 and -1, so the later one is lowest.
  edit_each(doc, ids, [&](DrawItem& item) {
    z += to_front ? 1.0f : -1.0f;
    item.z = z;
  });
}

void doc_add_copies(DrawDoc& doc, const std::vector<DrawItem>& copies, float& z, Vec2 shift,
                    std::vector<std::uint64_t>& new_ids) {
  with_edit(doc, [&] {
    for (DrawItem copy : copies) {
      z += 1;
      copy.z = z;
      copy.id = ++doc.next_id;
      copy.offset.x += shift.x;
      copy.offset.y += shift.y;
      new_ids.push_back(copy.id);
      doc_put_item(doc, std::move(copy));
    }
  });
}

void doc_scale_items(DrawDoc& doc, const std::vector<DrawItem>& snapshot, float anchor_x,
                     float scale_x, float anchor_y, float scale_y) {
  // Scaling starts from the snapshot, not the current item, so repeated calls with one snapshot do
  // not add up. With anchor 10 and scale 2, an offset of 30 becomes 50. A line's bend and a text's
  // scale are single numbers for both axes and use the geometric mean: 4 and 1 give 2.
  const float mean = std::sqrt(std::fabs(scale_x * scale_y));
  with_edit(doc, [&] {
    for (const DrawItem& before : snapshot) {
      if (!doc.items.contains(before.id)) continue;
      DrawItem item = before;
      item.offset.x = anchor_x + (before.offset.x - anchor_x) * scale_x;
      item.offset.y = anchor_y + (before.offset.y - anchor_y) * scale_y;
      std::visit(
          [&](auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, Box> || std::is_same_v<K, Circle>) {
              kind.extent.w = std::max(kind.extent.w * scale_x, 1.0f);
              kind.extent.h = std::max(kind.extent.h * scale_y, 1.0f);
            } else if constexpr (std::is_same_v<K, Line>) {
              kind.vector.dx *= scale_x;
              kind.vector.dy *= scale_y;
              kind.bend *= mean;
            } else if constexpr (std::is_same_v<K, Text>) {
              kind.scale = std::max(mean * kind.scale, 0.2f);
            } else {
              for (StrokePoint& p : kind.points) {
                p.x *= scale_x;
                p.y *= scale_y;
              }
            }
          },
          item.shape);
      doc_put_item(doc, std::move(item));
    }
  });
}

void doc_rotate_items(DrawDoc& doc, const std::vector<DrawItem>& snapshot, Vec2 pivot,
                      float delta) {
  constexpr float kTwoPi = 6.2831855f;
  const float c = std::cos(delta), s = std::sin(delta);
  with_edit(doc, [&] {
    for (const DrawItem& before : snapshot) {
      if (!doc.items.contains(before.id)) continue;
      const Rect local = item_local_bounds(before);
      // The centre travels around the pivot and the offset shifts by as much: a quarter turn about
      // (0, 0) takes a centre at (10, 0) to (0, 10). The turn itself is added to the item's
      // rotation.
      const Vec2 centre{before.offset.x + local.x + local.w / 2,
                        before.offset.y + local.y + local.h / 2};
      Vec2 moved = centre;
      // For delta 0 the centre is taken as it is, so rounding cannot shift the item.
      if (delta != 0) {
        const float dx = centre.x - pivot.x, dy = centre.y - pivot.y;
        moved = {pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy};
      }
      DrawItem item = before;
      item.offset.x = before.offset.x + (moved.x - centre.x);
      item.offset.y = before.offset.y + (moved.y - centre.y);
      item.rotation = std::fmod(before.rotation + delta, kTwoPi);
      doc_put_item(doc, std::move(item));
    }
  });
}

const DrawItem* doc_add_text_at(DrawDoc& doc, Vec2 point) {
  doc_begin_group(doc);
  DrawItem item;
  item.shape = Text{};
  item.id = ++doc.next_id;
  item.offset = {point.x, point.y - text_insertion_lift(doc.current_size)};
  item.z = next_top_z(doc);
  item.size = doc.current_size;
  item.color = doc.current_color;
  const std::uint64_t id = item.id;
  doc_put_item(doc, std::move(item));
  finish_text_edit(doc);
  doc.tool = DrawTool::select;
  doc.revision += 1;
  doc.selection = {id};
  finish_text_edit(doc);
  const DrawItem* added = doc_find_item(doc, id);
  if (!added) return nullptr;
  // Typing into the new box joins the edit that made it, as when editing
  // starts on an existing text.
  doc_begin_group(doc);
  // Set only after finish_text_edit, which removes a blank text box: the new box is still blank
  // and would be lost.
  doc.editing_text = EditingText{id, true};
  doc.revision += 1;
  return added;
}

}  // namespace kiv::draw
