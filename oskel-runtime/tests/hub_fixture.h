#pragma once
// A window runtime with an application state, without a display: the
// built-in Inter, an 800 × 600 viewport, a virtual clock and a view that
// tests set.

#include <functional>
#include <string>
#include <vector>

#include "oskel-runtime/commit.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/pending_result.h"
#include "oskel/constructors.h"

namespace oskel {

struct TestState {
  std::vector<std::string> calls;
  bool answer = true;  // what pointer handlers answer
};

struct HubFixture {
  WindowRuntime<TestState> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                                  TestState{}};
  WindowRequests frame_requests;

  HubFixture() { bind_app_state(window); }

  WindowRuntimeCore& core() { return window.core; }
  TestState& app() { return window.app; }

  void commit(std::function<Element(Cx&)> view) {
    WindowRequests requests;
    run_commit(window.core, view, requests);
  }

  // The frame's input step: takes the list once and applies it in order.
  std::vector<bool> apply_pending() {
    std::vector<bool> handled;
    queue_pending_result_event(window.core);
    for (InputRecord& record : take_pending_input(window.core)) {
      const InputTime saved = current_input_time();
      set_current_input_time(record.stamp);
      handled.push_back(apply_input_record(window.core, record, frame_requests));
      set_current_input_time(saved);
    }
    return handled;
  }

  // A handler that logs "<name>" and answers the state's `answer`.
  static EventHandler logger(std::string name) {
    return on_state<TestState>([name](TestState& s, HandlerContext&, Point) {
      s.calls.push_back(name);
      return s.answer;
    });
  }
};

}  // namespace oskel
