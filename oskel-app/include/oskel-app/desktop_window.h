#pragma once
// DesktopWindow: how the tooling's virtual desktop ("--desktop") sees one
// window of the application. Each window kind runs inside the same process
// without an OS window; the desktop stacks and focuses the windows, routes
// scripted input to them and composites what they render. Everything runs
// on the desktop's thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"
#include "gpu/gpu.h"
#include "oskel-app/desktop_hook.h"
#include "oskel-app/displays.h"
#include "oskel-app/placement.h"
#include "oskel-runtime/input_record.h"

namespace oskel {

// What a window's requests asked of the desktop.
struct DesktopAnswer {
  bool raise = false;
  bool activate = false;
};

// Which windows the reopen event may show, and whether the window keeps
// the program running (its spawner does not mark it auxiliary).
struct LifecycleFlags {
  bool closed = false;
  bool excluded = false;    // its WindowSpec keeps it out of reopen
  bool preferred = false;   // shown by reopen when no other was hidden
  uint64_t hide_stamp = 0;  // 0: never hidden
  bool keeps_app_running = true;
};

enum class WindowInputKind : uint8_t {
  focus,
  modifiers,
  key,
  text,      // committed text
  transfer,  // a pasted transfer
  pointer_move,
  pointer_press,
  pointer_release,
  secondary_press,
  wheel,
  gesture,
  pointer_other,  // a pointer event without a position of its own
  file_drag,
};

struct ScriptEvent;

// One input event for `DesktopWindow::input`: a scripted event replayed as
// it was written, or a record the desktop made itself (file drags).
struct WindowInput {
  WindowInputKind kind = WindowInputKind::pointer_move;
  InputRecord record;
  std::shared_ptr<const ScriptEvent> script;
};

enum class Tone : uint8_t { none, dark, light };

// The desktop's texture for one window, through two views of the same
// texels: sRGB-encoding, and plain for a window that encodes its colours
// itself.
struct DesktopTarget {
  std::shared_ptr<kiv::gpu::TextureView> view;
  std::shared_ptr<kiv::gpu::TextureView> linear_view;
};

struct MotionTraceWriter;

class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;

  virtual std::string_view key() const = 0;
  virtual FrameRect frame() const = 0;  // desktop logical pixels
  virtual bool is_visible() const = 0;
  virtual bool refuses_focus() const = 0;
  virtual bool is_on_top() const = 0;
  virtual float corner_radius() const = 0;
  virtual bool has_shadow() const = 0;
  // The device features the window's `DesktopHook` needs; none without one.
  virtual FeatureWords gpu_features() const = 0;
  // Sizes and positions the window on the displays.
  virtual void place(const DisplayList& displays) = 0;
  // The window's trace starts afresh, before a run traces it.
  virtual void start_trace() = 0;

  virtual DesktopAnswer run_requests(const DisplayList& displays, double time) = 0;
  virtual bool has_pending() const = 0;
  virtual bool needs_frame() const = 0;
  virtual void tick(double elapsed) = 0;
  virtual void set_focus(bool focused) = 0;
  // At (x, y) in window logical pixels.
  virtual void input(WindowInput event, float x, float y) = 0;
  virtual void reset_clicks() = 0;
  // The centre of a keyed element in window coordinates, when it has one.
  virtual std::optional<std::array<float, 2>> link_target(std::string_view element) = 0;
  virtual std::optional<std::array<float, 2>> held_pointer_move() const = 0;
  // True when the window's shortcut service handled the chord.
  virtual kiv::Result<bool> shortcut_pressed(uint8_t key, uint8_t modifiers) = 0;

  virtual LifecycleFlags lifecycle_flags() const = 0;
  // True when the window's reopen hook handled the event.
  virtual bool reopen(bool some_visible) = 0;
  virtual bool show() = 0;  // false for a closed window
  // A scripted resize step (see `ResizeEvent`); never below 1 × 1 points.
  virtual void resize_by(float dw, float dh) = 0;
  // Queues the menu item with the window's posted work; false when the
  // window is closed or its menu has no such item, an error when the item
  // is there but cannot run (disabled, say).
  virtual kiv::Result<bool> run_menu_command(std::string_view id) = 0;
  virtual bool has_popup_menu() const = 0;
  virtual kiv::Result<void> answer_popup_menu(std::optional<std::string> item) = 0;
  virtual bool has_file_dialog() const = 0;
  virtual kiv::Result<void> answer_file_dialog(std::vector<std::string> paths) = 0;

  // Draws the window into its `width` × `height` pixel texture; a window
  // with a `DesktopHook` draws itself, given the frame's tick interval and
  // the milliseconds the frame has taken so far.
  virtual void render(const std::shared_ptr<kiv::gpu::Device>& device, const DesktopTarget& target,
                      std::uint32_t width, std::uint32_t height, double interval,
                      double step_ms) = 0;
  virtual Tone background_tone() const = 0;
  // The element tree at `seconds`, with the window's last placement; null
  // for a window that draws no element tree.
  virtual nlohmann::ordered_json tree_json(double seconds) const = 0;
  // The frame's line of the motion trace, at `time_ms` with the frame's CPU
  // time.
  virtual void motion_trace(MotionTraceWriter& sink, double time_ms, double cpu_ms) = 0;
  // The hook's line for the end of the run; none without a hook.
  virtual std::optional<std::string> hook_report(kiv::gpu::Device& device) = 0;
};

// Each window's lifecycle flags, in list order.
std::vector<LifecycleFlags> collect_lifecycle_flags(
    const std::vector<std::unique_ptr<DesktopWindow>>& windows);

}  // namespace oskel
