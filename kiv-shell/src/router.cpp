/*
 * Menu event ids are passed to handlers by string prefix, through one process-wide list guarded by
 * a mutex. Registering a prefix again replaces its entry. An event goes to the first entry, in
 * order of registration, whose prefix starts the id, and the handler gets what follows the prefix.
 */
#include "kiv-shell/router.h"

#include <mutex>
#include <vector>

namespace kiv::shell {

namespace {

struct RouteEntry {
  std::string prefix;
  RouteHandler handler;
};

struct Registry {
  std::mutex mutex;
  std::vector<RouteEntry> entries;
};

// The one registry of the process: the menu service has no other way to
// find the menu's owner.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void router_register(std::string prefix, RouteHandler handler) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.entries, [&](const RouteEntry& entry) { return entry.prefix == prefix; });
  r.entries.push_back({std::move(prefix), std::move(handler)});
}

void router_unregister(std::string_view prefix) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.entries, [&](const RouteEntry& entry) { return entry.prefix == prefix; });
}

void route_menu_event(std::string_view id) {
  // The handler is copied out and runs after the lock is released, so it may register or
  // unregister routes itself without deadlocking.
  RouteHandler handler;
  std::string rest;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const RouteEntry& entry : r.entries) {
      if (!id.starts_with(entry.prefix)) continue;
      handler = entry.handler;
      rest = std::string(id.substr(entry.prefix.size()));
      break;
    }
  }
  if (handler && *handler) (*handler)(std::move(rest));
}

}  // namespace kiv::shell
