#pragma once
// WindowRequests: how code the window calls (handlers, callbacks, posted
// closures, the focus hook) tells the window what it wants done. One record
// is made empty per batch of calls, applied, and merged into the window's
// pending record; the next frame consumes what is left. Lists append on
// merge, single values are replaced by the newer present value, flags OR.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel-motion/curve.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/popup_menu.h"
#include "oskel-runtime/selection_request.h"
#include "oskel/pointer_records.h"
#include "oskel/selection_value.h"

namespace oskel {

struct WindowRuntimeCore;
struct WindowRequests;
struct HandlerContext;
struct StateAccess;

// A one-shot callback the requester can still withdraw by emptying the slot.
template <class F>
using SharedSlot = std::shared_ptr<std::optional<std::function<F>>>;

// The answer to a clipboard read: the content, and a fresh request record
// through which the callback asks the window for what follows.
using ClipboardReadCallback = std::function<void(const ClipboardContent&, WindowRequests&)>;

// The element a query found: copies of its path and key.
struct ElementHit {
  std::string path;
  std::optional<std::string> key;
  bool operator==(const ElementHit&) const = default;
};

// A query's answer: none when the target names nothing or nothing visible
// lies under the point. The callback reaches the state as event handlers
// do, and queues what it asks next into the record being answered.
using ElementQueryCallback = void(const StateAccess& access, HandlerContext& context,
                                  const std::optional<ElementHit>& hit, WindowRequests& requests);
// Which element lies under a point of the window (points), or which node of
// the subtree of `target` (a key or key path) does.
struct ElementQuery {
  std::optional<std::string> target;
  SharedSlot<ElementQueryCallback> callback;
  float x = 0, y = 0;
  // Nodes painted fully transparent count too.
  bool include_hidden = false;
};

// A text flight's source or landing, by key. The flight words belong to the
// view: the runtime hands them through to the flight and its landing
// unchanged, and a landing takes the waiting flight whose words it repeats.
struct TextFlightRequest {
  std::string key;
  std::array<uint64_t, 3> flight{};
};

// Scroll so that the element `key` names becomes visible: the least
// distance, or `center`ed; `scope` must be a segment of the element's
// parent path when given.
struct RevealRequest {
  std::string key;
  std::optional<std::string> scope;
  bool center = false;
  bool animate = false;
};

// Scroll the viewport around the element `key` to the end of its content.
struct ScrollToEndRequest {
  std::string key;
  bool animate = false;
};
// Scroll the viewport around `key` by `count` pages of 0.9 viewport.
struct PageScrollRequest {
  std::string key;
  int32_t count = 0;
};
// Scroll the viewport around `key` to an offset on either axis, or, with
// `align_top`, so that the element's top sits `y` below the viewport's top.
struct ScrollToRequest {
  std::string key;
  std::optional<float> x;
  std::optional<float> y;
  bool animate = false;
  float duration = 0.32f;
  float bounce = 0;
  bool align_top = false;
};

struct LinkRequest {
  std::string url;
  uint64_t word = 0;
};

// Hide or close the window, or quit the whole program (its event loop ends
// after this frame); two requests combine to the stronger one, so a later
// hide never weakens a close or a quit.
enum class WindowDismissal : uint8_t { none = 0, hide = 1, close = 2, quit = 3 };

// A spring: duration in seconds and bounce.
struct SpringRequest {
  float duration = 0;
  float bounce = 0;
  bool operator==(const SpringRequest&) const = default;
};

// What a size request carries: a new window size in points, or only new
// flags.
enum class SizeRequestKind : uint8_t { flags_only = 0, size = 1 };

struct WindowSizeRequest {
  SizeRequestKind kind = SizeRequestKind::size;
  float width = 0, height = 0;
  std::optional<SpringRequest> animation;  // the window fills this in
  bool animate = false;
  bool keep = false;
};

// One request cell: the requester keeps a reference and may empty it; the
// window takes the value out when it applies the record.
template <class T>
using RequestCell = std::shared_ptr<std::optional<T>>;

struct FileDialogCall {
  FileDialogRequest request;
  // Runs against the window's state (see `completion`).
  std::function<void(const StateAccess&, const FileDialogResult&, WindowRequests&)> callback;
};

struct PlaygroundMessage {
  std::optional<std::string> text;
  std::vector<uint8_t> bytes;
};

// The input method state: tag 0, 1 or 2 (none) with its payload.
// How much of the input-method state a request carries: the two words and
// the second byte only, all of it, or nothing.
enum class TextInputTag : uint8_t { partial = 0, whole = 1, none = 2 };
struct TextInputState {
  TextInputTag tag = TextInputTag::none;
  std::array<uint64_t, 2> words{};
  uint32_t word = 0;
  std::array<uint8_t, 2> bytes{};
};

// One sample for a trace channel: its name, kind ("level", "phase" or
// "position") and value.
struct TraceValue {
  std::string channel;
  std::string kind;
  float value = 0;
  bool operator==(const TraceValue&) const = default;
};

// What handlers traced while the window records traces: the frame copies it
// into the window's trace log and motion trace.
struct RequestTrace {
  std::vector<std::string> lines;
  std::vector<TraceValue> values;
};

// Why a window wants a later frame. The application names its own keys;
// `none` is a one-off wake that ends when it is reached.
enum class WakeKey : uint32_t { none = 0 };

// The runtime's own reasons, above any the application names: each wants a
// whole frame when reached, not the application's tick alone.
enum class RuntimeWake : uint32_t {
  caret_blink = 0x8000'0001u,  // the caret's next turn on or off
  hover_delay,                 // the first delayed hover change that falls due
  input_help,                  // the help bubble under a still pointer
  // The next frame of springs the GPU carries: the quiet step moves them on
  // and only they are drawn, not a whole frame.
  gpu_springs,
};
inline constexpr uint32_t kFirstRuntimeWake = 0x8000'0000u;

template <typename E>
constexpr WakeKey wake_key(E reason) {
  return static_cast<WakeKey>(static_cast<uint32_t>(reason));
}

enum class WakeChange : uint8_t {
  request,  // a frame after the duration; replaces the key's pending deadline
  end,      // the reason is gone: the key's pending deadline is dropped
};

// A timer request: a duration of seconds and nanoseconds, and its reason. A
// keyed reason holds at most one pending deadline, however often it asks.
struct WakeAfter {
  uint64_t seconds = 0;
  uint32_t nanos = 0;
  WakeKey key = WakeKey::none;
  WakeChange change = WakeChange::request;
};

struct WindowRequests {
  // Context, never merged.
  InputTime input_time;
  std::array<uint8_t, 5> modifiers{};
  // The window's selection when the record was made; none when nothing is
  // selected.
  std::shared_ptr<const TextSelection> selection;

  // The animation in force while the handler runs (context, never merged).
  std::optional<SpringRequest> spring;
  // The desktop's activation token of a global shortcut press, only while
  // that shortcut's callback runs (context, never merged).
  std::optional<std::string> activation_token;

  // Lists.
  std::vector<SharedSlot<void(const ClipboardContent&, WindowRequests&)>> clipboard_reads;
  std::vector<ElementQuery> element_queries;
  std::vector<TextFlightRequest> text_flights;
  std::vector<TextFlightRequest> aux_requests;
  std::vector<RevealRequest> reveals;
  std::vector<ScrollToEndRequest> scroll_to_end;
  std::vector<PageScrollRequest> page_scrolls;
  std::vector<ScrollToRequest> scroll_to;
  std::vector<std::string> sticky_keys;
  // Elements (paths or key paths) the next commit keeps where they show now.
  std::vector<std::string> anchor_keys;
  std::vector<WakeAfter> wake_after;
  std::vector<LinkRequest> links;
  std::vector<PlaygroundMessage> playground_messages;
  std::vector<RequestCell<PopupMenuRequest>> popup_menus;
  std::vector<RequestCell<FileDialogCall>> file_dialogs;
  std::vector<std::string> messages;  // for the tooling's desktop model
  // Present (and empty in a new record) only while the window records
  // traces, so that nothing is built for a log no one reads (trace_line).
  std::optional<RequestTrace> trace;

  // Single values.
  std::optional<ClipboardContent> clipboard_write;
  // A change of the selection; with the flag the frame repaints the
  // selection at once and drops the change records that would follow.
  std::optional<SelectionRequest> virtual_selection;
  bool virtual_selection_flag = false;
  std::optional<std::string> title;
  std::optional<std::pair<std::string, std::string>> font_config;
  std::optional<std::array<float, 2>> pointer_context;
  std::array<uint64_t, 7> pointer_context_words{};
  std::optional<uint64_t> handle_slot;
  std::optional<bool> glyph_mode;
  std::optional<bool> linear_surface;
  std::optional<WindowSizeRequest> size;
  WindowDismissal dismissal = WindowDismissal::none;
  // Minimise the window (a decorated one whose title bar offers it).
  bool minimize = false;

  // Flags and the rest.
  bool forget_sensitive_copy = false;
  bool paste = false;
  bool messages_sent = false;
  bool copy_selection = false;
  bool blur = false;
  bool host_flag = false;
  bool frame_flag_a = false, frame_flag_b = false, frame_flag_c = false;
  std::optional<bool> host_option;  // none < false < true
  TextInputState text_input_state;
  std::optional<std::string> focused_item_key;
  // Carried with the record for the code that runs with it, never merged:
  // the older record keeps its own.
  std::optional<std::string> local_text_a;
  struct PressInfo {
    uint32_t word = 0;
    std::array<uint64_t, 2> words{};
    bool operator==(const PressInfo&) const = default;
  } press_info;
  uint32_t dispatch_word_high = 0xFFFFFFFF;
  uint32_t dispatch_word = 0;  // the pressed button: kind, then value << 16
  bool dispatch_flag = false;
  // The step an on_drag handler runs for (phase, click count); never merged.
  std::optional<DragData> drag;
  // Where a file drag is while a drop callback runs; never merged.
  DragPosition drag_position;
  bool key_repeat = false;
  uint8_t key_byte = 0xFF;

  // What the commit reads (apply entry).
  std::optional<std::pair<float, float>> transition_override;  // duration, bounce
  // Replaces every node's spring for its colours only.
  std::optional<std::pair<float, float>> color_spring_override;  // duration, bounce
  // Moves every node's frame with this transition instead of its spring.
  std::optional<Transition> presence_override;
  bool instant = false;
  bool reset = false;
  bool skip_motion = false;
  // Frames already animating keep going to their new place; the others jump.
  bool settle_frames = false;
  // Viewports pinned to their ends glide to where the commit moved the end
  // instead of jumping there (not with `instant`).
  bool scroll_flag = false;
  // Set by the frame for a commit that follows a change of layout alone:
  // the view of the last commit may be laid out again instead of built.
  // The commit takes either byte the same way.
  bool relayout_only = false;
  bool relayout_only_kept = false;

  // The button of the press or drag an on_press or on_drag handler runs for.
  PointerButton pointer_button() const {
    return {static_cast<PointerButtonKind>(dispatch_word & 0xFFFF),
            static_cast<uint16_t>(dispatch_word >> 16)};
  }
  void set_pointer_button(PointerButton button) {
    dispatch_word = static_cast<uint32_t>(button.kind) | (uint32_t{button.value} << 16);
  }
};

// A new record: everything empty, the input time from the current input time.
WindowRequests window_requests_new();
// The same for a hook of this window: also the window's modifier state and
// its current selection.
WindowRequests window_requests_new(WindowRuntimeCore& runtime);
// Merges `src` behind `dst`, field by field.
void merge_window_requests(WindowRequests& dst, WindowRequests src);
// Whether a posted closure's record must be applied even when it returned false.
bool window_requests_have_content(const WindowRequests& requests);

}  // namespace oskel
