#pragma once
// The process-wide route registry that carries a menu activation to the code
// that owns the menu, by a text prefix of the item id ("tray0:" for the
// first tray's menu). The menu service calls `route_menu_event` with each
// activated id, on its own thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kiv::shell {

// Called with the rest of the item id (after the prefix), on any thread.
using RouteHandler = std::shared_ptr<const std::function<void(std::string rest)>>;

// Adds a route at the end of the order, replacing every route with the same
// prefix (a re-registration moves the prefix to the end).
void router_register(std::string prefix, RouteHandler handler);
void router_unregister(std::string_view prefix);

// The first route, in registration order, whose prefix begins `id` gets the
// rest of the id; without one the event is dropped. The handler runs after
// the registry's lock is released, so it may register or unregister routes.
void route_menu_event(std::string_view id);

}  // namespace kiv::shell
