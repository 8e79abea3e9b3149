#include "kiv-shell/menu_entries.h"

#include <array>

namespace kiv::shell {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string modifier_name(std::string_view token) {
  const std::string lower = ascii_lower(token);
  static constexpr std::array<std::string_view, 6> kCommand = {
      "cmd", "command", "cmdorctrl", "cmdorcontrol", "commandorctrl", "commandorcontrol"};
  for (std::string_view name : kCommand)
    if (lower == name) return "CmdOrCtrl";
  if (lower == "ctrl" || lower == "control") return "Control";
  if (lower == "alt" || lower == "altgr" || lower == "option") return "Alt";
  if (lower == "shift") return "Shift";
  if (lower == "meta" || lower == "super") return "Super";
  return "?";
}

// The native builder reads a single "&" as a mnemonic mark.
std::string escape_mnemonics(std::string_view title) {
  std::string out;
  for (char c : title) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::string key_name(std::string_view token) {
  const std::string lower = ascii_lower(token);
  if (lower == "esc" || lower == "escape") return "Escape";
  if (lower == "enter" || lower == "return") return "Enter";
  if (lower == "plus") return "Equal";
  return std::string(token);
}

void convert(const std::vector<core::TrayItem>& items, TrayEntries& out,
             std::vector<MenuEntry>& into) {
  for (const core::TrayItem& item : items) {
    if (!item.label) {
      into.push_back({.kind = MenuEntry::Kind::separator});
      continue;
    }
    if (!item.children.empty()) {
      MenuEntry submenu{
          .kind = MenuEntry::Kind::submenu, .title = *item.label, .enabled = item.enabled};
      convert(item.children, out, submenu.children);
      into.push_back(std::move(submenu));
      continue;
    }
    MenuEntry entry{.title = *item.label,
                    .accelerator = item.accelerator,
                    .enabled = item.enabled,
                    .check = item.check};
    if (item.command.kind != core::TrayCommandKind::none) {
      entry.id = std::to_string(out.actions.size());
      out.actions.push_back(item.command);
    }
    into.push_back(std::move(entry));
  }
}

}  // namespace

std::optional<dbus::Accelerator> menu_accelerator(std::string_view text) {
  std::string joined;
  std::size_t start = 0;
  for (std::size_t plus; (plus = text.find('+', start)) != std::string_view::npos;
       start = plus + 1) {
    const std::string name = modifier_name(text.substr(start, plus - start));
    if (name == "?") return std::nullopt;
    joined += name + "+";
  }
  const std::string key = key_name(text.substr(start));
  if (key == "?") return std::nullopt;
  return dbus::parse_accelerator(joined + key);
}

void append_menu_entries(const std::vector<MenuEntry>& entries, std::string_view prefix,
                         std::vector<dbus::NativeMenuItem>& parent) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::separator:
        parent.push_back({.kind = dbus::NativeItemKind::separator});
        break;
      case MenuEntry::Kind::submenu: {
        dbus::NativeMenuItem submenu{.kind = dbus::NativeItemKind::submenu,
                                     .label = escape_mnemonics(entry.title),
                                     .enabled = entry.enabled};
        append_menu_entries(entry.children, prefix, submenu.children);
        parent.push_back(std::move(submenu));
        break;
      }
      case MenuEntry::Kind::item:
        parent.push_back({
            .kind = entry.check == core::TrayCheck::none ? dbus::NativeItemKind::item
                                                         : dbus::NativeItemKind::check,
            .id = std::string(prefix) + entry.id,
            .label = escape_mnemonics(entry.title),
            .enabled = entry.enabled,
            .checked = entry.check == core::TrayCheck::checked,
            .accelerator = entry.accelerator ? menu_accelerator(*entry.accelerator) : std::nullopt,
        });
        break;
    }
  }
}

TrayEntries tray_menu_entries(const std::vector<core::TrayItem>& items) {
  TrayEntries out;
  convert(items, out, out.entries);
  return out;
}

}  // namespace kiv::shell
