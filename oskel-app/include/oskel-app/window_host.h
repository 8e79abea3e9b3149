#pragma once
// The host of one window kind: it owns the window's runtime (its frame
// side), creates the OS window with its GPU surface and renderer when the
// window is first shown, draws and paces its frames, and carries its
// events, posted work and lifecycle. UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "oskel-app/any_host.h"
#include "oskel-app/file_drag_pointer.h"
#include "oskel-app/frame_clock.h"
#include "oskel-app/frame_observer.h"
#include "oskel-app/incoming_urls.h"
#include "oskel-app/native_menu.h"
#include "oskel-app/pacing.h"
#include "oskel-app/pointer_bridge.h"
#include "oskel-app/popup_host.h"
#include "oskel-app/spawner.h"
#include "oskel-app/surface_stats.h"
#include "oskel-app/trace_writer.h"
#include "oskel-app/unchanged_frame.h"
#include "oskel-app/window_clipboard.h"
#include "oskel-app/window_hooks.h"
#include "oskel-app/window_shortcuts.h"
#include "oskel-app/window_spec.h"
#include "oskel-platform/file_dialog.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/input_method.h"

namespace oskel {

class PresentFeedback;

// What the runner gives the host besides the runtime.
struct HostSetup {
  std::string key;
  WindowSpec spec;  // its `make_frames` already used
  WindowOptions options;
  std::optional<OnCreated> on_created;
  std::shared_ptr<WindowHandle> handle;
  std::optional<UrlRegistration> url_registration;  // released with the host
  bool keeps_app_running = true;
  ToolingOptions tooling;
  // The initial logical size ("--size", else the window spec's default size).
  LogicalSize initial_size;
  // The minimum inner size when the options give none.
  std::optional<LogicalSize> fallback_min_size;
  // Called after every creation of the OS window.
  std::function<void(const std::shared_ptr<WindowHandle>&)> on_every_creation;
};

class WindowHost final : public AnyHost {
 public:
  WindowHost(HostSetup setup, std::unique_ptr<WindowFrames> runtime, OpenContext context);
  ~WindowHost() override;

  void pace(kiv::window::EventLoop& loop, kiv::window::StartCause cause) override;
  std::optional<Instant> next_deadline() override;
  void start(kiv::window::EventLoop& loop) override;
  void message(kiv::window::EventLoop& loop, const WakeEvent& event) override;
  bool owns_window(kiv::window::WindowId id) const override;
  void window_event(kiv::window::EventLoop& loop, kiv::window::WindowId id,
                    kiv::window::WindowEventData& event) override;
  bool step(kiv::window::EventLoop& loop) override;
  bool is_closed() const override { return m_closed; }
  void close() override;
  void release_requests() override;
  bool keeps_app_running() const override { return m_setup.keeps_app_running; }
  HostState window_state() const override;
  bool offer_reopen(kiv::window::EventLoop& loop, bool any_window_visible) override;
  void run_if_pending(kiv::window::EventLoop& loop) override;
  void activate(kiv::window::EventLoop& loop) override;

  // The tooling's observer of this window's frames (frame_observer.h).
  void set_frame_observer(FrameObserver observer) { m_frame_observer = std::move(observer); }

  // For tests and the tooling: what the host has built.
  const std::shared_ptr<kiv::window::Window>* os_window() const;
  const SurfaceStats& stats() const { return m_stats; }
  WindowFrames& runtime() { return *m_runtime; }
  Renderer* renderer() { return m_renderer.get(); }

 private:
  struct WindowState;

  void runner_piece(kiv::window::EventLoop& loop, bool from_wake);
  // What a message of one kind does, whether the loop delivered it or the
  // host took the request from its application handle.
  void apply_window_message(kiv::window::EventLoop& loop, const WakeEvent& event);
  void raise_window();
  void run_visibility_command(kiv::window::EventLoop& loop, VisibilityRequest request);
  void show(kiv::window::EventLoop& loop, bool activate);
  // A frame tick for work that waits (a changed state, input, requests) in a
  // window whose tree exists; true when one ran.
  bool run_pending_tick(kiv::window::EventLoop& loop);
  void hide();
  // The shared window cell after a hide that let the OS window go: no
  // window, no first frame.
  void let_go_of_window_cell();
  void close_window(kiv::window::EventLoop& loop);
  // The window's `on_close`, then the platform requests it left.
  void run_close_callback();
  // Pop-up menus and file dialogs, pending or open, answered as cancelled.
  void cancel_popups_and_dialogs();
  // A window that stops presenting: no frame is waited for or planned.
  void reset_pacing();
  // The runtime hears that the pointer left and loses what it held, and
  // file drags gathered so far are dropped.
  void release_pointer();
  // The runtime's focus loss as the OS reports it, without the
  // application's focus hook (a hide, not the user, took the focus).
  void lose_focus_quietly();
  void settle_window(kiv::window::EventLoop& loop);
  void create_window(kiv::window::EventLoop& loop, std::optional<std::string> token, bool active);
  // After the creation hooks: the size they left, the position and the
  // focus.
  void sync_created_window(kiv::window::EventLoop& loop);
  // Gives the surface (and the straight-alpha converter) a new pixel size.
  void reconfigure_surface(kiv::window::PhysicalSize size);
  void show_now();
  // The first-frame hook and the launch-time warning, once.
  void report_first_present(bool late);
  // Places the window by its placement, for `size` when given (else its own).
  void place_window(kiv::window::EventLoop& loop, std::optional<LogicalSize> size = std::nullopt);
  // Drops the placement for a position a later creation uses too; a window
  // that exists goes there at once where the desktop lets it.
  void move_window(kiv::window::EventLoop& loop, kiv::window::PhysicalPosition position);
  // Replaces the options' position and the old placement, and places the
  // window by it.
  void set_placement(kiv::window::EventLoop& loop, Placement placement);
  // The runtime's idea of where the window's content sits on screen, from
  // the windowing layer (`fallback` when it cannot tell).
  void sync_window_position(kiv::window::EventLoop& loop,
                            std::optional<kiv::window::PhysicalPosition> fallback = std::nullopt);
  void merge_content_resize(const ResizeRequest& request);
  void apply_content_resize(kiv::window::EventLoop& loop);
  // Moves the size handlers asked for into the pending content resize.
  void take_size_request();
  void drop_size_animation();
  void draw(kiv::window::EventLoop& loop);
  // A paced redraw while the GPU carries the motion: steps the clocks and
  // presents the kept paint list through the springs' renderer. False when
  // the frame must run instead (the batch is then dropped).
  bool draw_gpu_motion(kiv::window::EventLoop& loop, Instant t);
  // After a paced frame that wants the next one: hands what only springs
  // move to the GPU, when it can follow all of it.
  void keep_gpu_motion(const FrameAdvance& advance);
  // Back to drawing on the CPU; the screen showed what the springs' renderer
  // drew, so the next present is whole.
  void drop_gpu_motion();
  bool holds_gpu_motion() const;
  // The next frame is drawn and presented whole, whatever the screen holds.
  void redraw_whole();
  void clear_title_bar_inset(kiv::window::Window& window);
  // The turn after a drawn frame: for one that was not presented (the
  // failure), the retry's deadline and pacing; the frame itself unless it
  // already ran; then what it asked of the platform, and the frame
  // observer hears that the turn ended.
  void drag_out_host_frame(std::optional<AcquireFailure> not_presented, bool skip_frame, Instant t);
  // The turn of a redraw answered without drawing: a window that needs a
  // frame still runs one, so that a drag's outcome or waiting input is not
  // held back until the window can draw again.
  void drag_out_host_end();
  // The frame of a turn that draws nothing: fixed frame ticks while input or
  // a drag's outcome waits, else the tick at the current time.
  void run_turn_frame();
  // Pacing after a frame, whether it was presented or found unchanged.
  void finish_frame(kiv::window::EventLoop& loop, const FrameAdvance& advance, Instant t);
  void give_back_what_the_window_let_go();
  // Keys and modifiers go to the runtime's key input; losing focus clears them.
  void keyboard_input(kiv::window::KeyEvent& event);
  void focus_changed(bool focused);
  void modifiers_changed(const kiv::window::Modifiers& held);
  void run_runtime_wake(kiv::window::EventLoop& loop, Instant now);
  // True when the window's appearance changed.
  bool update_appearance();
  // Gives the window's views the host's word for it (its windowing id).
  void hand_in_host_word(const kiv::window::Window& window);
  // Opens --trace: the tooling's motion trace, else a file with the
  // header; frame times count from `start`, the first traced frame's.
  void open_trace(Instant start);
  // --native --frames N: the window closes after its Nth presented frame.
  bool frame_limit_reached();
  void resized(kiv::window::EventLoop& loop, kiv::window::PhysicalSize size);
  void request_redraw();
  // Whether the window's `DesktopHook` draws frame after frame.
  bool hook_animating() const;
  void sync_shown();
  // The step's part of the first-frame protocol, and the frame a window
  // waiting for its first show builds on each redraw.
  void first_frame_step(kiv::window::EventLoop& loop);
  void build_hidden_first_frame();
  // The platform's input method on or off, and placed at the caret.
  void sync_input_method();
  void sync_cursor();
  // Pop-up menus (popup_menus.cpp): shows the runtime's next queued menu in
  // a window of its own, and hands its answer back to the runtime. `shown`
  // is the OS window while it is shown.
  void show_popup_menu(kiv::window::EventLoop& loop,
                       const std::shared_ptr<kiv::window::Window>* shown);
  // True when it handed an answer to the runtime.
  bool finish_popup_menu();
  // The settling leaves the queued menus for a later pass.
  bool popup_waits_for_frame();
  // Answers the clipboard gave go to the runtime; what its handlers asked
  // goes to the clipboard service.
  void clipboard_turn();
  // File dialogs (file_dialogs.cpp): starts the runtime's pending dialog
  // when none runs (over the X11 window `parent`, 0 for none), hands a finished dialog's result to
  // the runtime (true then), and drops the running one with the window.
  bool start_file_dialog(std::uint32_t parent);
  bool poll_file_dialog();
  void drop_file_dialog();

  HostSetup m_setup;
  std::unique_ptr<WindowFrames> m_runtime;
  OpenContext m_context;
  std::unique_ptr<WindowState> m_window;
  std::shared_ptr<GpuContext> m_gpu;
  std::unique_ptr<Renderer> m_renderer;
  SurfaceStats m_stats;
  std::optional<TraceWriter> m_trace;  // with the tooling's --trace
  PointerBridge m_pointer;
  FileDragPointer m_drag_pointer;
  InputMethodCache m_input_method;
  std::unique_ptr<PopupHost> m_popup;          // the open menu's window
  std::optional<WindowClipboard> m_clipboard;  // windows with an element runtime
  std::optional<NativeMenuHandle<WindowFrames, WindowRequests>> m_menu;
  std::unique_ptr<FileDialogOperation> m_dialog;  // the running dialog
  std::uint64_t m_dialog_id = 0;

  std::optional<Placement> m_placement;
  // A size the application asked for, applied by the next settling.
  std::optional<PendingResize> m_content_resize;
  // The inner size last asked of the OS window, until its next resize
  // answers it.
  std::optional<LogicalSize> m_requested_size;
  LogicalSize m_logical_size;  // as last told to the runtime

  // Lifecycle.
  bool m_started = false;
  bool m_start_done = false;  // the start's own run of posted work is over
  bool m_closed = false;
  bool m_created_once = false;
  bool m_idle = true;
  // The next present names no changed rectangles: the screen may not hold
  // the frame before (first frame, a failed present, a new size).
  bool m_present_whole = true;
  PresentedFrame m_presented;
  // First-frame protocol: the window is shown only once a frame is ready.
  // A show sets both flags; a frame built while hidden sets `ready` again
  // for the step to judge; while frames leave work behind the window waits,
  // polled, until the deadline, and then shows as it is.
  bool m_first_frame_ready = false;
  bool m_show_pending = false;
  bool m_first_frame_seen = false;
  std::optional<Instant> m_first_frame_poll_at;  // while set the wait runs
  Instant m_first_frame_deadline{};
  // A fixed-size window's size as created; its first ready frame holds it there.
  std::optional<kiv::window::Size> m_fixed_inner_size;
  // A second after creation the first present counts as late.
  std::optional<Instant> m_first_present_due;
  bool m_first_present_reported = false;
  // The most records painted since freed memory was last given back.
  std::size_t m_paint_peak = 0;
  // Pacing.
  bool m_frame_pending = false;
  bool m_pacing_redraw = false;
  // The quiet step found a wake that needs a whole frame, not the springs'.
  bool m_whole_frame_due = false;
  kiv::window::Modifiers m_held;
  FrameObserver m_frame_observer;
  std::unique_ptr<InteractionExport> m_interactions;  // with the tooling's export
  FrameTraceMaker m_trace_maker;
  std::unique_ptr<FrameTrace> m_frame_trace;  // --native --trace with the tooling
  // When the traced window's presents reached the screen.
  std::shared_ptr<PresentFeedback> m_present_feedback;
  Instant m_trace_start{};
  std::uint64_t m_frames_presented = 0;  // for the tooling's --frames limit
  // When the first input of the frame being drawn arrived.
  std::optional<Instant> m_frame_input;
  // When the window last became the active one (monotonic nanoseconds).
  std::optional<std::uint64_t> m_focus_stamp;
  // The last time a shown window was hidden (hide_stamp.h).
  std::optional<std::uint64_t> m_hide_stamp;
  std::optional<Instant> m_frame_deadline;
  // While set, a hidden window is redrawn once when the delay after it passed.
  std::optional<Instant> m_hidden_redraw_base;
  // An animating window's next frame.
  std::optional<Instant> m_next_tick;
  Duration m_retry_backoff = kRetryBackoff;
  // The wait after a surface image that did not come in time: a frame's
  // length, from the last presented frame on.
  // The commit an element-anchored menu waits to see laid out.
  std::optional<std::uint64_t> m_popup_wait_serial;
  Duration m_frame_interval = kTimeoutRetry;
  Instant m_previous_frame{};
  // The renderer made for springs the GPU moves on its own (the batch is the
  // runtime's), kept for the next batch (its format, its last use).
  std::unique_ptr<Renderer> m_spring_renderer;
  gpu::TextureFormat m_spring_format{};
  Instant m_spring_used{};
  // The application's global shortcuts, bound while the host lives; last,
  // so it goes before the window setup that holds the service.
  std::optional<ShortcutAttachment> m_shortcuts;
};

}  // namespace oskel
