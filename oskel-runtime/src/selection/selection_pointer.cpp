/*
 * Turns pointer presses, drags and releases over selectable text into changes of the window's one
 * stored selection, and opens its copy menu. A press finds the text and byte under the point, then
 * starts a selection or, with shift held, moves the focus of the present one. It leaves the
 * dragging flag set, without which selection_drag does nothing, and keeps the pressed unit's range
 * so that a drag can grow from it in either direction. Changes to the ends are followed by a
 * refresh of the selected keys and, for presses and drags, a request for a new frame.
 */
#include "selection/selection_pointer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/selected_text.h"
#include "selection/text_selection.h"
#include "selection/virtual_selection.h"

namespace oskel {
namespace {

// The reach on each axis, measured from the previous press and not from the first of the series.
constexpr float kClickReach = 4.0f;

// The indexes hold only for the rectangle list that form_lines was given, in that order.
struct TextLine {
  size_t first = 0, end = 0;  // items [first, end) of the sorted rectangles
  float top = 0, bottom = 0;
};

// A flag on the target or on one of its ancestors is enough. Without a target the loop does not
// run and the answer is false.
bool keeps_selection(const WindowRuntimeCore& runtime, std::optional<uint32_t> target) {
  for (std::optional<uint32_t> i = target; i; i = runtime.tree.nodes[*i].parent) {
    const auto& cb = runtime.tree.nodes[*i].callbacks;
    if (cb && cb->focus_flags.press_keeps_selection) return true;
  }
  return false;
}

// Each press is compared with the one before it, so with an interval of 0.5, presses at 0, 0.4 and
// 0.8 count as 1, 2 and 3. Further quick presses stay at 3. The press is stored even when it
// starts a new series.
uint8_t count_clicks(SelectionState& s, const std::string& path, double now, float x, float y,
                     double interval) {
  uint8_t clicks = 1;
  if (const auto& last = s.last_press; last && last->path == path && now - last->time <= interval &&
                                       std::abs(x - last->x) <= kClickReach &&
                                       std::abs(y - last->y) <= kClickReach)
    clicks = static_cast<uint8_t>(std::min(last->clicks + 1, 3));
  s.last_press = SelectionPress{path, now, x, y, clicks};
  return clicks;
}

// Lines of texts: a rectangle that starts above the current line's bottom
// joins it.
std::vector<TextLine> form_lines(const std::vector<VisibleNodeRect>& rects) {
  // The rectangles must be sorted by top, as only the last line is tested. Spans of 0 to 20, 15 to
  // 30 and 30 to 40 give two lines: the second joins the first and stretches it to 30, and the
  // third starts at that bottom and so opens its own.
  std::vector<TextLine> lines;
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!lines.empty() && rects[i].top < lines.back().bottom) {
      TextLine& line = lines.back();
      if (!std::isnan(rects[i].bottom)) line.bottom = std::max(line.bottom, rects[i].bottom);
      line.end = i + 1;
    } else {
      lines.push_back({i, i + 1, rects[i].top, rects[i].bottom});
    }
  }
  return lines;
}

struct Candidate {
  uint32_t node = 0;
  uint64_t offset = 0;
};

// Comparing order keys instead of node indexes lets the anchor be a point in a row that has no
// live node. The anchor's own node does not count as after it.
bool after_point(const WindowRuntimeCore& runtime, uint32_t node, const PointOrderKey& anchor) {
  return anchor < selection_point_order_key(runtime, SelectionPoint::at_node(node));
}

// Picks the text and byte the focus should go to, even when the point is over no text: the nearest
// text on the line at y, else an end of a neighbouring line. Nothing is returned when the root
// shows no text or the chosen text has no position for the point.
std::optional<Candidate> focus_candidate(const WindowRuntimeCore& runtime,
                                         const PointOrderKey& anchor, uint32_t root, float x,
                                         float y) {
  std::vector<VisibleNodeRect> rects =
      visible_node_rects(runtime, selectable_nodes_in_root(runtime, root));
  // A plain < on floats is no valid sort order once a NaN is among them; strong_order ranks every
  // value. Equal tops keep the order they came in.
  std::stable_sort(rects.begin(), rects.end(),
                   [](const VisibleNodeRect& a, const VisibleNodeRect& b) {
                     return std::strong_order(a.top, b.top) < 0;
                   });
  const std::vector<TextLine> lines = form_lines(rects);
  for (const TextLine& line : lines) {
    if (!(line.top <= y && y < line.bottom)) continue;
    size_t best = line.first;
    float best_distance = INFINITY;
    for (size_t i = line.first; i < line.end; ++i) {
      // Zero while x is within the text, else the gap to its nearer side. On a tie the earlier
      // rectangle wins.
      const float distance = std::max(0.0f, std::max(rects[i].left - x, x - rects[i].right));
      if (distance < best_distance) best = i, best_distance = distance;
    }
    const auto offset = node_offset_at_point(runtime, rects[best].node, x, y);
    if (!offset) return std::nullopt;
    return Candidate{rects[best].node, *offset};
  }
  const TextLine* above = nullptr;
  const TextLine* below = nullptr;
  for (const TextLine& line : lines) {
    // Overwritten on each match, so it ends as the last line above the point, while below keeps
    // the first one under it.
    if (line.bottom <= y) above = &line;
    if (!below && line.top > y) below = &line;
  }
  auto last_of = [&](const TextLine& l) {
    uint32_t n = rects[l.first].node;
    // The end of a line is its highest node index, not its rightmost rectangle, so the focus
    // follows tree order.
    for (size_t i = l.first; i < l.end; ++i) n = std::max(n, rects[i].node);
    return Candidate{n, node_text_len(runtime, n)};
  };
  auto first_of = [&](const TextLine& l) {
    uint32_t n = rects[l.first].node;
    for (size_t i = l.first; i < l.end; ++i) n = std::min(n, rects[i].node);
    return Candidate{n, 0};
  };
  // In a gap the focus stays on the anchor's side. With lines at 0 to 20 and 30 to 50 and y at 25,
  // an anchor in the upper line puts the focus at that line's end, and an anchor in the lower line
  // puts it at the lower line's start, so neither takes in text across the gap.
  if (above && below)
    return after_point(runtime, first_of(*below).node, anchor) ? last_of(*above) : first_of(*below);
  if (above) return last_of(*above);
  if (below) return first_of(*below);
  return std::nullopt;
}

// The node must have text, as it is read unchecked; selection_press passes one that
// selectable_text_at found.
void start_selection(WindowRuntimeCore& runtime, uint32_t node, uint64_t offset, uint8_t clicks) {
  SelectionState& s = runtime.selection.state;
  const RetainedNode& n = runtime.tree.nodes[node];
  s.unit = selection_unit_for_clicks(clicks);
  s.unit_range = unit_range_at(runtime, node, offset, s.unit);
  s.anchor_offset = s.unit_range.first;
  s.focus_offset = s.unit_range.second;
  s.anchor_path = n.path;
  s.anchor_text = n.text->text;
  // No focus path means that the focus lies in the anchor's own text. Row points of an earlier
  // selection go too, or they would still name its ends.
  s.focus_path.reset();
  s.focus_text.clear();
  s.anchor_row.reset();
  s.focus_row.reset();
  s.dragging = true;
  const auto root = selection_root_of(runtime, node);
  // Text without a selection root becomes its own scope.
  s.scope_path = runtime.tree.nodes[root.value_or(node)].path;
  rebuild_selected_keys(runtime);
  runtime.frame.needs_frame = true;
}

}  // namespace

std::optional<uint32_t> selectable_text_at(const WindowRuntimeCore& runtime, float x, float y) {
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  // Runs from the highest live index down, so where texts overlap the later node wins. The right
  // and bottom edges are left out, so a point on a shared edge belongs to one text only.
  for (uint32_t i = count; i-- > 0;) {
    if (!node_is_selectable(runtime.tree.nodes[i]) || node_excluded(runtime, i)) continue;
    const auto r = node_shown_rect(runtime, i);
    if (r[0] <= x && x < r[2] && r[1] <= y && y < r[3]) return i;
  }
  return std::nullopt;
}

// Returns true only when the press started or extended a selection. The test for elements that
// keep the selection comes first, so a press on them neither clears it nor counts as a click.
bool selection_press(WindowRuntimeCore& runtime, float x, float y, double now,
                     std::optional<uint32_t> target) {
  SelectionState& s = runtime.selection.state;
  if (keeps_selection(runtime, target)) return false;
  // The target is compared by node index: with text at node 7, a target at 3 still lets the press
  // select, while one at 9 clears the selection.
  const auto text = selectable_text_at(runtime, x, y);
  // A press on an element of its own (a button over the text) is not a
  // selection press, nor is a press on nothing selectable.
  if (!text || (target && *target != *text && !(*target < *text))) {
    clear_window_selection(runtime);
    return false;
  }
  // Selectable text with no position under the point leaves the selection
  // as it was.
  const auto offset = node_offset_at_point(runtime, *text, x, y);
  if (!offset) return false;
  const uint8_t clicks = count_clicks(s, runtime.tree.nodes[*text].path, now, x, y,
                                      runtime.window.double_press_interval);
  if (s.shift_held && clicks == 1) {
    const SelectionPoint anchor = resolve_selection_anchor(runtime);
    const SelectionPoint pressed = SelectionPoint::at_node(*text);
    const auto root = selection_root_of_point(runtime, anchor);
    // Two points without a root would compare equal, so the root must exist before it is compared.
    // If the anchor is gone or under another root, the press starts a new selection below.
    if (anchor.valid() &&
        (anchor == pressed || (root && root == selection_root_of_point(runtime, pressed)))) {
      s.unit = SelectionUnit::character;
      // Both ends of the unit sit on the anchor, so a drag that follows keeps this anchor
      // whichever way it goes.
      s.unit_range = {s.anchor_offset, s.anchor_offset};
      s.focus_offset = *offset;
      if (anchor == pressed) {
        s.focus_path.reset();
        s.focus_text.clear();
      } else {
        s.focus_path = runtime.tree.nodes[*text].path;
        s.focus_text = runtime.tree.nodes[*text].text->text;
      }
      // The pressed text is realised: a row point kept from an earlier
      // focus would name the wrong end.
      s.focus_row.reset();
      s.dragging = true;
      rebuild_selected_keys(runtime);
      runtime.frame.needs_frame = true;
      return true;
    }
  }
  start_selection(runtime, *text, *offset, clicks);
  return true;
}

void selection_drag(WindowRuntimeCore& runtime, float x, float y) {
  SelectionState& s = runtime.selection.state;
  if (!s.dragging) return;
  // The anchor may lie in a row that scrolled out of the realised window.
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  if (!anchor.valid()) {
    clear_window_selection(runtime);
    return;
  }
  const PointOrderKey anchor_key = selection_point_order_key(runtime, anchor);
  std::optional<Candidate> candidate;
  std::optional<uint32_t> root;
  if (const auto root_path = selection_root_of_point(runtime, anchor))
    root = live_node_index_by_key(runtime, *root_path);
  // Without a live root the drag stays inside the anchor's own text.
  if (root) {
    // Any text under the root can take the focus, so a drag can cross from one text to another.
    candidate = focus_candidate(runtime, anchor_key, *root, x, y);
  } else if (anchor.is_node()) {
    if (const auto offset = node_offset_at_point(runtime, anchor.node(), x, y))
      candidate = Candidate{anchor.node(), *offset};
  }
  // With no place for the focus the selection stays as it is and the drag goes on.
  if (!candidate) return;
  const auto [n, o] = *candidate;
  const bool on_anchor = anchor == SelectionPoint::at_node(n);
  const auto u = unit_range_at(runtime, n, o, s.unit);
  uint64_t anchor_offset = 0, focus_offset = 0;
  // The pressed unit stays selected whole, so the anchor moves to its far end when the drag goes
  // backwards. With a pressed word at 10 to 15, a drag to a word at 3 to 7 in the same text gives
  // anchor 15 and focus 3, and one to 20 to 24 gives 10 and 24. In another text, tree order
  // decides the direction.
  if (!on_anchor) {
    const bool after = after_point(runtime, n, anchor_key);
    anchor_offset = after ? s.unit_range.first : s.unit_range.second;
    focus_offset = after ? u.second : u.first;
  } else if (u.first < s.unit_range.first) {
    anchor_offset = s.unit_range.second;
    focus_offset = u.first;
  } else {
    anchor_offset = s.unit_range.first;
    focus_offset = std::max(s.unit_range.second, u.second);
  }
  const RetainedNode& node = runtime.tree.nodes[n];
  const bool same_focus = on_anchor ? !s.focus_path : (s.focus_path && *s.focus_path == node.path);
  // Pointer moves within the same unit end here, without a new frame.
  if (same_focus && s.anchor_offset == anchor_offset && s.focus_offset == focus_offset) return;
  s.anchor_offset = anchor_offset;
  s.focus_offset = focus_offset;
  // A focus that stays where it was only has the rows between the ends to
  // follow; a moved one also leaves the row it stood in.
  if (on_anchor) {
    // Read before the reset below, which would make it false every time.
    const bool had_focus = s.focus_path.has_value();
    s.focus_path.reset();
    s.focus_text.clear();
    s.focus_row.reset();
    if (had_focus)
      rebuild_selected_keys(runtime);
    else
      update_virtual_selection(runtime);
  } else if (same_focus) {
    update_virtual_selection(runtime);
  } else {
    s.focus_path = node.path;
    s.focus_text = node.text->text;
    s.focus_row.reset();
    rebuild_selected_keys(runtime);
  }
  // Nothing is queued for a drag over plain text; the highlight still has to
  // follow the pointer, so the window draws again.
  runtime.frame.needs_frame = true;
}

bool selection_release(WindowRuntimeCore& runtime, bool moved_past_slop) {
  // The flag is cleared even when the pointer barely moved, so later moves cannot go on changing
  // the selection.
  const bool dragged = std::exchange(runtime.selection.state.dragging, false);
  if (!dragged || !moved_past_slop) return false;
  if (!selected_ranges(runtime).empty()) return true;
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  // No range is left to show, yet ends at two different points still count as a selection made by
  // the drag.
  return anchor.valid() && focus.valid() && !(anchor == focus);
}

void open_selection_menu(WindowRuntimeCore& runtime, uint32_t node, float x, float y) {
  SelectionState& s = runtime.selection.state;
  if (const auto o = node_offset_at_point(runtime, node, x, y)) {
    const std::vector<SelectedRange> ranges = selected_ranges(runtime);
    const auto range = std::find_if(ranges.begin(), ranges.end(),
                                    [&](const SelectedRange& r) { return r.node == node; });
    // A point inside the node's selected bytes keeps the selection; elsewhere the word under it is
    // selected instead. The end is exclusive: with 4 to 9 selected, offset 9 selects anew.
    if (range == ranges.end() || !(range->start <= *o && *o < range->end)) {
      const auto [start, end] = unit_range_at(runtime, node, *o, SelectionUnit::word);
      const RetainedNode& n = runtime.tree.nodes[node];
      s.anchor_text = n.text->text;
      s.anchor_path = n.path;
      s.focus_path.reset();
      s.focus_text.clear();
      s.anchor_row.reset();
      s.focus_row.reset();
      // Forgetting the last press makes the next one count as a single click.
      s.last_press.reset();
      s.anchor_offset = start;
      s.focus_offset = end;
      s.unit_range = {start, end};
      s.dragging = false;
      s.unit = SelectionUnit::word;
      rebuild_selected_keys(runtime);
    }
  }
  // Copied after the selection has settled, so a word selected just above is what the menu offers.
  std::optional<CopiedText> copied = copy_selection_text(runtime);
  if (runtime.hub.trace.trace_on)
    trace_input_format(runtime.hub.trace, "selection menu {}", runtime.tree.nodes[node].path);
  PopupMenu menu;
  PopupMenuItem::Item copy{"copy", runtime.selection.copy_label, std::nullopt, copied.has_value()};
  if (const auto chord = parse_key_name("ctrl+c")) copy.key = *chord;
  menu.items.push_back({std::move(copy)});
  // The text is taken now: "Copy" chosen later copies what was selected
  // when the menu opened.
  std::shared_ptr<std::string> text =
      copied ? std::make_shared<std::string>(std::move(copied->text)) : nullptr;
  runtime.hub.popups.requests.push_back(PopupMenuRequest{
      std::move(menu), std::array<float, 2>{x, y},
      [text](const StateAccess&, std::optional<std::string> id, WindowRequests& requests) {
        // Another id, or none at all, leaves the clipboard request untouched. The callback shares
        // ownership of the text, which therefore outlives this call.
        if (id == "copy" && text)
          requests.clipboard_write =
              ClipboardContent{kiv::SecretString(std::string(*text)), std::nullopt, std::nullopt};
      }});
}

}  // namespace oskel
