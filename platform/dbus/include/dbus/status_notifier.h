#pragma once
// The tray icon: our own org.kde.StatusNotifierItem at /StatusNotifierItem
// with its menu as com.canonical.dbusmenu at /MenuBar, under the bus name
// org.kde.StatusNotifierItem-<pid>-<n>. The item registers with the
// StatusNotifierWatcher, and again whenever the watcher's owner changes (a
// panel restarted, or a host came up after us).
//
// All bus work runs on a thread of its own with its own connection; the
// setters only hand the new state over and wake that thread, so the caller's
// thread never waits on the bus after creation. The callbacks run on the bus
// thread: they should only post the choice to where it is carried out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "dbus/native_menu.h"

namespace kiv::dbus {

// 8-bit RGBA, rows top to bottom, no padding.
struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// A validated icon (size matches the pixels).
Result<IconImage> make_icon_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                  std::uint32_t height);

// The StatusNotifierItem pixmap form: ARGB32 in network byte order.
std::vector<std::uint8_t> argb32_big_endian(const IconImage& icon);

// A native label in dbusmenu's form: there "_" marks the mnemonic, so a
// literal one is doubled, a "&" mark becomes "_" and "&&" one "&".
std::string dbusmenu_label(std::string_view label);

struct StatusNotifierSpec {
  std::string id;  // the item's fixed identifier
  std::string title;
  std::string tooltip;
  IconImage icon;
  std::vector<NativeMenuItem> menu;
};

struct StatusNotifierEvents {
  std::function<void(const std::string& item_id)> chosen;  // a menu item was clicked
  std::function<void()> activated;                         // a primary click on the icon
};

class StatusNotifier {
 public:
  // Connects, takes the bus name, exports both objects and asks the watcher
  // to show the item. Fails when the session bus or the name cannot be had;
  // a missing watcher is not a failure (the item registers once one comes).
  static Result<std::unique_ptr<StatusNotifier>> create(StatusNotifierSpec spec,
                                                        StatusNotifierEvents events);
  ~StatusNotifier();
  StatusNotifier(const StatusNotifier&) = delete;
  StatusNotifier& operator=(const StatusNotifier&) = delete;

  void set_menu(std::vector<NativeMenuItem> menu);
  void set_title(std::string title);
  void set_tooltip(std::string tooltip);
  void set_icon(IconImage icon);

  const std::string& bus_name() const { return m_bus_name; }
  // Whether a watcher accepted the item (its latest answer).
  bool registered() const;

  struct Shared;

 private:
  StatusNotifier(std::shared_ptr<Shared> shared, std::string bus_name);
  std::shared_ptr<Shared> m_shared;
  std::string m_bus_name;
  std::jthread m_thread;
};

}  // namespace kiv::dbus
