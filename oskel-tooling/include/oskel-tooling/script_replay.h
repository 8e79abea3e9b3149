#pragma once
// Replays a parsed input script into a headless window: each frame, every
// event due by the frame's time goes in, in list order, through the same
// runtime entries the window host uses for operating-system input (pointer,
// keys, wheel, focus, file drags), so handlers behave as on screen.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "oskel-app/window_frames.h"
#include "oskel-app/window_spec.h"
#include "oskel-platform/shortcut_service.h"
#include "oskel-text/key_caption_log.h"
#include "oskel-tooling/pointer_ripples.h"
#include "oskel-tooling/script_events.h"

namespace oskel {

// What the application offers beyond its window: the reopen hook, its menu
// items and the global shortcut service scripted chords are pressed on.
struct ReplayApp {
  // Runs the application's reopen; none: the application has no hook.
  std::function<bool(WindowFrames&, WindowRequests&, bool some_visible)> reopen;
  // Its menu is chosen from through the handle, as a native menu bar would.
  std::shared_ptr<WindowAppHandle> app;
  ShortcutService* shortcuts = nullptr;
};

class ScriptReplay {
 public:
  // `size` is the window's viewport in points when the run starts.
  ScriptReplay(std::span<const ScriptEvent> events, std::array<float, 2> size, float scale)
      : m_events(events), m_size(size), m_resize_base(size), m_scale(scale) {}

  // Applies every event not yet applied whose time is at most `time` + 1e-9.
  // Script errors (a key no element has) end the program with status 2.
  void apply_due(double time, WindowFrames& frames);

  // One event at a point already resolved (window points), as a desktop
  // run delivers it after choosing the window.
  void deliver(const ScriptEvent& event, std::array<float, 2> at, WindowFrames& frames);

  // "--pointer": primary presses are kept as ripples from now on.
  void keep_ripples() { m_keep_ripples = true; }
  const std::vector<PointerRipple>& ripples() const { return m_ripples; }

  // "--keys": key presses, chords and typing are captioned from now on.
  void keep_keycaps() { m_keycaps.emplace(); }
  KeyCaptionLog* keycaps() { return m_keycaps ? &*m_keycaps : nullptr; }

  void set_app(ReplayApp app) { m_app = std::move(app); }

  // Where the last drag out of the window was dropped, if one was.
  std::optional<std::array<float, 2>> drag_out_drop() const { return m_drag_out_drop; }

  // The viewport after the scripted resizes so far.
  std::array<float, 2> size() const { return m_size; }
  // The window was resized by other means (the application's own resize).
  void set_size(std::array<float, 2> size) { m_size = size; }

 private:
  void apply(const ScriptEvent& event, WindowFrames& frames);
  void app_event(const ScriptEvent& event, WindowFrames& frames);
  void caption(const ScriptEvent& event, WindowFrames& frames);

  std::span<const ScriptEvent> m_events;
  std::size_t m_next = 0;
  std::array<float, 2> m_last_press{0, 0};
  std::array<float, 2> m_size, m_resize_base;
  float m_scale;
  bool m_keep_ripples = false;
  std::vector<PointerRipple> m_ripples;
  std::optional<KeyCaptionLog> m_keycaps;
  ReplayApp m_app;
  std::optional<std::array<float, 2>> m_drag_out_drop;
};

}  // namespace oskel
