/*
 * Builds press handlers for elements to share: an empty one, one that opens a link and one that
 * runs an AppAction on the state.
 */
#include "kiv-app/press_handlers.h"

#include <array>

#include "oskel-platform/open_url.h"

namespace kiv::app {

using oskel::HandlerContext;
using oskel::Point;

oskel::EventHandler swallow_press() {
  return oskel::on_state<AppState>([](AppState&, HandlerContext&, Point) {});
}

// The result of open_url is dropped, so a failed opening is not reported here.
void open_link(const AppState& state, std::string_view target) {
  const std::array<std::filesystem::path, 1> roots = {state.vault.root};
  (void)oskel::open_url(target, roots);
}

oskel::EventHandler open_link_press(std::string target) {
  // The handler owns its copy of the target, since the press comes long after this call returns.
  return oskel::on_state<AppState>(
      [target = std::move(target)](AppState& state, HandlerContext&, Point) {
        open_link(state, target);
      });
}

oskel::EventHandler action_press_handler(AppAction action) {
  return oskel::on_state<AppState>(
      [action](AppState& state, HandlerContext&, Point) { action(state); });
}

oskel::Element on_press_action(oskel::Element element, AppAction action) {
  return std::move(element).on_press(action_press_handler(action));
}

}  // namespace kiv::app
