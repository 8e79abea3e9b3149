#pragma once
// How a window's OS pointer events reach its runtime: positions in physical
// pixels become window points, buttons are pressed where the pointer last
// was, a file drag's per-file reports are gathered into one list, and after
// each event the window gets the cursor its runtime chose. Presses on the
// window's move band move or maximise the window; a drag out of the window
// starts at the next move, and the host hands it to the desktop.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel-app/cursor_service.h"
#include "oskel-runtime/window_runtime.h"
#include "window/events.h"
#include "window/window.h"

namespace oskel {

class PointerBridge {
 public:
  // True when the event concerned the pointer and the runtime has input
  // waiting for a frame.
  bool event(WindowRuntimeCore& runtime, const std::shared_ptr<kiv::window::Window>& window,
             const kiv::window::WindowEventData& event, float scale);
  // Delivers a gathered file drag report; the host calls it once the
  // window's queued events are through.
  bool flush(WindowRuntimeCore& runtime);
  // Forgets the gathered file reports: a hidden window takes no drop.
  void discard_files() { m_batches.clear(); }
  // The drag out of the window the last event started, for the host to
  // hand to the desktop.
  std::optional<DragOutRequest> take_started_drag() {
    return std::exchange(m_started, std::nullopt);
  }
  // Brings the platform cursor in line with what lies under the pointer
  // now: the host calls it after every event and after every frame, since a
  // key, a focus change or a commit can change it under a still pointer.
  // Cheap when nothing changed (the service keeps the last cursor set).
  void update_cursor(WindowRuntimeCore& runtime, const std::shared_ptr<kiv::window::Window>& window,
                     float scale, bool focused);

 private:
  void window_move(WindowRuntimeCore& runtime, kiv::window::Window& window);
  bool start_drag_out(WindowRuntimeCore& runtime);

  // The device's button times on a clock that does not wrap: the first
  // one starts it at the runtime's time, later ones add what passed since.
  double device_seconds(WindowRuntimeCore& runtime, uint32_t time_ms);

  std::optional<std::array<float, 2>> m_position;             // window points
  std::optional<std::pair<uint32_t, double>> m_device_clock;  // last ms, its seconds
  // File reports since the last flush, in arrival order: one of another
  // kind than the last batch's starts a new batch, so a drop followed by a
  // new drag's hover hands on both.
  enum class Batch : uint8_t { hover, drop };
  struct FileBatch {
    Batch kind = Batch::hover;
    std::array<float, 2> at{};  // window points
    std::vector<std::string> items;
  };
  FileBatch& file_batch(Batch kind);
  std::vector<FileBatch> m_batches;
  WindowCursorState m_cursor = default_cursor_image();
  // One target per window, so a newer choice finds the request it replaces.
  std::shared_ptr<WindowCursorTarget> m_cursor_target;
  std::optional<DragOutRequest> m_started;
};

}  // namespace oskel
