#pragma once
// Pop-up menus: the model a handler describes, its check, and the window's
// queue of requests, of which only the front one is ever open. The pick (an
// item id) or a cancellation comes back to the request's callback with a
// fresh WindowRequests that the window applies at once.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "oskel/key_chord.h"
#include "oskel/state_access.h"

namespace oskel {

struct WindowRequests;
struct WindowRuntimeCore;

struct PopupMenu;

struct PopupMenuItem {
  struct Item {
    std::string id;
    std::string title;
    std::optional<std::string> symbol;
    bool enabled = true;
    bool checked = false;
    // The chord shown beside the title; the menu never presses it itself.
    std::optional<KeyChord> key{};
  };
  struct Separator {};
  struct Submenu {
    std::string title;
    std::shared_ptr<PopupMenu> menu;
  };
  std::variant<Item, Separator, Submenu> value;
};

struct PopupMenu {
  std::vector<PopupMenuItem> items;
  std::optional<std::string> selected;
};

// An element key or path, or a point in window points.
using PopupAnchor = std::variant<std::string, std::array<float, 2>>;

struct PopupMenuRequest {
  PopupMenu menu;
  PopupAnchor anchor;
  // Runs against the window's state (see `completion`): the chosen id, or
  // none when the menu closed without a choice.
  std::function<void(const StateAccess& state, std::optional<std::string> id,
                     WindowRequests& requests)>
      callback;
};

enum class PopupMenuError : uint8_t { not_open, no_such_item, item_disabled };

// "no pop-up menu is open", "the pop-up menu has no item X", "pop-up menu
// item X is disabled".
std::string popup_menu_error_text(PopupMenuError error, const std::string& id);

// The first fault of the menu: "an item has an empty id" or "duplicate item
// id X" (ids are unique across submenus too); none when valid.
std::optional<std::string> validate_popup_menu(const PopupMenu& menu);

struct PopupQueue {
  std::deque<PopupMenuRequest> requests;
  bool popup_open = false;
};

// Where an opened menu shows: over its anchor with the current choice
// highlighted (when `selected` names a top-level item), else below it; at
// least as wide as the anchor. In window points (content_zoom.h).
struct PopupPlacement {
  float x = 0, y = 0;
  float min_width = 0;
  std::optional<std::string> highlight_id;
};

// Opens the front request when none is open. On an invalid menu or an
// anchor naming no laid-out element it prints "oskel: pop-up menu: " and the
// reason and answers none; the menu stays open for the caller to cancel.
std::optional<PopupPlacement> open_popup_menu(WindowRuntimeCore& runtime);

// Headless and scripted runs: opens the front request, answering each that
// fails to open with a cancellation; the opened one waits for a script.
void open_pending_popups(WindowRuntimeCore& runtime);

// Answers the open front request with an item id, or none to cancel: removes
// it, calls its callback and applies the callback's requests to the window.
std::optional<PopupMenuError> deliver_popup_result(WindowRuntimeCore& runtime,
                                                   std::optional<std::string> id);

// The window is going away: cancels queued requests one by one (a callback
// may queue more), at most 64 times, then drops the rest with a warning.
void drain_popup_requests(WindowRuntimeCore& runtime);

}  // namespace oskel
