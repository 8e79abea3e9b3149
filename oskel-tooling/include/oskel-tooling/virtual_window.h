#pragma once
// One window of the application on the tooling's virtual desktop: its
// runtime without an OS window, its visibility and placement kept here, its
// scripted input replayed through the same runtime entries a headless run
// uses, and its frames rendered into the texture the desktop composites.

#include <memory>
#include <optional>
#include <string>

#include "json/json.h"
#include "oskel-app/desktop_window.h"
#include "oskel-app/native_menu.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"
#include "oskel-render/renderer.h"
#include "oskel-tooling/desktop_composite.h"
#include "oskel-tooling/script_replay.h"

namespace oskel {

class VirtualWindow final : public DesktopWindow {
 public:
  // The window at the size its WindowSpec gives, not yet placed; `handle`
  // is the one application code kept to it, if any; `keeps_app_running` is
  // only reported, in its lifecycle flags.
  VirtualWindow(std::string key, WindowSpec spec, std::unique_ptr<WindowFrames> frames, float scale,
                std::shared_ptr<WindowHandle> handle = nullptr, bool keeps_app_running = true);
  // The window a spawner built for the desktop, at the desktop's scale.
  VirtualWindow(BuiltWindow built, float scale);

  std::string_view key() const override { return m_key; }
  FrameRect frame() const override;
  bool is_visible() const override { return m_visible; }
  bool refuses_focus() const override { return m_spec.options.click_through; }
  bool is_on_top() const override { return m_spec.options.always_on_top; }
  float corner_radius() const override;
  bool has_shadow() const override { return m_spec.has_shadow.value_or(true); }
  FeatureWords gpu_features() const override;
  // At its requested position, else centred on the primary display; a
  // physical size is divided by the scale of the display it lands on.
  void place(const DisplayList& displays) override;
  // Its tooling event list starts empty.
  void start_trace() override;

  DesktopAnswer run_requests(const DisplayList& displays, double time) override;
  // Posted work, requests sent to its handle, or a close a handler asked
  // for that `run_requests` has not carried out yet.
  bool has_pending() const override;
  // The runtime's work, or a file dialog a handler asked for that the
  // requests have not opened yet.
  bool needs_frame() const override;
  void tick(double elapsed) override;
  void set_focus(bool focused) override;
  void input(WindowInput event, float x, float y) override;
  // The pointer went to another window: a press back here starts a new count.
  void reset_clicks() override;
  std::optional<std::array<float, 2>> link_target(std::string_view element) override;
  // Where the pointer went while a drag out of the window held its moves
  // back; until a move reaches the window again.
  std::optional<std::array<float, 2>> held_pointer_move() const override { return m_held_move; }
  kiv::Result<bool> shortcut_pressed(uint8_t key, uint8_t modifiers) override;
  LifecycleFlags lifecycle_flags() const override;
  bool reopen(bool some_visible) override;
  bool show() override;
  void resize_by(float dw, float dh) override;
  kiv::Result<bool> run_menu_command(std::string_view id) override;
  bool has_popup_menu() const override;
  kiv::Result<void> answer_popup_menu(std::optional<std::string> item) override;
  bool has_file_dialog() const override;
  kiv::Result<void> answer_file_dialog(std::vector<std::string> paths) override;
  // Dark or light by the luminance of the root's background; none while it
  // is see-through.
  Tone background_tone() const override;

  void render(const std::shared_ptr<kiv::gpu::Device>& device, const DesktopTarget& target,
              std::uint32_t width, std::uint32_t height, double interval, double step_ms) override;
  kiv::json::Json tree_json(double seconds) const override;
  void motion_trace(MotionTraceWriter& sink, double time_ms, double cpu_ms) override;
  std::optional<std::string> hook_report(kiv::gpu::Device& device) override;

  WindowFrames& frames() { return *m_frames; }
  const std::optional<kiv::json::Json>& placed() const { return m_placed; }

 private:
  void apply_placement(const DisplayList& displays, const Placement& placement, double time);
  void apply_visibility(VisibilityRequest request, DesktopAnswer& answer);
  // Tells the runtime where the window now is; a move reports the elements'
  // screen rectangles again.
  void record_origin();
  // Tells the runtime the window's size.
  void resized();
  void drop_content_resize();
  void hide();
  void close();
  // Closes asked for by handlers, and the pop-up menus and file dialog
  // they left; a few passes, since each may ask for more.
  void popup_passes();

  std::string m_key;
  WindowSpec m_spec;
  // The application's menu, which scripts choose from; detached with the window.
  std::optional<NativeMenuHandle<WindowFrames, WindowRequests>> m_menu;
  std::unique_ptr<WindowFrames> m_frames;
  std::shared_ptr<WindowHandle> m_handle;
  float m_scale;
  std::array<float, 2> m_position{};
  std::array<float, 2> m_size{};
  std::array<float, 2> m_resize_base{};  // the size a scripted resize began at
  bool m_visible = false;
  bool m_closed = false;
  std::uint64_t m_hide_stamp = 0;
  bool m_keeps_app_running;
  double m_time = 0;
  ScriptReplay m_replay;
  // The shortcut service its WindowSpec names, attached without a backend: scripted
  // chords are pressed on it, and the work it posts runs after the press.
  std::vector<std::function<void()>> m_shortcut_work;
  std::optional<ShortcutAttachment> m_shortcuts;
  std::unique_ptr<Renderer> m_renderer;
  std::optional<kiv::json::Json> m_placed;
  std::optional<std::array<float, 2>> m_held_move;
};

}  // namespace oskel
