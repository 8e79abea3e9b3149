#pragma once
// The drawing document: items keyed by id, the selection, the tool and ink,
// the view, an optional image underlay and offered image, the pointer gesture
// and text edit in progress, and the undo history.
//
// Every edit follows one protocol: inside an open undo group an operation
// records the before-value of each item it touches (first touch only) and
// changes it; outside one it opens a group, changes the items and commits at
// once, so the operation is one undo step. A commit keeps only items that really changed.
// The document lives on the UI thread; the save thread only reads it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kiv-draw/ink.h"
#include "oskel-render/pixels.h"
#include "oskel/element_records.h"

namespace kiv::draw {

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

// A width and a height.
struct Extent {
  float w = 0, h = 0;
  bool operator==(const Extent&) const = default;
};

// From a start point to an end point.
struct LineVector {
  float dx = 0, dy = 0;
  bool operator==(const LineVector&) const = default;
};

// (x, y, w, h) in document units.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct StrokePoint {
  float x = 0, y = 0, pressure = 0.5f;
  bool operator==(const StrokePoint&) const = default;
};

// A freehand stroke; points relative to the item's origin.
struct Pen {
  std::vector<StrokePoint> points;
  bool operator==(const Pen&) const = default;
};
// The rectangle from the origin to (w, h).
struct Box {
  Extent extent{1, 1};
  bool operator==(const Box&) const = default;
};
// The ellipse inside the box from the origin to (w, h).
struct Circle {
  Extent extent{1, 1};
  bool operator==(const Circle&) const = default;
};
// From the origin to (dx, dy); `bend` is the signed distance of the curve's
// middle from the chord's midpoint along the left normal (0 = straight).
struct Line {
  LineVector vector;
  float bend = 0;
  bool arrow = false;  // an arrow head at the end point
  bool operator==(const Line&) const = default;
};
// Text that may hold line feeds; the font size is the size's text size × scale.
struct Text {
  std::string text;
  float scale = 1;
  bool operator==(const Text&) const = default;
};

using ItemShape = std::variant<Pen, Box, Circle, Line, Text>;

struct DrawItem {
  ItemShape shape;
  std::uint64_t id = 0;
  Vec2 offset;         // the local origin, document units
  float rotation = 0;  // radians about the centre of the local bounds
  float z = 0;         // stacking value: drawn and hit-tested in ascending z
  InkSize size = InkSize::medium;
  InkColor color = InkColor::ink;
  // Floats compare as numbers, texts byte by byte, points one by one.
  bool operator==(const DrawItem&) const = default;
};

// One entry of an undo step: none for `before` when the step created the item,
// none for `after` when it removed it.
struct DrawChange {
  std::optional<DrawItem> before;
  std::optional<DrawItem> after;
  std::uint64_t id = 0;
  bool operator==(const DrawChange&) const = default;
};
// One change per item that differs, in ascending id order.
using UndoStep = std::vector<DrawChange>;
using PendingGroup = std::map<std::uint64_t, std::optional<DrawItem>>;

// ---- The pointer gesture in progress ---------------------------------------

namespace gesture {
struct Pan {
  Vec2 last_window;
};
struct PenStroke {
  std::uint64_t id = 0;
  Vec2 last;  // document point last added
};
struct Erase {
  Vec2 last;
  std::vector<std::uint64_t> marked;  // items about to be erased, no duplicates
  std::vector<Vec2> trail;            // newest document points, at most 20
};
struct DrawLine {
  std::uint64_t id = 0;
};
struct DrawShape {
  bool dragged = false;
  std::uint64_t id = 0;
  Vec2 start;
};
struct TextClick {
  Vec2 point;
  bool on_text = false;
  std::uint64_t id = 0;
};
struct SelectClick {
  bool shift = false;
  bool added = false;     // the press appended the item to the selection
  bool was_sole = false;  // the item was the only selected one at the press
  std::uint64_t id = 0;
  Vec2 press_window;
  Vec2 press;
};
struct Marquee {
  bool shift = false;
  std::optional<Rect> rect;  // none until the first move: not yet active
  Vec2 start;
  std::vector<std::uint64_t> base;
};
struct MoveItems {
  Vec2 press;
  std::vector<DrawItem> snapshot;
};
struct ResizeItems {
  bool left = false, right = false, top = false, bottom = false;
  Rect bounds;  // the selection's bounds at the press
  std::vector<DrawItem> snapshot;
};
struct RotateItems {
  float start_angle = 0;
  Vec2 pivot;
  std::vector<DrawItem> snapshot;
};
enum class LineHandleIndex : std::uint8_t { start = 0, end = 1, bend = 2 };
struct DragLineHandle {
  LineHandleIndex index = LineHandleIndex::start;
  std::uint64_t id = 0;
};
// A press that does nothing until its release.
struct Ignored {};
}  // namespace gesture

using DrawGesture =
    std::variant<gesture::Pan, gesture::PenStroke, gesture::Erase, gesture::DrawLine,
                 gesture::DrawShape, gesture::TextClick, gesture::SelectClick, gesture::Marquee,
                 gesture::MoveItems, gesture::ResizeItems, gesture::RotateItems,
                 gesture::DragLineHandle, gesture::Ignored>;

// ---- Images ----------------------------------------------------------------

// RGBA8, premultiplied by alpha, width × height × 4 bytes.
struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// ---- The window's texts ----------------------------------------------------

struct DrawLabels {
  std::string title_draw = "Kiv Draw";
  std::string title_annotate = "Annotate";
  std::string copy = "Copy";
  std::string save_to_note = "Kiv";
  std::string save_to_inbox = "Inbox";
  std::string space_to_pan = "Space to pan";
  std::string undo = "Undo";
  std::string redo = "Redo";
  std::string zoom_in = "Zoom in";
  std::string zoom_out = "Zoom out";
  std::string reset_zoom = "Reset zoom";
  std::string offer_question = "Draw on this image?";
  std::string offer_question_instead = "Draw on this image instead?";
  std::string offer_use = "Use";
  std::string offer_not_now = "Not now";
  std::string size_n = "Size {n}";
  // In `DrawTool` order.
  std::string tools[9] = {"Select", "Hand", "Pen",    "Eraser", "Line",
                          "Arrow",  "Box",  "Circle", "Text"};
};

// ---- The view renderer's cache ---------------------------------------------

struct BaseKey {
  std::uint32_t image = 0;  // 1 when built with an image underlay
  Rect image_rect;          // compared only when `image` is 1
  std::uint32_t width = 0, height = 0;
  float scale = 0, pan_x = 0, pan_y = 0, zoom = 0;
  std::uint32_t background = 0;  // packed RGBA8
  std::uint8_t dark = 0;
  bool operator==(const BaseKey& other) const;
};

struct RenderCache {
  std::uint64_t last_revision = 0;
  std::uint32_t last_width = 0, last_height = 0;
  float last_scale = 0;
  std::uint8_t last_dark = 2;  // 2: nothing published yet
  BaseKey base;
  // The cached base layer in the rasteriser's byte order (Pixmap::raw).
  std::optional<std::vector<std::uint8_t>> base_pixels;
  // Set while one render holds the cache; a second one is a programming error.
  bool borrowed = false;
};

// What the key handling asks the window to do besides editing the document.
enum class DrawKeyOutcome : std::uint8_t {
  handled = 0,
  close = 1,
  save_to_note = 2,
  copy_image = 3,
  not_handled = 4,
  none = 255,  // as a pending action: nothing asked
};

// ---- The document ----------------------------------------------------------

struct EditingText {
  std::uint64_t id = 0;
  bool is_new = false;
};

struct DrawDoc {
  std::optional<PendingGroup> pending_group;
  std::vector<UndoStep> undo_steps;  // oldest first, at most kUndoLimit
  std::vector<UndoStep> redo_steps;  // most recently undone last
  std::map<std::uint64_t, DrawItem> items;
  std::uint64_t next_id = 0;  // the last id handed out: ids are never reused
  std::vector<std::uint64_t> selection;
  DrawLabels draw_labels;
  // The picture being annotated (or drawn over), with its pixel size.
  std::optional<RgbaImage> picture;
  // Where the picture lies in document units; 0 × 0 until first computed.
  Rect picture_rect;
  // Copied from the annotate flag when the picture was set: items are then
  // clipped to the picture, which gets a frame, and drawing tools only act
  // inside it.
  bool confine_to_picture = false;
  // An image waiting for "Draw on this image?", and its straight-alpha
  // thumbnail for the question.
  std::optional<RgbaImage> offer;
  oskel::Pixels offer_thumbnail;
  // The text box being typed into; `is_new` when it was made for this edit.
  std::optional<EditingText> editing_text;
  std::optional<DrawGesture> gesture;
  // The cursor the hover test last chose; none in a new document.
  std::optional<oskel::CursorValue> hover_cursor;
  RenderCache render_cache;
  oskel::Pixels icon;          // the program's icon, decoded when the document is made
  oskel::Pixels canvas_image;  // what the view renderer fills
  std::uint64_t revision = 1;
  bool annotate_mode = false;
  InkSize current_size = InkSize::medium;  // for new items
  InkColor current_color = InkColor::ink;
  DrawTool tool = DrawTool::pen;
  bool dark_canvas = false;  // written by the window's view before rendering
  DrawKeyOutcome pending_action = DrawKeyOutcome::none;
  // The view: a document point p shows at window point (p + view_offset) ×
  // zoom, and at device pixel (p + view_offset) × zoom × pixel_scale.
  Vec2 view_offset;
  float zoom = 1;
  // Set once the user zoomed or panned: recentring then keeps the user's view.
  bool user_panned = false;
  bool space_held = false;  // Space is held: pointer drags pan
  float pixel_scale = 2;
  Extent canvas_size;  // the canvas element as last laid out, points
};

inline constexpr std::size_t kUndoLimit = 256;

// A new document; image bytes that decode become the underlay.
DrawDoc draw_new_doc(bool annotate, const std::vector<std::uint8_t>* image_bytes = nullptr);
// Replaces the underlay, clears the drawing and its history (not undoable),
// drops any gesture, ends text editing and recentres the view.
void set_image_underlay(DrawDoc& doc, RgbaImage image);
// Decodes the bytes as the offered image; false when they do not decode.
bool offer_image(DrawDoc& doc, const std::vector<std::uint8_t>& bytes);
// "Use": the offered image becomes the underlay. "Not now": it is dropped.
void accept_offer(DrawDoc& doc);
void decline_offer(DrawDoc& doc);

// Image bytes of any known format to premultiplied RGBA8; none when they do
// not decode or the size is unusable.
std::optional<RgbaImage> decode_picture(const std::vector<std::uint8_t>& bytes);

// ---- The edit protocol and the history -------------------------------------

const DrawItem* doc_find_item(const DrawDoc& doc, std::uint64_t id);
// Opens an empty undo group unless one is open.
void doc_begin_group(DrawDoc& doc);
// Inside an open group, remembers the item's current value (or its absence)
// the first time the id is touched.
void doc_record_before(DrawDoc& doc, std::uint64_t id);
// Stores the item under its id (one undo step of its own outside a group).
void doc_put_item(DrawDoc& doc, DrawItem item);
// Removes the items that exist (one undo step of its own outside a group).
void doc_remove_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids);
// The changes an open group made against the current items, in ascending id
// order, each worked out only when the walk reaches it: an entry whose item
// is as it was yields nothing.
class EditChanges {
 public:
  using Items = std::map<std::uint64_t, DrawItem>;
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DrawChange;
    using difference_type = std::ptrdiff_t;
    using reference = const DrawChange&;
    using pointer = const DrawChange*;
    iterator() = default;
    iterator(PendingGroup::const_iterator at, const EditChanges* changes);
    const DrawChange& operator*() const { return m_current; }
    const DrawChange* operator->() const { return &m_current; }
    iterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(const iterator& other) const { return m_at == other.m_at; }

   private:
    void settle();
    PendingGroup::const_iterator m_at;
    const EditChanges* m_changes = nullptr;
    DrawChange m_current;
  };

  EditChanges(const PendingGroup& edit, const Items& items) : m_edit(&edit), m_items(&items) {}
  iterator begin() const { return {m_edit->begin(), this}; }
  iterator end() const { return {m_edit->end(), this}; }

 private:
  const PendingGroup* m_edit;
  const Items* m_items;
};
EditChanges edit_changes(const PendingGroup& edit, const EditChanges::Items& items);
// Closes the open group; a step that records something goes onto the undo
// list (dropping the oldest past kUndoLimit) and clears redo.
void doc_commit_group(DrawDoc& doc);
enum class ChangeSide : std::uint8_t { before = 0, after = 1 };
void doc_apply_changes(DrawDoc& doc, const UndoStep& step, ChangeSide side);
void draw_undo(DrawDoc& doc);
void draw_redo(DrawDoc& doc);

// Runs `change` under the edit protocol: inside the open group, or as one step.
template <class Change>
void with_edit(DrawDoc& doc, Change&& change) {
  const bool opened = !doc.pending_group;
  if (opened) doc.pending_group.emplace();
  change();
  if (opened) doc_commit_group(doc);
}

// 1 + the larger of 0 and the highest z (NaN ignored): every new item's z.
float next_top_z(const DrawDoc& doc);
// Items by z in IEEE total order, equal z by ascending id.
std::vector<const DrawItem*> doc_items_in_paint_order(const DrawDoc& doc);

// ---- Batch edits (each listed item that still exists goes through doc_put_item)

// Copies of the selected items that exist, in selection order.
std::vector<DrawItem> doc_snapshot_selection(const DrawDoc& doc);
// None keeps each item's own value.
void doc_restyle_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids,
                       std::optional<InkColor> color, std::optional<InkSize> size);
void doc_move_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids, float dx, float dy);
// `z` grows by 1 (to front) or drops by 1 before each listed item takes it.
void doc_restack_items(DrawDoc& doc, const std::vector<std::uint64_t>& ids, float& z,
                       bool to_front);
// Each copy takes id next_id + 1, z = ++z, its position moved by `shift`.
void doc_add_copies(DrawDoc& doc, const std::vector<DrawItem>& copies, float& z, Vec2 shift,
                    std::vector<std::uint64_t>& new_ids);
// Scales each snapshot item about the anchor; never mirrors.
void doc_scale_items(DrawDoc& doc, const std::vector<DrawItem>& snapshot, float anchor_x,
                     float scale_x, float anchor_y, float scale_y);
// Turns each snapshot item's centre about the pivot and adds `delta` to its
// rotation, kept as the remainder by 2π.
void doc_rotate_items(DrawDoc& doc, const std::vector<DrawItem>& snapshot, Vec2 pivot, float delta);
// A new empty text box whose origin sits the insertion lift above `point`,
// selected and being edited; the new item, or none when it is missing.
const DrawItem* doc_add_text_at(DrawDoc& doc, Vec2 point);

}  // namespace kiv::draw
