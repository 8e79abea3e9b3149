#pragma once
// A window runtime over a typed state that also hears when the window is
// hidden after having been shown (the desktop's close button on a window
// that hides on close), so a dialog or a walk-through can treat that as
// "closed without an answer".

#include <functional>
#include <string>

#include "oskel-app/runtime_frames.h"

namespace kiv::setup {

template <class State>
class HideAwareFrames final : public oskel::RuntimeFramesBase {
 public:
  using View = std::function<oskel::Element(const State&, bool dark)>;

  HideAwareFrames(const std::string& family, State state, View view,
                  std::function<void(State&)> on_hidden)
      : m_runtime{oskel::window_runtime_core_make({}, family, "ui-monospace", 0, 0, 1),
                  std::move(state)},
        m_view(std::move(view)),
        m_on_hidden(std::move(on_hidden)) {
    m_runtime.core.frame.view = [this](oskel::Cx&) {
      return m_view(m_runtime.app, appearance() == oskel::WindowAppearance::dark);
    };
    oskel::bind_app_state(m_runtime);
    oskel::attach_window_media(m_runtime.core);
    m_runtime.core.tree.dirty = 1;
  }
  HideAwareFrames(const HideAwareFrames&) = delete;
  HideAwareFrames& operator=(const HideAwareFrames&) = delete;

  oskel::WindowRuntimeCore& core() override { return m_runtime.core; }
  const oskel::WindowRuntimeCore& core() const override { return m_runtime.core; }
  State& state() { return m_runtime.app; }

 protected:
  void visibility_changed(bool visible) override {
    RuntimeFramesBase::visibility_changed(visible);
    if (m_visible && !visible && m_on_hidden) m_on_hidden(m_runtime.app);
    m_visible = visible;
  }

 private:
  oskel::WindowRuntime<State> m_runtime;
  View m_view;
  std::function<void(State&)> m_on_hidden;
  bool m_visible = false;
};

}  // namespace kiv::setup
