#pragma once
// A press handler on the main window's state that always has somewhere to put
// its requests: a press delivered without a request sink still runs its action.

#include <utility>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"
#include "oskel/state_access.h"

namespace kiv::app {

template <class F>
oskel::Element on_app_press(oskel::Element element, F action) {
  return std::move(element).on_press<AppState>(
      [action = std::move(action)](AppState& s, oskel::HandlerContext& cx, oskel::Point) {
        oskel::WindowRequests scratch;
        action(s, cx.requests ? *cx.requests : scratch);
      });
}

}  // namespace kiv::app
