/*
 * Checks the steps from tray items to a native menu with plain values and no bus.
 * tray_menu_entries turns items into entries plus a list of actions, where an entry's id is the
 * index of its action written as text. append_menu_entries then turns entries into native items at
 * the end of the caller's list, with a prefix before each id so that the click can be routed.
 * menu_accelerator translates the shortcut text on the way.
 */
#include "kiv-shell/menu_entries.h"

#include <gtest/gtest.h>

#include "dbus/status_notifier.h"

namespace kiv::shell {
namespace {

using core::TrayCommand;
using core::TrayCommandKind;
using core::TrayItem;

// Without a command the item gets a default one, which counts as having no action.
TrayItem leaf(std::string label, TrayCommand command = {}) {
  return {.label = std::move(label), .command = std::move(command)};
}

TEST(TrayMenuEntries, NumbersActionableLeavesTopToBottom) {
  TrayItem sub = leaf("More", {.kind = TrayCommandKind::quit});  // ignored: it has children
  sub.children = {leaf("B", {.kind = TrayCommandKind::copy_note, .text = "n1"}),
                  leaf("C", {.kind = TrayCommandKind::archive_note, .text = "n1"})};
  // A, B, C and D get the ids 0 to 3, going down into the submenu before moving on. The submenu,
  // the separator and the header use up no number.
  const std::vector<TrayItem> items = {
      leaf("A", {.kind = TrayCommandKind::show_main}), sub, TrayItem{},
      leaf("Header"),  // no action
      leaf("D", {.kind = TrayCommandKind::set_autostart, .value = true})};
  TrayEntries got = tray_menu_entries(items);
  ASSERT_EQ(got.entries.size(), 5u);
  EXPECT_EQ(got.entries[0].id, "0");
  EXPECT_EQ(got.entries[1].kind, MenuEntry::Kind::submenu);
  EXPECT_EQ(got.entries[1].id, "");
  EXPECT_EQ(got.entries[1].children[0].id, "1");
  EXPECT_EQ(got.entries[1].children[1].id, "2");
  // An item with nothing set becomes a separator.
  EXPECT_EQ(got.entries[2].kind, MenuEntry::Kind::separator);
  EXPECT_EQ(got.entries[3].id, "");
  EXPECT_EQ(got.entries[4].id, "3");
  // Four actions for five top entries: ids index this list, so entry 4 with id "3" leads to
  // actions[3].
  ASSERT_EQ(got.actions.size(), 4u);
  EXPECT_EQ(got.actions[1], (TrayCommand{.kind = TrayCommandKind::copy_note, .text = "n1"}));
  EXPECT_EQ(got.actions[3], (TrayCommand{.kind = TrayCommandKind::set_autostart, .value = true}));

  // Eleven items take the ids past one digit; the last is "10" in decimal.
  std::vector<TrayItem> many(11, leaf("x", {.kind = TrayCommandKind::new_note}));
  EXPECT_EQ(tray_menu_entries(many).entries[10].id, "10");
}

TEST(MenuAccelerator, ConvertsChordText) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::string>> keys;
  };
  using K = std::vector<std::string>;
  // Command becomes Control, Option becomes Alt and Meta becomes Super, in either case of letters.
  // A letter key stays as typed, so "k" remains small, while "esc" becomes "Escape". One unknown
  // part refuses the whole chord, and the plus key must be spelled "plus", as "Alt++" is refused.
  const Case cases[] = {
      {"Control+Option+V", K{"Control", "Alt", "V"}},
      {"cmd+plus", K{"Control", "Equal"}},
      {"CommandOrControl+Q", K{"Control", "Q"}},
      {"Shift+Return", K{"Shift", "Enter"}},
      {"Esc", K{"Escape"}},
      {"ctrl+shift+k", K{"Control", "Shift", "k"}},
      {"control+esc", K{"Control", "Escape"}},
      {"Meta+F5", K{"Super", "F5"}},
      {"Mod+K", std::nullopt},
      {"Hyper+K", std::nullopt},
      {"Alt++", std::nullopt},
      {"Control+NoSuchKey", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = menu_accelerator(c.text);
    // Stops here on a mismatch, so that *c.keys below is read only when it holds a value.
    ASSERT_EQ(got.has_value(), c.keys.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->keys, *c.keys) << c.text;
    }
  }
}

TEST(AppendMenuEntries, BuildsNativeItemsWithPrefixedIds) {
  MenuEntry sub{.kind = MenuEntry::Kind::submenu, .title = "R&D", .enabled = false};
  // Ids inside a submenu need the prefix too, or their clicks would find no route.
  sub.children = {{.id = "2", .title = "inside"}};
  const std::vector<MenuEntry> entries = {
      {.id = "7", .title = "Save & Quit", .accelerator = "Command+Q"},
      {.id = "8", .title = "On", .check = core::TrayCheck::checked},
      {.id = "9", .title = "Not yet", .check = core::TrayCheck::unchecked},
      {.kind = MenuEntry::Kind::separator},
      sub,
      {.kind = MenuEntry::Kind::submenu, .title = "Empty"},
  };
  std::vector<dbus::NativeMenuItem> out;
  append_menu_entries(entries, "tray0:", out);
  // Six, not seven: the child stays inside its submenu and isn't added to the outer list.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].id, "tray0:7");
  // Doubled for the native builder, and shown on the bus as written.
  EXPECT_EQ(out[0].label, "Save && Quit");
  EXPECT_EQ(dbus::dbusmenu_label(out[0].label), "Save & Quit");
  EXPECT_EQ(out[0].kind, dbus::NativeItemKind::item);
  EXPECT_EQ(out[0].accelerator, (dbus::Accelerator{{"Control", "Q"}}));
  EXPECT_EQ(out[1].kind, dbus::NativeItemKind::check);
  EXPECT_TRUE(out[1].checked);
  EXPECT_EQ(out[2].kind, dbus::NativeItemKind::check);
  EXPECT_FALSE(out[2].checked);
  EXPECT_EQ(out[3].kind, dbus::NativeItemKind::separator);
  // The submenu stays a submenu though it is disabled, and its child is still built.
  EXPECT_EQ(out[4].kind, dbus::NativeItemKind::submenu);
  EXPECT_FALSE(out[4].enabled);
  EXPECT_EQ(out[4].label, "R&&D");
  ASSERT_EQ(out[4].children.size(), 1u);
  EXPECT_EQ(out[4].children[0].id, "tray0:2");
  // A submenu without children is kept, not dropped.
  EXPECT_TRUE(out[5].children.empty());

  // Emptied so that out[0] can only come from the second call, where an empty prefix leaves the id
  // as it was.
  out.clear();
  append_menu_entries({{.id = "7", .title = "x"}}, "", out);
  EXPECT_EQ(out[0].id, "7");
}

}  // namespace
}  // namespace kiv::shell
