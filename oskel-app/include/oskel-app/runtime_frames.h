#pragma once
// A window's frames run by the element runtime: its view is committed, laid
// out and painted by the runtime's frame tick, and the host draws the paint
// list with the text system's glyph pages. `RuntimeFrames<State>` keeps the
// window's state next to the runtime and builds its view from both.
//
//   slot.spec.make_frames = [] {
//     return make_runtime_frames<Greeting>("Inter", Greeting{"hello"},
//         [](Cx&, const Greeting& g, WindowAppearance) { return text_element(g.text); });
//   };

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "oskel-app/window_frames.h"
#include "oskel-app/window_media.h"
#include "oskel-runtime/view_context.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The frame side of a window over a runtime core the subclass owns.
class RuntimeFramesBase : public WindowFrames {
 public:
  RuntimeFramesBase();
  bool window_resized(float scale, float width, float height) override;
  bool frame_tick(double rest, double step) override;
  bool wants_another_frame() const override;
  void set_frame_instant(Instant instant) override;
  bool has_pending_work() const override;
  const PaintList& paint_list() const override;
  std::vector<GlyphPageUpload> glyph_pages() override;
  std::array<float, 4> clear_color() const override;
  WindowRequests& pending_requests() override;
  bool visible() const override;
  void key_event(kiv::window::KeyEvent& event, const kiv::window::Modifiers& held) override;
  void modifiers_changed(const kiv::window::Modifiers& held) override;
  void keyboard_cleared() override;
  void ime_event(kiv::window::Ime& event) override;
  std::optional<Instant> next_wake() const override;
  void mark_dirty() override;
  std::uint64_t layout_node_count() const override;
  std::uint64_t glyph_count() const override;
  bool set_appearance(WindowAppearance appearance) override;
  void set_transparent(bool transparent) override;
  // As the window's `linear_surface` request last set it.
  bool linear_output() const override;
  WindowRuntimeCore* runtime_core() override { return &core(); }
  // A close or quit that the window's handlers asked for.
  CloseMarker take_close_marker() override;
  bool has_close_marker() const override;
  bool take_hide_request() override;
  bool take_minimize_request() override;
  std::optional<std::string> title() const override { return core().window.window_title; }
  bool take_title_changed() override {
    return std::exchange(core().window.window_title_changed, false);
  }
  void handle_pointer_move(float x, float y) override;
  void wheel(const kiv::window::MouseWheel& wheel) override;
  WindowAppearance appearance() const {
    return core().window.window_appearance == 1 ? WindowAppearance::dark : WindowAppearance::light;
  }
  // The playground's scenes each run on a state of their own: `fresh` puts
  // a new one in place (made from the window's own state, which waits
  // aside), `own` puts the window's own state back, and `own_state` is
  // where the window's own state is now (aside, or in place while no scene
  // runs). All empty when the state can neither be copied nor made anew
  // (`set_scene_state`).
  struct SceneStates {
    std::function<void()> fresh;
    std::function<void()> own;
    std::function<StateRef()> own_state;
  };
  virtual SceneStates scene_states() { return {}; }

  virtual WindowRuntimeCore& core() = 0;
  virtual const WindowRuntimeCore& core() const = 0;

 protected:
  void visibility_changed(bool visible) override;
};

template <class State>
class RuntimeFrames final : public RuntimeFramesBase {
 public:
  using View = std::function<Element(Cx&, const State&, WindowAppearance)>;

  RuntimeFrames(WindowRuntime<State> runtime, View view)
      : m_runtime(std::move(runtime)), m_view(std::move(view)) {
    // The runtime sits inside this object from here on, so the frame's view
    // may refer to it.
    // The view draws in the appearance its context carries from the window.
    m_runtime.core.frame.view = [this](Cx& cx) {
      return m_view(cx, state(),
                    cx.appearance == 1 ? WindowAppearance::dark : WindowAppearance::light);
    };
    bind_app_state(m_runtime);  // handlers reach the state where it now lives
    m_runtime.core.tree.dirty = 1;
  }
  RuntimeFrames(const RuntimeFrames&) = delete;
  RuntimeFrames& operator=(const RuntimeFrames&) = delete;

  WindowRuntimeCore& core() override { return m_runtime.core; }
  const WindowRuntimeCore& core() const override { return m_runtime.core; }
  // Every road into the state through its frames (the view, ticks, hooks,
  // posted closures) comes here; a state type may declare
  // `void state_reached(State&)` (found by argument-dependent lookup) to
  // finish there what it began before the window opened.
  State& state() {
    if constexpr (requires(State & s) { state_reached(s); }) state_reached(m_runtime.app);
    return m_runtime.app;
  }
  // How a scene's state is made from the window's own, for a state that
  // cannot simply be copied (it owns services, threads or files): `make` may
  // lend the scene parts of the own state, and `give_back` returns them when
  // the scene ends.
  void set_scene_state(std::function<State(State& own)> make,
                       std::function<void(State& scene, State& own)> give_back = {}) {
    m_scene_state = std::move(make);
    m_scene_give_back = std::move(give_back);
  }
  SceneStates scene_states() override {
    if constexpr (!std::is_move_constructible_v<State> || !std::is_move_assignable_v<State>) {
      return {};
    } else {
      return scenes_aside();
    }
  }

 private:
  SceneStates scenes_aside() {
    std::function<State(State&)> make = m_scene_state;
    if constexpr (std::is_copy_constructible_v<State>) {
      if (!make) make = [](State& own) { return own; };
    }
    if (!make) return {};
    // The own state waits aside while scenes run, untouched by them, and
    // comes back as it was; handlers keep reaching the state where it
    // lives, which is the scene's.
    auto aside = std::make_shared<std::optional<State>>();
    auto end_scene = [this, aside] {
      if (m_scene_give_back) m_scene_give_back(m_runtime.app, **aside);
    };
    auto fresh = [this, aside, end_scene, make] {
      if (*aside)
        end_scene();
      else
        aside->emplace(std::move(m_runtime.app));
      m_runtime.app = make(**aside);
      m_runtime.core.tree.dirty = 1;
    };
    auto own = [this, aside, end_scene] {
      if (!*aside) return;
      end_scene();
      m_runtime.app = std::move(**aside);
      aside->reset();
      m_runtime.core.tree.dirty = 1;
    };
    auto own_state = [this, aside] {
      return *aside ? state_ref(**aside) : state_ref(m_runtime.app);
    };
    return {std::move(fresh), std::move(own), std::move(own_state)};
  }

  WindowRuntime<State> m_runtime;
  View m_view;
  std::function<State(State&)> m_scene_state;
  std::function<void(State&, State&)> m_scene_give_back;
};

// A window of `state` drawn by `view`, with text in the given default
// family list (the built-in Inter answers "Inter"). The host tells it its
// size when it opens.
template <class State>
std::unique_ptr<RuntimeFrames<State>> make_runtime_frames(
    const std::string& family, State state, typename RuntimeFrames<State>::View view) {
  WindowRuntime<State> runtime{window_runtime_core_make({}, family, family, 0, 0, 1),
                               std::move(state)};
  return std::make_unique<RuntimeFrames<State>>(std::move(runtime), std::move(view));
}

}  // namespace oskel
