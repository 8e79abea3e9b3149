#pragma once
// Menus as plain data, and their conversion into the tray service's native
// menu: each item's native id is a route prefix followed by the entry's own
// id, and shortcut texts become the native builder's accelerators.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbus/native_menu.h"
#include "kiv-core/tray_menu.h"

namespace kiv::shell {

struct MenuEntry {
  enum class Kind { item, separator, submenu };
  Kind kind = Kind::item;
  std::string id{};  // items: the entry's own id, empty for none
  std::string title{};
  std::optional<std::string> accelerator{};  // items: chord text ("Control+Option+V")
  bool enabled = true;
  core::TrayCheck check = core::TrayCheck::none;  // items
  std::vector<MenuEntry> children{};              // submenus

  bool operator==(const MenuEntry&) const = default;
};

// The chord text in the native builder's form ("Control+Option+V" becomes
// Control+Alt+V); none when a modifier is unknown or the builder refuses it.
std::optional<dbus::Accelerator> menu_accelerator(std::string_view text);

// Appends one native item per entry, in order, with every "&" of a title
// doubled so that it shows as written.
void append_menu_entries(const std::vector<MenuEntry>& entries, std::string_view prefix,
                         std::vector<dbus::NativeMenuItem>& parent);

struct TrayEntries {
  std::vector<MenuEntry> entries;
  // The actions of the actionable leaves, top to bottom with submenus where
  // they stand; an item's id is its action's position here, in decimal.
  std::vector<core::TrayCommand> actions;
};

TrayEntries tray_menu_entries(const std::vector<core::TrayItem>& items);

}  // namespace kiv::shell
