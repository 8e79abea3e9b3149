/*
 * Shows queued pop-up menus one at a time and hands each outcome to the callback of its request.
 * open_popup_menu checks the front request and turns its anchor into a placement, but leaves the
 * request in the queue; deliver_popup_result later answers that same front request, and
 * answer_front removes it. The popup_open flag keeps a second menu from opening in between. A
 * request that cannot be shown is answered as a cancel by open_pending_popups, so its callback
 * still hears of it.
 */
#include "oskel-runtime/popup_menu.h"

#include <cstdio>
#include <unordered_set>

#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/frame_traces.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// One request is answered per pass, so a drain runs at most 64 callbacks.
constexpr int kDrainLimit = 64;

// All submenus share one `seen` set, because a pick is looked up by id alone over the whole menu.
// An item "open" at the top and another "open" inside a submenu give "duplicate item id open". A
// submenu without a menu is passed over.
std::optional<std::string> check_items(const PopupMenu& menu,
                                       std::unordered_set<std::string>& seen) {
  for (const PopupMenuItem& entry : menu.items) {
    if (const auto* item = std::get_if<PopupMenuItem::Item>(&entry.value)) {
      if (item->id.empty()) return "an item has an empty id";
      if (!seen.insert(item->id).second) return "duplicate item id " + item->id;
    } else if (const auto* sub = std::get_if<PopupMenuItem::Submenu>(&entry.value)) {
      if (sub->menu) {
        if (auto fault = check_items(*sub->menu, seen)) return fault;
      }
    }
  }
  return std::nullopt;
}

// Searches depth first in menu order, and only items can match, not submenu entries. The pointer
// leads into `menu`, so it must not be used once the request holding that menu is gone.
const PopupMenuItem::Item* find_item(const PopupMenu& menu, const std::string& id) {
  for (const PopupMenuItem& entry : menu.items) {
    if (const auto* item = std::get_if<PopupMenuItem::Item>(&entry.value)) {
      if (item->id == id) return item;
    } else if (const auto* sub = std::get_if<PopupMenuItem::Submenu>(&entry.value)) {
      if (sub->menu) {
        if (const auto* found = find_item(*sub->menu, id)) return found;
      }
    }
  }
  return nullptr;
}

// A key with a slash names a path (whole, or its last pieces); a plain key
// names an element's own key. The first match in node order; a node on its
// way out anchors nothing.
std::optional<uint32_t> anchor_node(const WindowRuntimeCore& runtime, const std::string& key) {
  const NodeList& nodes = runtime.tree.nodes;
  const bool path = key.find('/') != std::string::npos;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (node.taken || is_in_exiting_subtree(runtime, i)) continue;
    // The character before the matched tail must be a slash, so that pieces match whole:
    // "list/row" finds "main/list/row" but not "main/mylist/row".
    const bool match =
        path ? node.path == key || (node.path.size() > key.size() && node.path.ends_with(key) &&
                                    node.path[node.path.size() - key.size() - 1] == '/')
             : node.key == key;
    if (match) return i;
  }
  return std::nullopt;
}

// Does not look into submenus: an item there is not visible when the menu first opens, so it
// cannot be laid over the anchor.
bool top_level_item(const PopupMenu& menu, const std::string& id) {
  for (const PopupMenuItem& entry : menu.items) {
    if (const auto* item = std::get_if<PopupMenuItem::Item>(&entry.value); item && item->id == id) {
      return true;
    }
  }
  return false;
}

// Removes the front request and runs its callback; its requests apply at once.
void answer_front(WindowRuntimeCore& runtime, std::optional<std::string> id) {
  // The queue must not be empty: front() on an empty queue is undefined. The callers test for that
  // first.
  PopupQueue& queue = runtime.hub.popups;
  // The request leaves the queue and the open flag falls before the callback runs, so the callback
  // never sees its own menu as still open.
  PopupMenuRequest request = std::move(queue.requests.front());
  queue.requests.pop_front();
  queue.popup_open = false;
  // Traced before the call below moves the id away.
  if (id)
    runtime_note(runtime, "popup-menu:pick:{}", {*id});
  else
    runtime_note(runtime, "popup-menu:cancel");
  // Without a callback there is nothing to apply, and the tree is not marked dirty.
  if (!request.callback) return;
  WindowRequests requests = window_requests_new(runtime);
  const StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, nullptr};
  request.callback(access, std::move(id), requests);
  apply_handler_requests(runtime, requests);
  merge_window_requests(runtime.requests, std::move(requests));
  runtime.tree.dirty = 1;
}

}  // namespace

// The id is read only for the two item errors; not_open ignores it.
std::string popup_menu_error_text(PopupMenuError error, const std::string& id) {
  switch (error) {
    case PopupMenuError::not_open:
      return "no pop-up menu is open";
    case PopupMenuError::no_such_item:
      return "the pop-up menu has no item " + id;
    case PopupMenuError::item_disabled:
      return "pop-up menu item " + id + " is disabled";
  }
  return {};
}

// Nothing returned means the menu can be shown. A menu with no items passes.
std::optional<std::string> validate_popup_menu(const PopupMenu& menu) {
  std::unordered_set<std::string> seen;
  return check_items(menu, seen);
}

// An empty return has two meanings. Either nothing was tried, because the queue is empty or a menu
// is already open, or the front request was faulty; in that second case popup_open is left set and
// the request still has to be answered.
std::optional<PopupPlacement> open_popup_menu(WindowRuntimeCore& runtime) {
  PopupQueue& queue = runtime.hub.popups;
  if (queue.requests.empty() || queue.popup_open) return std::nullopt;
  const PopupMenuRequest& request = queue.requests.front();
  std::optional<std::array<float, 4>> rect;  // x, y, width, height
  // A faulty menu is the fault told, even when its anchor is faulty too.
  std::optional<std::string> fault = validate_popup_menu(request.menu);
  if (const auto* point = std::get_if<std::array<float, 2>>(&request.anchor)) {
    rect = std::array<float, 4>{(*point)[0], (*point)[1], 0, 0};
  } else {
    const std::string& key = std::get<std::string>(request.anchor);
    if (const auto node = anchor_node(runtime, key)) {
      const auto& r = runtime.tree.nodes[*node].window_rect;
      // window_rect holds two corners, so the size is a difference: {10, 20, 110, 50} becomes x
      // 10, y 20, width 100, height 30.
      rect = std::array<float, 4>{r[0], r[1], r[2] - r[0], r[3] - r[1]};
    } else if (!fault) {
      fault = "no element keyed " + key + " to anchor to";
    }
  }
  queue.popup_open = true;
  if (fault) {
    std::fprintf(stderr, "oskel: pop-up menu: %s\n", fault->c_str());
    return std::nullopt;
  }
  // The menu starts at the anchor's lower edge and is at least as wide: the rectangle above gives
  // y 50 and min_width 100. A point anchor has no size, so the menu starts at the point itself.
  // `rect` is set by now, since a missing anchor has a fault and returned above.
  PopupPlacement placement{(*rect)[0], (*rect)[1] + (*rect)[3], (*rect)[2], std::nullopt};
  // With a selected top-level item the menu starts at the anchor's upper edge instead, y 20 in the
  // same example, and names the item to highlight. A selected id found only in a submenu changes
  // nothing.
  if (request.menu.selected && top_level_item(request.menu, *request.menu.selected)) {
    placement.y = (*rect)[1];
    placement.highlight_id = request.menu.selected;
  }
  // The host places the menu in window points; the tree is in content points.
  placement.x *= runtime.window.content_zoom;
  placement.y *= runtime.window.content_zoom;
  placement.min_width *= runtime.window.content_zoom;
  runtime_note(runtime, "popup-menu:open");
  // The menu takes the pointer: a press or drag it cut short must not
  // linger in the window.
  const PointerState& p = runtime.pointer;
  if (p.capture || p.secondary_press_key || p.active_drag_out || runtime.selection.state.dragging) {
    pointer_cancel(runtime);
    runtime.tree.dirty = 1;
  }
  return placement;
}

// Stops at the first menu that opens. For a faulty request the cancel removes it and clears
// popup_open, which is what lets the loop go on to the next one.
void open_pending_popups(WindowRuntimeCore& runtime) {
  PopupQueue& queue = runtime.hub.popups;
  while (!queue.requests.empty() && !queue.popup_open) {
    if (open_popup_menu(runtime)) return;
    deliver_popup_result(runtime, std::nullopt);
  }
}

// No id means a cancel. An unknown or disabled item is refused before anything changes, so the
// menu stays open and can still be answered.
std::optional<PopupMenuError> deliver_popup_result(WindowRuntimeCore& runtime,
                                                   std::optional<std::string> id) {
  PopupQueue& queue = runtime.hub.popups;
  if (queue.requests.empty()) return PopupMenuError::not_open;
  if (id) {
    const PopupMenuItem::Item* item = find_item(queue.requests.front().menu, *id);
    if (!item) return PopupMenuError::no_such_item;
    if (!item->enabled) return PopupMenuError::item_disabled;
  }
  answer_front(runtime, std::move(id));
  return std::nullopt;
}

// Every request is cancelled in turn, including those that callbacks add meanwhile; what remains
// after the last pass is dropped without its callback being run.
void drain_popup_requests(WindowRuntimeCore& runtime) {
  PopupQueue& queue = runtime.hub.popups;
  for (int pass = 0; pass < kDrainLimit && !queue.requests.empty(); ++pass) {
    answer_front(runtime, std::nullopt);
  }
  if (!queue.requests.empty()) {
    std::fprintf(stderr,
                 "oskel: pop-up menu callbacks kept asking for menus while their window went "
                 "away; dropping %zu\n",
                 queue.requests.size());
    queue.requests.clear();
  }
  queue.popup_open = false;
}

}  // namespace oskel
