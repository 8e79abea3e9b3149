/*
 * Turns pointer presses, moves and releases into gestures that edit the document. pointer_press
 * picks a gesture from the tool and what lies under the pointer and stores it in doc.gesture;
 * pointer_move advances it through step_gesture, and pointer_release or cancel_gesture ends it.
 * Gestures that change items open an undo group and close it at the end, so one drag becomes one
 * step. Moves, resizes and rotations are computed from a snapshot taken at the start rather than
 * from the previous step, so rounding does not build up. Window coordinates serve for handles and
 * panning, document coordinates for the rest.
 */
#include "kiv-draw/pointer.h"

#include <algorithm>
#include <cmath>

#include "kiv-draw/geometry.h"
#include "kiv-draw/selection.h"
#include "kiv-draw/view.h"

namespace kiv::draw {

namespace {

using namespace gesture;

constexpr float kSnapStep = 0.2617994f;  // 15°

float length(Vec2 v) {
  return std::hypot(v.x, v.y);
}

// Keeps the length and rounds the angle to a multiple of 15° (halves away
// from zero).
Vec2 snap_angle(Vec2 v) {
  // (10, 3) has length 10.44 and an angle of 16.7°, which rounds to 15° and gives about (10.08,
  // 2.70). A zero vector stays zero.
  const float len = length(v);
  const float angle = std::round(std::atan2(v.y, v.x) / kSnapStep) * kSnapStep;
  return {len * std::cos(angle), len * std::sin(angle)};
}

bool contains(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Drawing tools act only inside an annotated image.
bool confined(const DrawDoc& doc) {
  // A picture rectangle without area does not confine, since otherwise no press could land inside
  // it.
  return doc.picture && doc.confine_to_picture && doc.picture_rect.w > 0 && doc.picture_rect.h > 0;
}

bool inside(Rect r, Vec2 p) {
  return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

DrawItem new_item(const DrawDoc& doc, ItemShape kind, Vec2 at) {
  DrawItem item;
  item.shape = std::move(kind);
  // next_id holds the last id handed out. It is only read here; add_item advances it when the item
  // is stored.
  item.id = doc.next_id + 1;
  item.offset.x = at.x;
  item.offset.y = at.y;
  item.z = next_top_z(doc);
  item.size = doc.current_size;
  item.color = doc.current_color;
  return item;
}

std::uint64_t add_item(DrawDoc& doc, ItemShape kind, Vec2 at) {
  DrawItem item = new_item(doc, std::move(kind), at);
  doc.next_id = item.id;
  const std::uint64_t id = item.id;
  // The group is opened before the item is stored, so that creating it and the drag that shapes it
  // form one step. Whoever ends the gesture must commit the group.
  doc_begin_group(doc);
  doc_put_item(doc, std::move(item));
  return id;
}

void press_select(DrawDoc& doc, Vec2 window, Vec2 p, PointerModifiers mods) {
  // Handles are tried before items, so a handle lying over another item still works. They are
  // tested in window coordinates.
  const HandleHit handle = handle_hit_test(doc, window);
  switch (handle.kind) {
    case HandleHit::Kind::line_handle:
      doc_begin_group(doc);
      doc.gesture = DragLineHandle{handle.index, handle.id};
      return;
    case HandleHit::Kind::resize: {
      doc_begin_group(doc);
      // Bounds and items are frozen at the press; each later move scales these originals.
      ResizeItems resize{handle.left,
                         handle.right,
                         handle.top,
                         handle.bottom,
                         selection_bounds(doc).value_or(Rect{}),
                         doc_snapshot_selection(doc)};
      doc.gesture = std::move(resize);
      return;
    }
    case HandleHit::Kind::rotate: {
      doc_begin_group(doc);
      const Rect b = selection_bounds(doc).value_or(Rect{});
      const Vec2 pivot{b.x + b.w / 2, b.y + b.h / 2};
      // Stores the pointer's angle at the press, so the rotation starts at zero wherever the
      // handle was grabbed.
      doc.gesture =
          RotateItems{std::atan2(p.y - pivot.y, p.x - pivot.x), pivot, doc_snapshot_selection(doc)};
      return;
    }
    case HandleHit::Kind::none:
      break;
  }
  if (const auto id = doc_hit_test(doc, p)) {
    // A press alone does not tell a click from a drag. The flags record what the press changed, so
    // the release can finish the click correctly.
    SelectClick click{mods.shift, false, false, *id, window, p};
    if (contains(doc.selection, *id)) {
      // The selection is left alone when the item already belongs to it, so that a drag moves the
      // whole group.
      click.was_sole = doc.selection.size() == 1;
    } else if (mods.shift) {
      doc.selection.push_back(*id);
      click.added = true;
    } else {
      doc.selection = {*id};
    }
    doc.gesture = click;
    return;
  }
  // The old selection is copied into the gesture before it is cleared, because a marquee with
  // shift adds to it.
  Marquee marquee{mods.shift, std::nullopt, p, doc.selection};
  if (!mods.shift) doc.selection.clear();
  doc.gesture = std::move(marquee);
}

void press_double(DrawDoc& doc, Vec2 p) {
  const auto id = doc_hit_test(doc, p);
  if (!id) {
    doc_add_text_at(doc, p);
    return;
  }
  if (!std::holds_alternative<Text>(doc_find_item(doc, *id)->shape)) return;
  doc.selection = {*id};
  finish_text_edit(doc);
  // Looks the item up again, because finish_text_edit can change the document in between.
  if (!doc_find_item(doc, *id)) return;
  doc_begin_group(doc);
  doc.editing_text = EditingText{*id, false};
  doc.revision += 1;
}

// Runs `change` inside the open edit, or as one step when none is open.
template <class Change>
void in_group(DrawDoc& doc, Change&& change) {
  with_edit(doc, std::forward<Change>(change));
}

void move_selected(DrawDoc& doc, MoveItems& move, Vec2 q, PointerModifiers mods) {
  Vec2 delta{q.x - move.press.x, q.y - move.press.y};
  // Shift locks movement to the axis with the larger travel; a tie goes to the vertical.
  if (mods.shift)
    delta = std::fabs(delta.x) > std::fabs(delta.y) ? Vec2{delta.x, 0} : Vec2{0, delta.y};
  in_group(doc, [&] {
    for (const DrawItem& before : move.snapshot) {
      const DrawItem* current = doc_find_item(doc, before.id);
      if (!current) continue;
      DrawItem item = *current;
      // Adds the total travel to the starting offset. The rest comes from the current item, so
      // only its position is overwritten.
      item.offset.x = before.offset.x + delta.x;
      item.offset.y = before.offset.y + delta.y;
      doc_put_item(doc, std::move(item));
    }
  });
}

float axis_scale(float q, float anchor, float moving) {
  const float s = (q - anchor) / (moving - anchor);
  return std::isfinite(s) ? std::max(s, 0.02f) : 1.0f;
}

void resize_selected(DrawDoc& doc, const ResizeItems& r, Vec2 q, PointerModifiers mods) {
  const Rect b = r.bounds;
  const float x1 = b.x + b.w, y1 = b.y + b.h;
  // The side opposite the dragged one stays fixed.
  const float ax = r.left ? x1 : b.x, ay = r.top ? y1 : b.y;
  float sx = (r.left || r.right) ? axis_scale(q.x, ax, r.left ? b.x : x1) : 1.0f;
  float sy = (r.top || r.bottom) ? axis_scale(q.y, ay, r.top ? b.y : y1) : 1.0f;
  const bool corner = (r.left || r.right) && (r.top || r.bottom);
  const bool all_text = std::all_of(r.snapshot.begin(), r.snapshot.end(), [](const DrawItem& i) {
    return std::holds_alternative<Text>(i.shape);
  });
  // A corner drag with shift, or on text alone, keeps proportions by using the larger factor: 1.2
  // and 1.5 both become 1.5.
  if (corner && (mods.shift || all_text)) sx = sy = std::max(sx, sy);
  in_group(doc, [&] { doc_scale_items(doc, r.snapshot, ax, sx, ay, sy); });
}

void drag_line_handle(DrawDoc& doc, const DragLineHandle& h, Vec2 q, PointerModifiers mods) {
  const DrawItem* current = doc_find_item(doc, h.id);
  if (!current) return;
  DrawItem item = *current;
  if (auto* line = std::get_if<Line>(&item.shape)) {
    switch (h.index) {
      case LineHandleIndex::start:
        // The far end must stay put, so the vector is recomputed before the offset is overwritten.
        // With offset 10, dx 30 and q.x 15, dx becomes 25 and the end remains at 40.
        line->vector.dx = item.offset.x + line->vector.dx - q.x;
        line->vector.dy = item.offset.y + line->vector.dy - q.y;
        item.offset.x = q.x;
        item.offset.y = q.y;
        break;
      case LineHandleIndex::end: {
        Vec2 v{q.x - item.offset.x, q.y - item.offset.y};
        if (mods.shift) v = snap_angle(v);
        line->vector.dx = v.x;
        line->vector.dy = v.y;
        break;
      }
      case LineHandleIndex::bend: {
        float len = std::hypot(line->vector.dx, line->vector.dy);
        if (len == 0) len = 1;
        const Vec2 m{item.offset.x + line->vector.dx / 2, item.offset.y + line->vector.dy / 2};
        // Distance of the pointer from the chord, measured along the same perpendicular
        // curve_points uses, so the curve's middle follows the pointer. For a vector (100,0) and a
        // pointer 10 below its middle, bend is 10.
        float bend = ((q.x - m.x) * -line->vector.dy + (q.y - m.y) * line->vector.dx) / len;
        // Within 4 window pixels of the chord the line snaps back to straight.
        if (std::fabs(bend) < 4 / doc.zoom) bend = 0;
        line->bend = bend;
        break;
      }
    }
  }
  doc_put_item(doc, std::move(item));
}

// Returns the gesture to keep (a select click may turn into a move).
DrawGesture step_gesture(DrawDoc& doc, DrawGesture g, Vec2 window, PointerModifiers mods) {
  const Vec2 q = to_document(doc, window);
  if (auto* pan = std::get_if<Pan>(&g)) {
    doc.user_panned = true;
    // Window travel is divided by zoom, so the drawing stays under the pointer. Panning works from
    // the previous position, which is why last_window is updated on each step.
    const Vec2 next{doc.view_offset.x + (window.x - pan->last_window.x) / doc.zoom,
                    doc.view_offset.y + (window.y - pan->last_window.y) / doc.zoom};
    pan->last_window = window;
    draw_fit_view(doc, next, doc.zoom);
  } else if (auto* pen = std::get_if<PenStroke>(&g)) {
    // Points closer than 1.25 window pixels to the last one kept are dropped, which limits the
    // length of a stroke.
    if (length({q.x - pen->last.x, q.y - pen->last.y}) >= 1.25f / doc.zoom) {
      pen->last = q;
      if (const DrawItem* current = doc_find_item(doc, pen->id)) {
        DrawItem item = *current;
        if (auto* points = std::get_if<Pen>(&item.shape)) {
          points->points.push_back({q.x - item.offset.x, q.y - item.offset.y, 0.5f});
        }
        doc_put_item(doc, std::move(item));
      }
    }
  } else if (auto* erase = std::get_if<Erase>(&g)) {
    const float d = length({q.x - erase->last.x, q.y - erase->last.y});
    // Samples the path at most 6 window pixels apart so that a fast stroke does not jump over
    // items. At zoom 1 a move of 20 gives 4 samples; no movement still gives one.
    const int n = std::max(int(std::ceil(d / (6 / doc.zoom))), 1);
    for (int i = 1; i <= n; ++i) {
      const float t = float(i) / float(n);
      const Vec2 sample{erase->last.x + (q.x - erase->last.x) * t,
                        erase->last.y + (q.y - erase->last.y) * t};
      if (const auto id = doc_hit_test(doc, sample); id && !contains(erase->marked, *id)) {
        // Items are only marked here and removed on release, so a cancelled erase leaves them
        // untouched.
        erase->marked.push_back(*id);
      }
    }
    erase->trail.push_back(q);
    // The trail is just for display and keeps the latest 20 points.
    if (erase->trail.size() > 20) erase->trail.erase(erase->trail.begin());
    erase->last = q;
  } else if (auto* draw_line = std::get_if<DrawLine>(&g)) {
    const DrawItem* current = doc_find_item(doc, draw_line->id);
    if (current && std::holds_alternative<Line>(current->shape)) {
      DrawItem item = *current;
      Vec2 v{q.x - item.offset.x, q.y - item.offset.y};
      if (mods.shift) v = snap_angle(v);
      std::get<Line>(item.shape).vector.dx = v.x;
      std::get<Line>(item.shape).vector.dy = v.y;
      doc_put_item(doc, std::move(item));
    }
  } else if (auto* shape = std::get_if<DrawShape>(&g)) {
    shape->dragged = true;
    Vec2 s{q.x - shape->start.x, q.y - shape->start.y};
    if (mods.shift) {
      const float m = std::max(std::fabs(s.x), std::fabs(s.y));
      // Shift makes both sides as long as the longer one and keeps the drag direction: (-30, 10)
      // becomes (-30, 30).
      s = {std::copysign(m, s.x < 0 ? -1.0f : 1.0f), std::copysign(m, s.y < 0 ? -1.0f : 1.0f)};
    }
    const DrawItem* current = doc_find_item(doc, shape->id);
    if (current) {
      DrawItem item = *current;
      const Vec2 end{shape->start.x + s.x, shape->start.y + s.y};
      const float w = std::max(std::fabs(s.x), 1.0f), h = std::max(std::fabs(s.y), 1.0f);
      bool sized = true;
      if (auto* box = std::get_if<Box>(&item.shape)) {
        box->extent.w = w, box->extent.h = h;
      } else if (auto* circle = std::get_if<Circle>(&item.shape)) {
        circle->extent.w = w, circle->extent.h = h;
      } else {
        sized = false;
      }
      if (sized) {
        // Extents are positive, so the offset is the smaller corner whichever way the drag goes.
        item.offset.x = std::min(shape->start.x, end.x);
        item.offset.y = std::min(shape->start.y, end.y);
        doc_put_item(doc, std::move(item));
      }
    }
  } else if (auto* click = std::get_if<SelectClick>(&g)) {
    const float travel =
        length({window.x - click->press_window.x, window.y - click->press_window.y});
    // Up to 4 window pixels of travel still counts as a click, which absorbs a shaky hand.
    if (travel > 4 && !doc.selection.empty()) {
      doc_begin_group(doc);
      // The group is already open, so copying and moving undo together. The snapshot comes
      // afterwards and therefore holds whatever is selected once the copies exist.
      if (mods.alt) duplicate_selection(doc, 0);
      // Movement is measured from the original press, so the travel used up by the threshold is
      // not lost.
      MoveItems move{click->press, doc_snapshot_selection(doc)};
      move_selected(doc, move, q, mods);
      return move;
    }
  } else if (auto* move = std::get_if<MoveItems>(&g)) {
    move_selected(doc, *move, q, mods);
  } else if (auto* marquee = std::get_if<Marquee>(&g)) {
    const Rect r{std::min(marquee->start.x, q.x), std::min(marquee->start.y, q.y),
                 std::fabs(q.x - marquee->start.x), std::fabs(q.y - marquee->start.y)};
    marquee->rect = r;
    std::vector<std::uint64_t> selection;
    // The selection is rebuilt on each move from the starting one, so items drop out again when
    // the marquee shrinks.
    if (marquee->shift) selection = marquee->base;
    for (const DrawItem* item : doc_items_in_paint_order(doc)) {
      if (marquee_hits(*item, r) && !contains(selection, item->id)) selection.push_back(item->id);
    }
    doc.selection = std::move(selection);
  } else if (auto* resize = std::get_if<ResizeItems>(&g)) {
    resize_selected(doc, *resize, q, mods);
  } else if (auto* rotate = std::get_if<RotateItems>(&g)) {
    float delta = std::atan2(q.y - rotate->pivot.y, q.x - rotate->pivot.x) - rotate->start_angle;
    // Snaps the amount of turning, not the final angle, so an item that started at 7° goes to 22°.
    if (mods.shift) delta = std::round(delta / kSnapStep) * kSnapStep;
    in_group(doc, [&] { doc_rotate_items(doc, rotate->snapshot, rotate->pivot, delta); });
  } else if (auto* handle = std::get_if<DragLineHandle>(&g)) {
    drag_line_handle(doc, *handle, q, mods);
  }
  return g;
}

// Ends a tool that made one item: back to the select tool with the item
// selected (or nothing when it was removed).
void finish_new_item(DrawDoc& doc, std::uint64_t id) {
  doc_commit_group(doc);
  finish_text_edit(doc);
  doc.tool = DrawTool::select;
  doc.revision += 1;
  doc.selection.clear();
  if (doc.items.contains(id)) doc.selection.push_back(id);
}

void remove_new_item(DrawDoc& doc, std::uint64_t id) {
  // Removal runs while the group from add_item is still open, so creation and removal end up in
  // the same step.
  with_edit(doc, [&] { doc_remove_items(doc, {id}); });
  doc_commit_group(doc);
}

}  // namespace

void pointer_press(DrawDoc& doc, Vec2 window, PointerModifiers mods, std::uint32_t clicks,
                   bool pan_button) {
  // Any open text edit ends first, so the hit tests below see its result.
  finish_text_edit(doc);
  doc.revision += 1;
  // Checked before the picture limits, so panning works with any tool and from outside the
  // picture.
  if (doc.tool == DrawTool::hand || pan_button || doc.space_held) {
    doc.gesture = Pan{window};
    return;
  }
  const Vec2 p = to_document(doc, window);
  if (confined(doc) && is_drawing_tool(doc.tool) && !inside(doc.picture_rect, p)) {
    // Holds the press as a gesture that moves and release do nothing with, so a drag from outside
    // cannot start drawing on the way in.
    doc.gesture = Ignored{};
    return;
  }
  if (doc.tool == DrawTool::select && clicks >= 2) {
    press_double(doc, p);
    return;
  }
  switch (doc.tool) {
    case DrawTool::select:
      press_select(doc, window, p, mods);
      break;
    case DrawTool::hand:
      break;
    case DrawTool::pen: {
      // The press point becomes the offset, so the stroke's first point is the local origin.
      const std::uint64_t id = add_item(doc, Pen{{{0, 0, 0.5f}}}, p);
      doc.gesture = PenStroke{id, p};
      break;
    }
    case DrawTool::eraser: {
      Erase erase{p, {}, {p}};
      if (const auto id = doc_hit_test(doc, p)) erase.marked.push_back(*id);
      doc.gesture = std::move(erase);
      break;
    }
    case DrawTool::line:
    case DrawTool::arrow: {
      // Starts with a tiny non-zero vector. If the pointer does not move, the release finds the
      // line shorter than 2 window pixels at ordinary zooms and removes it.
      const Line line{{0.01f, 0.01f}, 0, doc.tool == DrawTool::arrow};
      doc.gesture = DrawLine{add_item(doc, line, p)};
      break;
    }
    case DrawTool::box:
    case DrawTool::circle: {
      const std::uint64_t id =
          doc.tool == DrawTool::box ? add_item(doc, Box{1, 1}, p) : add_item(doc, Circle{1, 1}, p);
      doc.gesture = DrawShape{false, id, p};
      break;
    }
    case DrawTool::text: {
      const auto id = doc_hit_test(doc, p);
      const bool on_text = id && std::holds_alternative<Text>(doc_find_item(doc, *id)->shape);
      // The id is 0 when nothing was hit; it is read only if on_text is set.
      doc.gesture = TextClick{p, on_text, id.value_or(0)};
      break;
    }
  }
}

void pointer_move(DrawDoc& doc, Vec2 window, PointerModifiers mods) {
  if (!doc.gesture) return;
  // The gesture is taken out of the document while it runs and put back afterwards, possibly as
  // another kind.
  DrawGesture g = std::move(*doc.gesture);
  doc.gesture.reset();
  doc.gesture = step_gesture(doc, std::move(g), window, mods);
  doc.revision += 1;
}

// Moves, resizes, rotations and line handle drags keep what they have done so far and close their
// group. Items still being drawn are removed. The other gestures have no open group to close.
void cancel_gesture(DrawDoc& doc, DrawGesture g) {
  std::visit(
      [&](auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, MoveItems> || std::is_same_v<K, ResizeItems> ||
                      std::is_same_v<K, RotateItems> || std::is_same_v<K, DragLineHandle>) {
          doc_commit_group(doc);
        } else if constexpr (std::is_same_v<K, PenStroke> || std::is_same_v<K, DrawLine> ||
                             std::is_same_v<K, DrawShape>) {
          remove_new_item(doc, kind.id);
        }
      },
      g);
}

// Takes no position: the result rests on the last pointer_move.
void pointer_release(DrawDoc& doc, bool cancelled) {
  if (!doc.gesture) return;
  DrawGesture g = std::move(*doc.gesture);
  doc.gesture.reset();
  doc.revision += 1;
  if (cancelled) {
    cancel_gesture(doc, std::move(g));
    return;
  }
  if (std::holds_alternative<PenStroke>(g) || std::holds_alternative<MoveItems>(g) ||
      std::holds_alternative<ResizeItems>(g) || std::holds_alternative<RotateItems>(g) ||
      std::holds_alternative<DragLineHandle>(g)) {
    doc_commit_group(doc);
  } else if (auto* erase = std::get_if<Erase>(&g)) {
    if (!erase->marked.empty()) {
      with_edit(doc, [&] { doc_remove_items(doc, erase->marked); });
      // The selection may still name erased items, so it is tidied after the removal.
      clean_selection(doc);
    }
  } else if (auto* draw_line = std::get_if<DrawLine>(&g)) {
    const DrawItem* item = doc_find_item(doc, draw_line->id);
    if (item && std::holds_alternative<Line>(item->shape)) {
      const auto& line = std::get<Line>(item->shape);
      if (std::hypot(line.vector.dx, line.vector.dy) < 2 / doc.zoom) {
        with_edit(doc, [&] { doc_remove_items(doc, {draw_line->id}); });
      }
    }
    finish_new_item(doc, draw_line->id);
  } else if (auto* shape = std::get_if<DrawShape>(&g)) {
    if (const DrawItem* current = doc_find_item(doc, shape->id)) {
      DrawItem item = *current;
      auto settle = [&](float& w, float& h) {
        // A plain click, or a drag under 4 units in either direction, becomes a 160 square. After
        // a click at (200, 100) the offset moves to (120, 20), which centres the shape on the
        // click.
        if (shape->dragged && w >= 4 && h >= 4) return false;
        w = 160, h = 160;
        item.offset.x -= 80, item.offset.y -= 80;
        return true;
      };
      bool changed = false;
      if (auto* box = std::get_if<Box>(&item.shape)) changed = settle(box->extent.w, box->extent.h);
      if (auto* circle = std::get_if<Circle>(&item.shape))
        changed = settle(circle->extent.w, circle->extent.h);
      if (changed) doc_put_item(doc, std::move(item));
    }
    finish_new_item(doc, shape->id);
  } else if (auto* text = std::get_if<TextClick>(&g)) {
    // The item is looked up again because it may have gone since the press.
    if (text->on_text && doc_find_item(doc, text->id)) {
      finish_text_edit(doc);
      doc.tool = DrawTool::select;
      doc.revision += 1;
      doc.selection = {text->id};
      start_text_edit(doc, text->id);
    } else {
      doc_add_text_at(doc, text->point);
    }
  } else if (auto* click = std::get_if<SelectClick>(&g)) {
    if (!click->shift) {
      const DrawItem* item = doc_find_item(doc, click->id);
      // Clicking text that was already the sole selection opens it for editing; otherwise the
      // click narrows the selection to this item.
      if (click->was_sole && item && std::holds_alternative<Text>(item->shape)) {
        start_text_edit(doc, click->id);
      } else {
        doc.selection = {click->id};
      }
    } else if (!click->added) {
      auto it = std::find(doc.selection.begin(), doc.selection.end(), click->id);
      if (it != doc.selection.end()) {
        doc.selection.erase(it);
      } else {
        doc.selection.push_back(click->id);
      }
    }
  }
}

bool update_hover_cursor(DrawDoc& doc, Vec2 window) {
  // The cursor stays as it is during a gesture or while space is held.
  if (doc.gesture || doc.space_held) return false;
  const Vec2 p = to_document(doc, window);
  std::optional<oskel::CursorValue> cursor;
  if (doc.annotate_mode && is_drawing_tool(doc.tool)) {
    if (confined(doc) && !inside(doc.picture_rect, p)) {
      cursor = oskel::CursorValue(oskel::CursorKind::Default);
    }
  } else if (doc.tool == DrawTool::select && !doc.editing_text) {
    const HandleHit hit = handle_hit_test(doc, window);
    switch (hit.kind) {
      case HandleHit::Kind::line_handle:
        cursor = oskel::CursorValue(oskel::CursorKind::Pointer);
        break;
      case HandleHit::Kind::rotate:
        cursor = oskel::CursorValue(oskel::CursorKind::Grab);
        break;
      case HandleHit::Kind::resize: {
        const bool horizontal = hit.left || hit.right, vertical = hit.top || hit.bottom;
        cursor = oskel::CursorValue(horizontal && vertical ? oskel::CursorKind::Crosshair
                                    : horizontal           ? oskel::CursorKind::ColResize
                                                           : oskel::CursorKind::RowResize);
        break;
      }
      case HandleHit::Kind::none:
        // The move cursor appears only over items already selected.
        if (const auto id = doc_hit_test(doc, p); id && contains(doc.selection, *id)) {
          cursor = oskel::CursorValue(oskel::CursorKind::Move);
        }
        break;
    }
  }
  // Empty stands for no override, so leaving a handle also counts as a change.
  const bool changed = cursor != doc.hover_cursor;
  doc.hover_cursor = cursor;
  return changed;
}

}  // namespace kiv::draw
