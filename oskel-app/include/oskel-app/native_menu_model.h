#pragma once
// The application's menu bar as data: a flat list of items, each in one of
// the menus, with an optional shortcut and the plain function it runs. The
// `AppHandle` keeps one `NativeMenu` under its menu lock; native_menu.h has
// the operations on it. Pure records and validation, no locking here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "oskel/key_chord.h"

namespace oskel {

// Where an item sits: one of the two menus without a name of their own, or
// a menu named by `title`.
enum class NativeMenuPlacement : std::uint8_t { app, window, titled };
struct NativeMenuPlace {
  NativeMenuPlacement placement = NativeMenuPlacement::app;
  std::string title;  // for `titled`
};

template <class... Args>
struct NativeMenuItem {
  std::string id;  // unique among the items that are not separators
  std::string title;
  NativeMenuPlace menu;
  std::optional<KeyChord> key;  // shown as the item's shortcut
  bool enabled = true;
  bool separator = false;  // no id or title; never found
  // Runs on the UI thread with what the handle's closures receive.
  void (*action)(Args&...) = nullptr;
};

enum class NativeMenuErrorKind : std::uint8_t {
  unsupported,
  app_not_running,
  owned_elsewhere,
  invalid_menu,
  item_not_found,
  ambiguous_title,
  item_disabled,
  backend,
};

struct NativeMenuError {
  NativeMenuErrorKind kind = NativeMenuErrorKind::unsupported;
  std::string detail;  // what the text names, for the kinds that name something
  bool operator==(const NativeMenuError&) const = default;
};

// "native menus are unsupported on this platform", "unknown menu item: …",
// and so on.
std::string native_menu_error_text(const NativeMenuError& error);

template <class... Args>
struct NativeMenu {
  std::vector<NativeMenuItem<Args...>> items;
  std::vector<NativeMenuError> errors;  // every fault reported so far
  std::uint64_t generation = 0;         // changes with every new version of `items`
  bool attached = false;                // a runner uses the menu
  bool headless = false;                // that runner has no desktop window
};

bool native_menu_text_blank(std::string_view text);

// The first fault of `items`: a titled menu with a blank title, an item with
// a blank id or title, an id given twice (compared as written). Separators
// only take the menu test.
template <class... Args>
std::optional<NativeMenuError> validate_native_menu(
    const std::vector<NativeMenuItem<Args...>>& items) {
  std::unordered_set<std::string_view> ids;
  for (const NativeMenuItem<Args...>& item : items) {
    if (item.menu.placement == NativeMenuPlacement::titled &&
        native_menu_text_blank(item.menu.title)) {
      return NativeMenuError{NativeMenuErrorKind::invalid_menu, "empty menu title"};
    }
    if (item.separator) continue;
    if (native_menu_text_blank(item.id) || native_menu_text_blank(item.title)) {
      return NativeMenuError{NativeMenuErrorKind::invalid_menu, "empty id or title"};
    }
    if (!ids.insert(item.id).second) {
      return NativeMenuError{NativeMenuErrorKind::invalid_menu, "duplicate id " + item.id};
    }
  }
  return std::nullopt;
}

}  // namespace oskel
