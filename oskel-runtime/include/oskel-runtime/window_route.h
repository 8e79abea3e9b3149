#pragma once
// The window's route: the key of the element that shows what the window is
// on (the playground keys its stage so). Focus, hover and the scroll offsets
// inside that element belong to what it shows, so they end with the route.

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

struct WindowRuntimeCore;

struct WindowRoute {
  std::optional<std::string> key;
  // Set while an input record that holds the route is applied: focus moves
  // made for that record say nothing about where the user works.
  bool pinned = false;
};

// Makes `route` the window's route. When it differs from the one before and
// there was one, keyboard focus and hover are dropped (hover handlers hear
// it end) and so are the scroll offsets of the old route's element and
// everything inside it. True when the route changed.
bool runtime_set_route(WindowRuntimeCore& runtime, std::optional<std::string_view> route);

// Pins the route for one input record's dispatch; the flag it found comes
// back when the pin ends.
class RoutePin {
 public:
  RoutePin(WindowRoute& route, bool pin);
  ~RoutePin();
  RoutePin(const RoutePin&) = delete;
  RoutePin& operator=(const RoutePin&) = delete;

 private:
  WindowRoute& m_route;
  bool m_before;
};

}  // namespace oskel
