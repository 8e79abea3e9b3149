#pragma once
// A menu as the tray service shows it: plain data with the text a choice
// reports back, built by the application and handed to the status notifier
// whole on every change.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::dbus {

// The keys of one shortcut in dbusmenu's order: modifiers ("Control", "Alt",
// "Shift", "Super"), then the key.
struct Accelerator {
  std::vector<std::string> keys;
  bool operator==(const Accelerator&) const = default;
};

// Reads "CmdOrCtrl+Shift+K" and the like: modifiers CmdOrCtrl (Control on
// Linux), Control, Alt, Shift and Super, case as written, then one key: a
// single character, F1 to F24 or a named key. None for anything else.
std::optional<Accelerator> parse_accelerator(std::string_view text);

enum class NativeItemKind { item, check, separator, submenu };

struct NativeMenuItem {
  NativeItemKind kind = NativeItemKind::item;
  std::string id{};     // what choosing the item reports; empty reports nothing
  std::string label{};  // "&" marks a mnemonic, "&&" shows one "&"
  bool enabled = true;
  bool checked = false;  // check items only
  std::optional<Accelerator> accelerator{};
  std::vector<NativeMenuItem> children{};  // submenus only
};

}  // namespace kiv::dbus
