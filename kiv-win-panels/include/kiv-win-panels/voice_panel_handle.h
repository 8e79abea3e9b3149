#pragma once
// The shared handle to the voice window, used from the UI thread and from
// worker threads alike: post work to the panel's state, show it (pill or
// expanded notch) and hide it. An expanded panel animates its content out
// before the window goes, so its hide waits 260 ms, and a show in that
// time keeps the window. Its content is revealed once the window has its
// new size, by the window's hook or at the latest 400 ms after the show.

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "kiv-win-panels/voice_panel_state.h"

namespace kiv::panels {

inline constexpr std::chrono::milliseconds kHideAnimation{260};
inline constexpr std::chrono::milliseconds kRevealFallback{400};

// What the handle needs of the OS window; any thread may call it.
class VoiceWindow {
 public:
  virtual ~VoiceWindow() = default;
  // Runs `callback` on the UI thread with the panel's state.
  virtual void post(std::move_only_function<void(VoicePanelState&)> callback) = 0;
  virtual void request_hide() = 0;
  // Runs `action` on a thread of its own after `delay`.
  virtual void later(std::chrono::milliseconds delay, std::move_only_function<void()> action) = 0;
  // On the UI thread, from the show step: the size, the place at the top
  // edge of the active display (centred, the pill 56 points in), and
  // showing without taking the focus.
  virtual void resize(float width, float height) = 0;
  virtual void place(bool expanded) = 0;
  virtual void show_inactive() = 0;
};

class VoicePanelHandle : public std::enable_shared_from_this<VoicePanelHandle> {
 public:
  explicit VoicePanelHandle(std::shared_ptr<VoiceWindow> window) : m_window(std::move(window)) {}

  void post(std::move_only_function<void(VoicePanelState&)> callback) {
    m_window->post(std::move(callback));
  }
  void show(bool expanded, float width);
  void hide();
  // The window's hook after it was shown or resized.
  void reveal_hook();

  // The show step, on the UI thread.
  void apply_show(VoicePanelState& state, bool expanded, float width);

 private:
  void post_reveal();

  std::shared_ptr<VoiceWindow> m_window;
  std::atomic<bool> m_reveal_pending{false};
  std::atomic<std::uint32_t> m_deferred_width{0};  // the bits of an f32; 0 for none
  std::atomic<std::uint64_t> m_generation{0};
  std::atomic<bool> m_expanded{false};
};

}  // namespace kiv::panels
