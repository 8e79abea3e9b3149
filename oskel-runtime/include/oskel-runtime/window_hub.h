#pragma once
// What a window keeps for the way in and out of its handlers: the input
// trace, finished drags out of the window, the decline counter, the pop-up
// and file-dialog queues, the clipboard, link, dismissal and size state
// that applied requests leave for the host, and the deferred tick.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/synthetic_events.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/handlers.h"
#include "oskel/state_access.h"

namespace oskel {

struct WindowRuntimeCore;
class ClipboardStore;

// Where the tooling's trace of a window stands, (1, 0, 0) whenever a fresh
// trace starts: the number of the line the next frame writes, the events
// recorded into the trace, and those its lines have carried out.
struct TraceCounters {
  uint64_t next_line = 1;
  uint64_t recorded = 0;
  uint64_t written = 0;
  bool operator==(const TraceCounters&) const = default;
};

// The input trace: lines while the switch is on (bounded), and an unbounded
// copy while the tooling's recorder is attached.
struct InputTrace {
  bool trace_on = false;
  std::vector<std::string> trace_log;
  std::optional<std::vector<std::string>> recorder_events;
  TraceCounters counters;
  // The channel values handlers traced in the latest frame, while the
  // trace is active; the tooling's trace writer reads them after the frame.
  std::vector<TraceValue> frame_values;

  bool active() const { return trace_on || recorder_events.has_value(); }
};

// One measured handler run: the two identifiers and export name that watch
// it, and its class (1 hover-like, 2 continuous, 3 discrete).
struct InteractionSample {
  uint64_t first_id = 0, second_id = 0;
  std::string name;
  uint8_t klass = 0;
  // Where it happened: the surface (the large keyed element around the
  // target), the active focus scope and the target ("window" when none).
  std::string description = {};
  // The element path the input went to; none for the window itself.
  std::optional<std::string> target = {};
};

// (first node index, node count) runs of retained nodes a commit reused.
using ReuseSpans = std::vector<std::pair<uint64_t, uint64_t>>;

// The window's open interaction: when it started, the earliest input time
// among its samples, the total handler time and the highest-class sample.
struct InteractionRecorder {
  std::vector<InteractionSample> watched;
  bool open = false;
  InputTime first_start_time;
  InputTime earliest_time;
  double handler_ms = 0;
  InteractionSample dominant;
  // What the last commit of an open interaction reused unchanged, so its
  // report can tell the rebuilt nodes apart; emptied when it is exported.
  ReuseSpans reuse_spans;
  // What the window's profiled frames cost since the frame began, for the
  // interaction that frame closes.
  FrameCost frame_cost;
};

// What the window asks of the PRIMARY selection, in the order it asks.
struct PrimarySelectionRequest {
  enum class Kind : uint8_t {
    write,  // content: the text now selected
    read,   // target: the field a middle-button paste goes to
  };
  Kind kind = Kind::write;
  std::optional<ClipboardContent> content;
  std::optional<std::string> target;
};

struct WindowHub {
  InputTrace trace;
  // Handler timings while interaction export is on.
  InteractionRecorder interaction_recorder;

  // Drags out of the window that ended with a known outcome; whoever learns
  // the outcome pushes here (UI thread), the next frame delivers them. The
  // merge counter: drags out the window's input has started and not ended.
  std::shared_ptr<SyntheticEventCell> finished_drag_outs = std::make_shared<SyntheticEventCell>();
  uint64_t open_drag_outs = 0;

  // The application state handlers receive (set by bind_app_state).
  StateRef app_state;
  // The state lazily built rows are handed (`VirtualRowSource`); null: the
  // application state. The playground sets it while its stage shows an
  // entry with a state of its own.
  StateRef row_state;
  // A second state pointer handlers may ask for (the playground's, while it
  // is open); null otherwise.
  StateRef secondary_state;
  // Hover-change handlers of hovered elements that left the tree (also
  // those parked while their element is rebuilt): they still hear "left".
  std::vector<std::pair<std::string, EventHandler>> orphan_hover_handlers;
  float drag_carried = 0;
  // The keys under the pointer, innermost last (the hover list).
  std::vector<std::string> hovered_keys;

  // Window focus as the OS reported it (none before the first report), and
  // the application's hook for its changes.
  std::optional<bool> recorded_focus;
  bool focus_loss_handled = false;
  bool hover_enter_suppressed = false;
  std::function<void(WindowRuntimeCore&, bool focused, WindowRequests&)> focus_hook;

  uint64_t decline_counter = 0;
  bool live_refresh = false;

  PopupQueue popups;

  uint64_t next_dialog_id = 0;
  std::vector<std::pair<
      uint64_t, std::function<void(const StateAccess&, const FileDialogResult&, WindowRequests&)>>>
      dialog_callbacks;
  std::optional<FileDialogRequest> pending_dialog;  // the one dialog that may be open
  bool overlay = false;                             // overlay windows cannot open file dialogs

  // Clipboard requests of the frame's handlers, kept until the host's flush
  // hands them on: a clear, then the copy, then the paste, then the reads,
  // so a paste asked after a copy gets what was copied.
  std::optional<ClipboardContent> pending_write;
  // A paste asked for, with the focus it was asked under (none: nothing
  // focused, for the window's own paste handler).
  std::optional<std::optional<std::string>> pending_paste;
  bool clear_requested = false;
  // Clipboard reads handlers asked for: their callbacks in id order, and
  // the ids not yet sent to the clipboard service. The first id is 1.
  uint64_t next_clipboard_read_id = 0;
  std::vector<std::pair<uint64_t, ClipboardReadCallback>> clipboard_read_callbacks;
  std::vector<uint64_t> queued_reads;
  std::vector<PrimarySelectionRequest> primary_requests;
  // A clipboard of the window's own, for runs without a desktop clipboard:
  // its requests are answered from it instead of by the clipboard service.
  std::shared_ptr<ClipboardStore> clipboard_store;
  // The text last offered as the PRIMARY selection; forgotten when nothing is
  // selected, so selecting the same text again offers it again.
  std::optional<std::string> primary_offered;

  // Links to open: the desktop host's opener opens them; without one
  // (headless and scripted runs) they are recorded.
  std::function<std::optional<std::string>(std::string_view url)> url_opener;
  std::vector<std::string> opened_urls;

  WindowDismissal dismissal = WindowDismissal::none;
  bool minimize_request = false;  // taken by the host's settling
  std::optional<WindowSizeRequest> size;
  bool no_animation = false;
  bool glyph_mode = false;
  std::optional<std::pair<std::string, std::string>> font_config;
  bool linear_surface = false;
  std::vector<std::string> desktop_outbox;
  bool in_desktop = false;

  // The host's deferred tick and the frame's carried copy of it.
  std::optional<double> deferred_tick;
  std::optional<double> carried_tick;
};

}  // namespace oskel
