/*
 * Serves a native menu over D-Bus: it walks the item tree once, hands out integer ids, and answers
 * layout, property and click calls from the resulting id table. The nodes in m_nodes point into
 * m_menu, so the two have to be rebuilt together, the menu first and the table after it. A layout
 * reply is built recursively from node() and properties(). A click passes through event(), which
 * hands the item's own string id to the m_chosen callback. replace() swaps the tree, raises the
 * revision and signals hosts to fetch the layout again.
 */
#include "dbus_menu.h"

#include <sdbus-c++/Error.h>

#include <tuple>

#include "dbus/status_notifier.h"

namespace kiv::dbus {
namespace {

constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// An empty list asks for all properties: {} accepts "label" and "enabled" alike, while {"label"}
// accepts only "label".
bool wanted(const std::vector<std::string>& names, const std::string& name) {
  if (names.empty()) return true;
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

DbusMenu::DbusMenu(sdbus::IConnection& connection, std::vector<NativeMenuItem> menu,
                   std::function<void(const std::string&)> chosen)
    : m_object(sdbus::createObject(connection, "/MenuBar")), m_chosen(std::move(chosen)) {
  // The menu must reach its final place before index() runs, because the nodes keep the addresses
  // of its items.
  m_menu = std::move(menu);
  // Id 0 is the root. Its null item pointer is what properties() and event() recognise it by; real
  // items count from 1.
  m_nodes[0] = {};
  index(m_menu, 0);

  using GroupEvent = sdbus::Struct<std::int32_t, std::string, sdbus::Variant, std::uint32_t>;
  using ItemProperties = sdbus::Struct<std::int32_t, Properties>;
  auto& o = *m_object;
  o.registerMethod("GetLayout")
      .onInterface(kMenuInterface)
      .implementedAs(
          [this](std::int32_t parent, std::int32_t depth, const std::vector<std::string>& names) {
            return std::tuple<std::uint32_t, Layout>(m_revision, layout(parent, depth, names));
          });
  o.registerMethod("GetGroupProperties")
      .onInterface(kMenuInterface)
      .implementedAs(
          [this](const std::vector<std::int32_t>& ids, const std::vector<std::string>& names) {
            std::vector<ItemProperties> out;
            for (std::int32_t id : ids) {
              auto found = m_nodes.find(id);
              // Unknown ids are skipped, so the reply can be shorter than the request.
              if (found != m_nodes.end()) out.emplace_back(id, properties(found->second, names));
            }
            return out;
          });
  o.registerMethod("GetProperty")
      .onInterface(kMenuInterface)
      .implementedAs([this](std::int32_t id, const std::string& name) {
        // Filtering by the one name builds at most that entry. A property the item does not carry,
        // such as "toggle-state" on a plain item, ends in the error below and not in a default
        // value.
        Properties all = properties(node(id), {name});
        auto found = all.find(name);
        if (found == all.end())
          throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no such property");
        return found->second;
      });
  o.registerMethod("Event")
      .onInterface(kMenuInterface)
      .implementedAs([this](std::int32_t id, const std::string& event_id, const sdbus::Variant&,
                            std::uint32_t) { event(id, event_id); });
  o.registerMethod("EventGroup")
      .onInterface(kMenuInterface)
      .implementedAs([this](const std::vector<GroupEvent>& events) {
        std::vector<std::int32_t> unknown;
        for (const GroupEvent& e : events) {
          // Tested first because event() throws on an unknown id, which would drop the remaining
          // events of the group.
          if (m_nodes.contains(e.get<0>()))
            event(e.get<0>(), e.get<1>());
          else
            unknown.push_back(e.get<0>());
        }
        return unknown;
      });
  // No refresh is needed before showing, since replace() has already announced the latest layout.
  o.registerMethod("AboutToShow").onInterface(kMenuInterface).implementedAs([](std::int32_t) {
    return false;
  });
  o.registerMethod("AboutToShowGroup")
      .onInterface(kMenuInterface)
      .implementedAs([](const std::vector<std::int32_t>&) {
        return std::tuple<std::vector<std::int32_t>, std::vector<std::int32_t>>{};
      });
  o.registerProperty("Version").onInterface(kMenuInterface).withGetter([] {
    return std::uint32_t{3};
  });
  o.registerProperty("TextDirection").onInterface(kMenuInterface).withGetter([] {
    return std::string("ltr");
  });
  o.registerProperty("Status").onInterface(kMenuInterface).withGetter([] {
    return std::string("normal");
  });
  o.registerProperty("IconThemePath").onInterface(kMenuInterface).withGetter([] {
    return std::vector<std::string>{};
  });
  o.registerSignal("LayoutUpdated")
      .onInterface(kMenuInterface)
      .withParameters<std::uint32_t, std::int32_t>();
  o.registerSignal("ItemsPropertiesUpdated")
      .onInterface(kMenuInterface)
      .withParameters<std::vector<ItemProperties>,
                      std::vector<sdbus::Struct<std::int32_t, std::vector<std::string>>>>();
  o.registerSignal("ItemActivationRequested")
      .onInterface(kMenuInterface)
      .withParameters<std::int32_t, std::uint32_t>();
  o.finishRegistration();
}

// m_next_id is not reset here: if the first menu took ids 1 to 3, the next one starts at 4. The
// table is cleared before the old items are destroyed, so no node is left pointing at them.
void DbusMenu::replace(std::vector<NativeMenuItem> menu) {
  m_nodes.clear();
  m_menu = std::move(menu);
  m_nodes[0] = {};
  index(m_menu, 0);
  ++m_revision;
  // Parent 0 tells hosts that the whole tree changed. The revision was raised first, so a
  // GetLayout that follows returns the same number.
  m_object->emitSignal("LayoutUpdated")
      .onInterface(kMenuInterface)
      .withArguments(m_revision, std::int32_t{0});
}

// Numbers items depth first. A submenu with two entries followed by a plain item gives ids 1, 2, 3
// and 4: the root's children are 1 and 4, those of item 1 are 2 and 3.
void DbusMenu::index(const std::vector<NativeMenuItem>& items, std::int32_t parent) {
  for (const NativeMenuItem& item : items) {
    if (m_next_id <= 0) m_next_id = 1;  // after two billion items: start again
    const std::int32_t id = m_next_id++;
    m_nodes[id].item = &item;
    m_nodes[parent].children.push_back(id);
    // Children of an item that is not a submenu get no id and stay invisible to hosts.
    if (item.kind == NativeItemKind::submenu) index(item.children, id);
  }
}

const DbusMenu::Node& DbusMenu::node(std::int32_t id) const {
  auto found = m_nodes.find(id);
  if (found == m_nodes.end())
    throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no such menu item");
  return found->second;
}

DbusMenu::Properties DbusMenu::properties(const Node& node,
                                          const std::vector<std::string>& names) const {
  Properties out;
  auto put = [&](const std::string& name, sdbus::Variant value) {
    if (wanted(names, name)) out.emplace(name, std::move(value));
  };
  const NativeMenuItem* item = node.item;
  // The root has no item but must still present itself as a container.
  if (!item || item->kind == NativeItemKind::submenu)
    put("children-display", sdbus::Variant(std::string("submenu")));
  if (!item) return out;
  if (item->kind == NativeItemKind::separator) {
    put("type", sdbus::Variant(std::string("separator")));
    return out;
  }
  // Converts the mnemonic marks: "&Save_as" goes out as "_Save__as".
  put("label", sdbus::Variant(dbusmenu_label(item->label)));
  put("enabled", sdbus::Variant(item->enabled));
  put("visible", sdbus::Variant(true));
  if (item->kind == NativeItemKind::check) {
    put("toggle-type", sdbus::Variant(std::string("checkmark")));
    put("toggle-state", sdbus::Variant(std::int32_t{item->checked ? 1 : 0}));
  }
  // The value is a list of key combinations; here it holds a single one, for example {{"Control",
  // "S"}}.
  if (item->accelerator)
    put("shortcut", sdbus::Variant(std::vector<std::vector<std::string>>{item->accelerator->keys}));
  return out;
}

// A negative depth returns the whole subtree, 0 the item alone, and 1 the item with its direct
// children, whose own child lists are then empty.
DbusMenu::Layout DbusMenu::layout(std::int32_t id, std::int32_t depth,
                                  const std::vector<std::string>& names) const {
  const Node& n = node(id);
  std::vector<sdbus::Variant> children;
  if (depth != 0)
    for (std::int32_t child : n.children)
      children.emplace_back(layout(child, depth < 0 ? -1 : depth - 1, names));
  return Layout(id, properties(n, names), std::move(children));
}

void DbusMenu::event(std::int32_t id, const std::string& event_id) {
  const Node& n = node(id);
  // Events such as hovering end here. The null test for the root has to come before the item's
  // fields are read.
  if (event_id != "clicked" || !n.item || !n.item->enabled || n.item->id.empty()) return;
  if (n.item->kind != NativeItemKind::item && n.item->kind != NativeItemKind::check) return;
  if (m_chosen) m_chosen(n.item->id);
}

}  // namespace kiv::dbus
