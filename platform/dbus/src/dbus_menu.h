#pragma once
// The com.canonical.dbusmenu object at /MenuBar: the native menu flattened
// into integer item ids. Ids are never reused across layouts, so a click
// from a menu a host still shows after a refresh finds nothing and does
// nothing instead of running whatever now stands at its place.

#include <sdbus-c++/IObject.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbus/native_menu.h"

namespace kiv::dbus {

class DbusMenu {
 public:
  DbusMenu(sdbus::IConnection& connection, std::vector<NativeMenuItem> menu,
           std::function<void(const std::string&)> chosen);
  // Replaces the whole menu and tells hosts the layout changed.
  void replace(std::vector<NativeMenuItem> menu);

 private:
  using Properties = std::map<std::string, sdbus::Variant>;
  using Layout = sdbus::Struct<std::int32_t, Properties, std::vector<sdbus::Variant>>;
  struct Node {
    const NativeMenuItem* item = nullptr;  // none for the root
    std::vector<std::int32_t> children;
  };

  void index(const std::vector<NativeMenuItem>& items, std::int32_t parent);
  const Node& node(std::int32_t id) const;
  Properties properties(const Node& node, const std::vector<std::string>& names) const;
  Layout layout(std::int32_t id, std::int32_t depth, const std::vector<std::string>& names) const;
  void event(std::int32_t id, const std::string& event_id);

  std::unique_ptr<sdbus::IObject> m_object;
  std::function<void(const std::string&)> m_chosen;
  std::vector<NativeMenuItem> m_menu;
  std::map<std::int32_t, Node> m_nodes;
  std::int32_t m_next_id = 1;
  std::uint32_t m_revision = 1;
};

}  // namespace kiv::dbus
