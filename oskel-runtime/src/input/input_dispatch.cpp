/*
 * Routes pending input records to the element handlers they name and gathers what those handlers
 * ask of the window. apply_input_record wraps dispatch_input_record with optional timing, and the
 * dispatch picks a path by the payload's type. The usual path finds the element, makes a fresh
 * request record, calls a copy of the handler and ends in finish, which merges the requests into
 * the frame's and says whether the record counts as handled. Drag steps share one carried value in
 * the hub, so they have to be dispatched in the order they happened.
 */
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/playground_stage.h"

#include <algorithm>
#include <chrono>

#include "input/fields/text_pointer.h"
#include "input/focus/modal_dismiss.h"
#include "input/held_actions.h"
#include "input/pointer/link_activation.h"
#include "oskel-runtime/drop_targets.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/file_dialogs.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/gestures.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_sequence.h"
#include "oskel-runtime/window_route.h"

namespace oskel {

namespace {

// The three payloads that go through apply_key_record; key edits and pastes take the text input
// path instead.
template <class T>
constexpr bool is_key_record =
    std::is_same_v<T, input::KeyEvent> || std::is_same_v<T, input::QueuedKey> ||
    std::is_same_v<T, input::KeyRelease>;

// Indexed by the numeric value of the drag phase, so the order has to match that enum.
constexpr const char* kPhaseNames[] = {"Down", "Move", "Up"};
// Indexed by the numeric value of the drag outcome; the same number is what on_drag_end receives.
constexpr const char* kOutcomeNames[] = {"Copied", "Moved", "Linked", "Cancelled"};

// The handler slot and argument of a pointer kind, after the common frame.
struct Call {
  // Borrowed from the record, which has to outlive the call.
  const std::string* key = nullptr;
  // A pointer to member, so that one lookup serves all the pointer kinds: the kind decides which
  // handler of the found element is read.
  EventHandler ElementProps::*slot = nullptr;
  Point point;
  const char* line = nullptr;  // written before the call when a handler exists
  std::optional<PointerButton> button = std::nullopt;  // handed to on_press and on_drag
  // For the kinds whose record carries it.
  Point window_point{};
};

// Two flags because a handler that ran and answered false is not the same as no handler at all:
// the first is {true, true} and counts as a decline, the second is {false, false} and leaves no
// trace.
struct Outcome {
  bool called = false;
  bool declined = false;
};

// Runs one handler with `point` as its argument and turns its answer round: true from the handler
// means not declined. The context points at the caller's `requests`, so whatever the handler asks
// for is there when this returns. An empty handler gives the not-called outcome.
Outcome call_handler(WindowRuntimeCore& runtime, const EventHandler& handler, Point point,
                     WindowRequests& requests, Point window_point = {}) {
  if (!handler) return {};
  EventHandler held = handler;  // the handler may replace its own slot
  HandlerContext context{&requests, window_point};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {point}, &context};
  const bool taken = held(access, context, point);
  return {true, !taken};
}

// Resolves a record's key to the props of an element that may hear input, or null. The pointer
// belongs to the retained node, so it must not be kept across a change of the tree; the callers
// copy the handler out of it before they run it.
const ElementProps* find_props(WindowRuntimeCore& runtime, const std::string& key) {
  // Records name their element by its path: the path map answers at once;
  // a key query that is not a whole path goes through the key index.
  std::optional<uint32_t> index;
  if (const auto id = runtime.tree.path_ids.find(key); id != runtime.tree.path_ids.end()) {
    const auto at = runtime.tree.id_to_index.find(id->second);
    // The node has to carry the same id as the map entry. If it does not, or the node is taken,
    // the search goes on below instead of answering with another element's props.
    if (at && *at < runtime.tree.nodes.size() && runtime.tree.nodes[*at].node_id == id->second &&
        !runtime.tree.nodes[*at].taken) {
      index = at;
    }
  }
  if (!index) {
    // The key index is used when it could be prepared for the present tree generation; otherwise
    // the nodes are searched directly for the same key.
    const bool indexed = key_index_prepare(runtime.tree.key_index, runtime.tree.nodes,
                                           runtime.tree.tree_generation, 1);
    index = indexed ? key_index_lookup(runtime.tree.key_index, runtime.tree.nodes, key)
                    : find_node_by_key_path(runtime.tree.nodes, key);
  }
  if (!index) return nullptr;
  // An element on its way out, or one the scene does not show yet, hears
  // nothing; another of the same path may stand beside it.
  if (is_in_exiting_subtree(runtime, *index) || !node_shown_to_root(runtime, *index)) {
    index = node_by_key(runtime, key);
    if (!index) return nullptr;
  }
  const RetainedNode& node = runtime.tree.nodes[*index];
  return node.props ? &*node.props : nullptr;
}

// Null stands for a missing element as well as for an empty slot, so a caller needs one test. The
// result points into the element's props and is good for as long as they are.
const EventHandler* find_slot(WindowRuntimeCore& runtime, const std::string& key,
                              EventHandler ElementProps::*slot) {
  const ElementProps* props = find_props(runtime, key);
  if (!props) return nullptr;
  const EventHandler& handler = props->*slot;
  return handler ? &handler : nullptr;
}

// The end of the common frame: a declined pointer record keeps its lists but
// not its pointer context, handle or frame flags, and counts as a decline.
bool finish(WindowRuntimeCore& runtime, Outcome outcome, WindowRequests requests,
            WindowRequests& frame, bool decline_applies) {
  // No handler ran, so the request record is dropped whole and nothing is counted.
  if (!outcome.called) return false;
  // A record is declined by the handler's answer or by the flag set in its requests. With
  // decline_applies false, as for clipboard replies and dropped files, neither is looked at and
  // the record stays handled.
  const bool declined = decline_applies && (outcome.declined || requests.dispatch_flag);
  // Cleared before the merge in both cases, since it speaks about this one record and not about
  // the frame.
  requests.dispatch_flag = false;
  if (declined) {
    requests.frame_flag_a = requests.frame_flag_b = requests.frame_flag_c = false;
    requests.pointer_context.reset();
    requests.handle_slot.reset();
  }
  merge_window_requests(frame, std::move(requests));
  if (declined) {
    // The caller gets the same false as when nobody listened; the counter and the refresh flag are
    // what tells the two apart.
    runtime.hub.decline_counter += 1;
    runtime.hub.live_refresh = true;
    return false;
  }
  return true;
}

// The shared path of moves, hovers, presses and drags. `drag` is given for drag records alone: a
// copy goes into the requests, where the handler can read the step and change its carried value.
bool dispatch_pointer(WindowRuntimeCore& runtime, const Call& call, WindowRequests& frame,
                      DragData* drag = nullptr) {
  const EventHandler* handler = find_slot(runtime, *call.key, call.slot);
  if (!handler) return false;
  // Written after the lookup, so a press that no handler hears does not show in the trace.
  if (call.line) trace_input_format(runtime.hub.trace, "{}{}", call.line, *call.key);
  WindowRequests requests = window_requests_new(runtime);
  if (call.button) {
    requests.set_pointer_button(*call.button);
  }
  if (drag) {
    requests.drag = *drag;
    // Set before the call, so that finish takes it away again when the handler declines the move.
    if (drag->phase == DragPhase::move) requests.frame_flag_a = true;
  }
  Outcome outcome = call_handler(runtime, *handler, call.point, requests, call.window_point);
  if (drag) {
    // What the handler left in the carried value goes to the drag's next step.
    if (requests.drag) runtime.hub.drag_carried = requests.drag->carried;
    if (drag->phase != DragPhase::move) {
      trace_input_format(runtime.hub.trace, "drag {} {}",
                         kPhaseNames[static_cast<int>(drag->phase)], *call.key);
    }
  }
  return finish(runtime, outcome, std::move(requests), frame, true);
}

// Looks for a handler in three places, in this order: the live element, the parked list, and, for
// a leave, a node of the same path that find_props turned away. The handler reads the direction
// from the point's x, which is 1 when the pointer arrives and 0 when it leaves.
bool dispatch_hover_change(WindowRuntimeCore& runtime, const input::HoverChange& r,
                           WindowRequests& frame) {
  // A parked handler is taken out whether or not it is used: an element
  // back in the tree answers with its own handler, and the parked one must
  // not linger for a later report.
  auto& parked = runtime.hub.orphan_hover_handlers;
  // Declared out here because `handler` may point at it until the call is over.
  EventHandler held;
  const auto at =
      std::find_if(parked.begin(), parked.end(), [&](const auto& e) { return e.first == r.key; });
  if (at != parked.end())
    held = remove_action_entry(parked, static_cast<size_t>(at - parked.begin()));
  const EventHandler* handler = find_slot(runtime, r.key, &ElementProps::on_hover_change);
  if (!handler && held) handler = &held;
  // One fading out still hears the pointer leave, never arrive.
  for (uint32_t i = 0; !handler && !r.hovered && i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& n = runtime.tree.nodes[i];
    // The first node of this path that is not taken settles the matter: if it has no handler, the
    // search ends and nobody hears the leave.
    if (n.taken || n.path != r.key) continue;
    if (n.props && n.props->on_hover_change) handler = &n.props->on_hover_change;
    break;
  }
  if (!handler) return false;
  WindowRequests requests = window_requests_new(runtime);
  const Point flag{r.hovered ? 1.0f : 0.0f, 0};
  Outcome outcome = call_handler(runtime, *handler, flag, requests);
  return finish(runtime, outcome, std::move(requests), frame, true);
}

// The window's focus goes to its root element's handler, or in the
// playground to the stage's.
bool dispatch_window_focus(WindowRuntimeCore& runtime, bool focused, WindowRequests& frame) {
  // Dropped before the handler is looked up, so losing the window's focus clears it even when no
  // element listens.
  if (!focused) runtime.keys.pending_key_pair.reset();
  // Without a stage this is index 0, the root; in an empty tree the bounds test below turns that
  // away.
  const uint32_t at = playground_stage_node(runtime).value_or(0);
  if (at >= runtime.tree.nodes.size() || runtime.tree.nodes[at].taken ||
      !runtime.tree.nodes[at].props)
    return false;
  const EventHandler& handler = runtime.tree.nodes[at].props->on_window_focus;
  if (!handler) return false;
  WindowRequests requests = window_requests_new(runtime);
  Outcome outcome = call_handler(runtime, handler, {focused ? 1.0f : 0.0f, 0}, requests);
  return finish(runtime, outcome, std::move(requests), frame, true);
}

// Read-back kinds that may ask things of the window: a rectangle, four
// values the paint phase read.
bool dispatch_read_back(WindowRuntimeCore& runtime, const std::string& key,
                        ReadBackHandler ElementProps::*slot, const std::array<float, 4>& values,
                        WindowRequests& frame) {
  const ElementProps* props = find_props(runtime, key);
  if (!props || !(props->*slot)) return false;
  // A copy, so that the call survives the handler's element getting new props meanwhile.
  ReadBackHandler held = props->*slot;
  WindowRequests requests = window_requests_new(runtime);
  HandlerContext context{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &context};
  held(access, context, values);
  // The handler's return value is not looked at, so the outcome says not declined. The flag in its
  // requests can still decline the record in finish.
  return finish(runtime, {true, false}, std::move(requests), frame, true);
}

// An element hears its share of the selection; the shared selection is let
// go with the record. A handler that answers false declined. A selection it
// asks for in turn is repainted at once, so that it is not told again of
// the change it made itself.
bool dispatch_selection_change(WindowRuntimeCore& runtime, const input::SelectionChange& r,
                               WindowRequests& frame) {
  const ElementProps* props = find_props(runtime, r.key);
  if (!props || !props->on_selection_change) return false;
  SelectionHandler held = props->on_selection_change;
  WindowRequests requests = window_requests_new(runtime);
  HandlerContext context{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &context};
  // The second field lets the handler tell a selection that was let go, where the pointer is null,
  // from one that is present.
  const SelectionChangeFields fields{r.selection, r.selection != nullptr, r.drag_selecting != 0};
  const bool changed = held(access, context, fields);
  // Derived from the request itself, so a handler that asks for a virtual selection need not set
  // the flag as well.
  requests.virtual_selection_flag = requests.virtual_selection.has_value();
  return finish(runtime, {true, !changed}, std::move(requests), frame, true);
}

// Read-back kinds that cannot ask anything: called without a request record.
template <class Handler, class Value>
bool dispatch_quiet(WindowRuntimeCore& runtime, const std::string& key, Handler ElementProps::*slot,
                    const Value& value) {
  const ElementProps* props = find_props(runtime, key);
  if (!props || !(props->*slot)) return false;
  // Copied before the call, as on the other paths. With no requests to merge, the call ends here
  // and not in finish, so a quiet record cannot be declined and returns true whenever a handler
  // was there.
  Handler held = props->*slot;
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, nullptr};
  held(access, value);
  return true;
}

// The handlers receive a plain array, so the order is part of the contract: x, y, width, height.
std::array<float, 4> rect_values(const WindowRect& r) {
  return {r.x, r.y, r.width, r.height};
}

// The answer to a clipboard read a handler asked for: the read's callback
// runs once, with a request record of its own; an answer nobody waits for
// is dropped.
bool apply_clipboard_reply(WindowRuntimeCore& runtime, input::ClipboardReply& reply,
                           WindowRequests& frame) {
  auto& reads = runtime.hub.clipboard_read_callbacks;
  const auto at = std::find_if(reads.begin(), reads.end(),
                               [&](const auto& entry) { return entry.first == reply.reply_id; });
  if (at == reads.end()) {
    // The text is emptied on this way out as on the other, so the record does not go on holding
    // clipboard contents after its dispatch.
    reply.content.text.clear();
    return false;
  }
  // Taken out of the list before it runs, so a second answer with the same id finds nothing. The
  // iterator is not used after this, as the erase ends its validity.
  ClipboardReadCallback callback =
      remove_action_at(reads, static_cast<size_t>(at - reads.begin())).second;
  WindowRequests requests = window_requests_new(runtime);
  // An entry with an empty callback still counts as called: the read was waited for, there was
  // just nothing to run.
  if (callback) callback(reply.content, requests);
  // Releases what the callback captured before its requests are merged into the frame.
  callback = nullptr;
  reply.content.text.clear();
  return finish(runtime, {true, false}, std::move(requests), frame, false);
}

}  // namespace

// Empties both sources, the pending records and the finished drag-outs, and joins them into one
// list. Records pushed while that list is being worked through land in the emptied queue and wait
// for the next call.
std::vector<InputRecord> take_pending_input(WindowRuntimeCore& runtime) {
  std::vector<FinishedDragOut> entries;
  {
    // The inner block ends the borrow before the merge below, so the cell is free again by the
    // time other code runs.
    const SyntheticEventCell::Borrow finished = runtime.hub.finished_drag_outs->borrow_mut();
    entries = std::exchange(*finished, {});
  }
  std::vector<InputRecord> taken = std::exchange(runtime.pending_input, {});
  return merge_synthetic_events(std::move(taken), std::move(entries), runtime.hub.open_drag_outs);
}

// Tells reports about where elements ended up from the other records. It takes the whole record
// and not just its kind, because a paint read counts as layout with flag 0 and with no other
// value.
bool input_record_is_layout(const InputRecord& record) {
  switch (record.kind()) {
    case InputKind::visible_range:
    case InputKind::element_rect:
    case InputKind::element_offset_rect:
      return true;
    case InputKind::paint_read:
      return std::get<input::PaintRead>(record.payload).flag == 0;
    default:
      return false;
  }
}

// Keys, text edits, pastes and dropped files answer true. A kind that is not listed answers false,
// so a new one that must meet an up-to-date tree has to be added here by hand.
bool input_record_needs_fresh_tree(InputKind kind) {
  switch (kind) {
    case InputKind::key_event:
    case InputKind::drop_files:
    case InputKind::queued_key:
    case InputKind::key_release:
    case InputKind::key_edit:
    case InputKind::paste:
      return true;
    default:
      return false;
  }
}

namespace {

// How a kind shows in the interaction samples: its name, its class, and where the sample finds the
// element it was meant for.
struct ExportName {
  const char* name;
  uint8_t klass;  // 1 hover-like, 2 continuous, 3 discrete
  // `key` and `candidates` both read the record itself through record_key, `focused` takes the
  // focused path at that moment, and `window` names no element.
  enum class Target : uint8_t { key, candidates, focused, window } target;
};

// The table of kinds that are sampled. Those that fall to the default, such as key releases, focus
// changes and layout reports, give none and are dispatched without being timed.
std::optional<ExportName> export_name(InputKind kind) {
  using T = ExportName::Target;
  switch (kind) {
    case InputKind::key_event:
    case InputKind::queued_key:
      return ExportName{"key", 3, T::focused};
    case InputKind::key_edit:
      return ExportName{"key_edit", 3, T::focused};
    case InputKind::paste:
      return ExportName{"paste", 3, T::focused};
    case InputKind::dismiss:
      return ExportName{"dismiss", 3, T::key};
    case InputKind::pointer_move:
      return ExportName{"on_pointer_move", 1, T::key};
    case InputKind::hover:
      return ExportName{"on_hover", 1, T::key};
    case InputKind::hover_change:
      return ExportName{"on_hover_change", 1, T::key};
    case InputKind::press:
      return ExportName{"on_press", 3, T::key};
    case InputKind::double_press:
      return ExportName{"on_double_press", 3, T::key};
    case InputKind::link:
      return ExportName{"on_link", 3, T::key};
    case InputKind::link_secondary:
      return ExportName{"on_link_secondary", 3, T::key};
    case InputKind::secondary_press:
      return ExportName{"on_secondary_press", 3, T::key};
    case InputKind::drag:
      return ExportName{"on_drag", 2, T::key};
    case InputKind::drag_start:
      return ExportName{"on_drag_start", 2, T::key};
    case InputKind::drag_end:
      return ExportName{"on_drag_end", 2, T::key};
    case InputKind::drop_files:
      return ExportName{"on_drop_files", 3, T::window};
    case InputKind::wheel:
      return ExportName{"on_wheel", 2, T::candidates};
    case InputKind::gesture:
      return ExportName{"gesture", 2, T::candidates};
    default:
      return std::nullopt;
  }
}

// The element a record names, borrowed from the record, or null. Having a member called key is not
// enough, its type must be a string: the key of a pointer focus record may be absent and is
// therefore passed over.
const std::string* record_key(const InputRecord& record) {
  return std::visit(
      [](const auto& r) -> const std::string* {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, input::Wheel> || std::is_same_v<T, input::Gesture>) {
          // These carry a list of elements; the front one stands for the record, and an empty list
          // gives null.
          return r.candidates.empty() ? nullptr : &r.candidates.front();
        } else if constexpr (requires { r.key; }) {
          if constexpr (std::is_same_v<std::decay_t<decltype(r.key)>, std::string>) return &r.key;
        }
        return nullptr;
      },
      record.payload);
}

// A looser lookup than find_props, used for samples: it does not ask whether the element is fading
// out or shown. It takes the runtime as const, so it searches the nodes and leaves the key index
// as it is.
std::optional<uint32_t> live_node(const WindowRuntimeCore& runtime, const std::string& key) {
  if (const auto id = runtime.tree.path_ids.find(key); id != runtime.tree.path_ids.end()) {
    const auto at = runtime.tree.id_to_index.find(id->second);
    if (at && *at < runtime.tree.nodes.size() && !runtime.tree.nodes[*at].taken) return at;
  }
  return find_node_by_key_path(runtime.tree.nodes, key);
}

// Splits the steady clock's time into whole seconds and the rest: 2.5 seconds become {2,
// 500000000}. The steady clock does not jump when the system time is set, so two readings can be
// subtracted.
InputTime monotonic_now() {
  const auto t = std::chrono::steady_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(t);
  return {static_cast<uint64_t>(seconds.count()),
          static_cast<uint32_t>(std::chrono::nanoseconds(t - seconds).count())};
}

}  // namespace

// The strict lookup: `key` has to be a whole path. An unknown path, an index past the nodes and a
// node that carries another path by now all give none, with no search to fall back on.
std::optional<uint32_t> keyed_node_index(const WindowRuntimeCore& runtime, std::string_view key) {
  const auto id = runtime.tree.path_ids.find(key);
  if (id == runtime.tree.path_ids.end()) return std::nullopt;
  const auto index = runtime.tree.id_to_index.find(id->second);
  if (!index || *index >= runtime.tree.nodes.size()) return std::nullopt;
  if (runtime.tree.nodes[*index].path != key) return std::nullopt;
  return index;
}

// Describes a record for the interaction recorder without changing anything. The result depends on
// focus, the tree and the open modal scopes as they are now, so it has to be made before the
// record is dispatched.
std::optional<InteractionSample> input_export_sample(const WindowRuntimeCore& runtime,
                                                     const InputRecord& record) {
  const auto exported = export_name(record.kind());
  if (!exported) return std::nullopt;
  InteractionSample sample;
  sample.name = exported->name;
  sample.klass = exported->klass;
  std::optional<std::string> target;
  using T = ExportName::Target;
  if (exported->target == T::focused) {
    target = runtime.focus.focused_path;
  } else if (exported->target != T::window) {
    if (const std::string* key = record_key(record)) target = *key;
  }
  // Stays empty without a target or when the target is not in the tree; the walk below then ends
  // at once and the surface is left empty.
  std::optional<uint32_t> node;
  if (target) node = live_node(runtime, *target);
  // Keys and pastes aimed at a text field are all reported under one name: a paste into a field
  // becomes key_edit, while a paste with focus elsewhere keeps its own name.
  if (exported->target == T::focused && target) {
    const auto focused = keyed_node_index(runtime, *target);
    if (focused && (runtime.tree.nodes[*focused].edit || runtime.tree.nodes[*focused].edit_binding))
      sample.name = "key_edit";
  }
  // The surface: the first keyed element from the target up that covers at
  // least half the window.
  std::string surface;
  // In a window of 800 by 600 the limit is 240000, which a panel of 600 by 400 just reaches. The
  // lower bound of 1 keeps elements without an area from qualifying while the viewport size is
  // still zero.
  const float least =
      std::max(0.5f * runtime.window.viewport_size[0] * runtime.window.viewport_size[1], 1.0f);
  // Climbs from the target itself through its parents and ends at a node without one. Elements
  // without a key are passed over however large they are.
  for (std::optional<uint32_t> at = node; at; at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& n = runtime.tree.nodes[*at];
    if (n.key && n.rect[2] * n.rect[3] >= least) {
      surface = n.path;
      break;
    }
  }
  std::string scope;
  // The last entry is the scope opened most recently; with none open the text stays empty.
  if (!runtime.focus.modal_scope_stack.empty())
    scope = runtime.focus.modal_scope_stack.back().scope_path;
  // The three parts are written even when empty: files dropped with no modal scope open give
  // "surface= scope= target=window".
  sample.description = "surface=" + surface + " scope=" + scope +
                       " target=" + (target ? *target : std::string("window"));
  // Moved last, because the description above still reads it.
  sample.target = std::move(target);
  return sample;
}

// Dispatches a record and, while the export is on, times it. The sample and the start time are
// taken first, since a handler may move the focus or change the tree. A record that ends up
// declined or unheard returns false and leaves no sample.
bool apply_input_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& frame) {
  if (export_state() == ExportState::undecided) perf_export_enabled(false);
  std::optional<InteractionSample> span;
  InputTime start;
  if (export_state() == ExportState::on) {
    span = input_export_sample(runtime, record);
    if (span) start = monotonic_now();
  }
  const bool handled = dispatch_input_record(runtime, record, frame);
  if (span && handled) {
    // Start was kept as seconds and nanoseconds, so both are taken off the clock again and the
    // difference is split the same way: 1.25 seconds become 1 and 250000000. The clamps to 0 keep
    // a negative count from turning into a huge unsigned one.
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch() -
                         std::chrono::seconds(start.seconds) -
                         std::chrono::nanoseconds(start.nanos);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    interaction_record_sample(runtime.hub.interaction_recorder, std::move(*span),
                              current_input_time(), start,
                              static_cast<uint64_t>(std::max<int64_t>(seconds.count(), 0)),
                              static_cast<uint32_t>(std::max<int64_t>(
                                  std::chrono::nanoseconds(elapsed - seconds).count(), 0)));
  }
  return handled;
}

// Chooses the path by the payload's type. The record is not const because some paths write to it:
// a drag step receives its carried value and a clipboard reply loses its text. True means that the
// record was handled; a declined one returns false like one nobody heard.
bool dispatch_input_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& frame) {
  using P = ElementProps;
  return std::visit(
      [&](auto& r) -> bool {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, input::WindowFocus>) {
          return dispatch_window_focus(runtime, r.focused, frame);
        } else if constexpr (std::is_same_v<T, input::ElementRect>) {
          return dispatch_read_back(runtime, r.key, &P::on_rect, rect_values(r.rect), frame);
        } else if constexpr (std::is_same_v<T, input::ElementOffsetRect>) {
          // Unlike on_rect, this handler gets no request record and so cannot ask anything of the
          // window.
          return dispatch_quiet(runtime, r.key, &P::on_offset_rect, rect_values(r.rect));
        } else if constexpr (std::is_same_v<T, input::PaintRead>) {
          return dispatch_read_back(runtime, r.key, &P::on_paint_read, r.values, frame);
        } else if constexpr (std::is_same_v<T, input::SelectionChange>) {
          return dispatch_selection_change(runtime, r, frame);
        } else if constexpr (std::is_same_v<T, input::ScrollEndState>) {
          return dispatch_quiet(runtime, r.key, &P::on_scroll_end, r.state);
        } else if constexpr (std::is_same_v<T, input::ScrollAwayState>) {
          return dispatch_quiet(runtime, r.key, &P::on_scroll_away, r.state);
        } else if constexpr (std::is_same_v<T, input::PointerMove>) {
          Call call{&r.key, &P::on_pointer_move, {r.local_x, r.local_y}};
          // The local position is the handler's argument, while the one in the window travels in
          // the context.
          call.window_point = {r.window_x, r.window_y};
          return dispatch_pointer(runtime, call, frame);
        } else if constexpr (std::is_same_v<T, input::Hover>) {
          return dispatch_pointer(runtime, {&r.key, &P::on_hover, {}}, frame);
        } else if constexpr (std::is_same_v<T, input::HoverChange>) {
          return dispatch_hover_change(runtime, r, frame);
        } else if constexpr (std::is_same_v<T, input::Press>) {
          // The braces fill Call in the order of its members: key, slot, point, trace line,
          // button.
          return dispatch_pointer(runtime, {&r.key, &P::on_press, {}, "press ", r.button}, frame);
        } else if constexpr (std::is_same_v<T, input::DoublePress>) {
          return dispatch_pointer(runtime, {&r.key, &P::on_double_press, {}, "double press "},
                                  frame);
        } else if constexpr (std::is_same_v<T, input::SecondaryPress>) {
          Call call{&r.key, &P::on_secondary_press, {r.local_x, r.local_y}, "secondary press "};
          call.window_point = {r.window_x, r.window_y};
          return dispatch_pointer(runtime, call, frame);
        } else if constexpr (std::is_same_v<T, input::Link>) {
          WindowRequests requests = window_requests_new(runtime);
          // Says whether something was called but not what it answered, so a link can be declined
          // only through the flag in its requests.
          const bool called = activate_link(runtime, r.key, r.link, requests);
          return finish(runtime, {called, false}, std::move(requests), frame, true);
        } else if constexpr (std::is_same_v<T, input::LinkSecondary>) {
          WindowRequests requests = window_requests_new(runtime);
          const bool called = activate_link_secondary(runtime, r.key, r.link, {r.x, r.y}, requests);
          return finish(runtime, {called, false}, std::move(requests), frame, true);
        } else if constexpr (std::is_same_v<T, input::Drag>) {
          // The reset has to come before the value is read. A drag starts with 0; if the handler
          // sets 5 on the down step, the first move arrives with 5, and so does the up step unless
          // a move changed it.
          if (r.data.phase == DragPhase::down) runtime.hub.drag_carried = 0;
          r.data.carried = runtime.hub.drag_carried;
          return dispatch_pointer(
              runtime, {&r.key, &P::on_drag, {r.data.local_x, r.data.local_y}, nullptr, r.button},
              frame, &r.data);
        } else if constexpr (std::is_same_v<T, input::DragStart>) {
          return dispatch_pointer(runtime, {&r.key, &P::on_drag_start, {}}, frame);
        } else if constexpr (std::is_same_v<T, input::DragEnd>) {
          // Written before the lookup, so the end of a drag shows in the trace even when the
          // element has no handler or is gone.
          trace_input_format(runtime.hub.trace, "drag-end {} {}",
                             kOutcomeNames[static_cast<int>(r.outcome)], r.key);
          // The outcome reaches the handler as the point's x, by its number: the one traced as
          // Copied arrives as 0, Cancelled as 3.
          return dispatch_pointer(
              runtime, {&r.key, &P::on_drag_end, {static_cast<float>(r.outcome), 0}}, frame);
        } else if constexpr (std::is_same_v<T, input::TextPointer>) {
          return apply_text_pointer(runtime, r, frame);
        } else if constexpr (std::is_same_v<T, input::FocusKey>) {
          focus_element(runtime, r.key, false);
          return true;
        } else if constexpr (std::is_same_v<T, input::PointerFocus>) {
          if (r.key) {
            focus_element(runtime, *r.key, false);
            // Set after the focus call, so it ends up true whatever that call did to the flag.
            runtime.focus.pointer_focus = true;
            return true;
          }
          // Without a key the focus stays where it is and just the flag is dropped. The record
          // counts as handled if the flag was set, so a second one in a row returns false.
          return std::exchange(runtime.focus.pointer_focus, false);
        } else if constexpr (std::is_same_v<T, input::ClipboardReply>) {
          return apply_clipboard_reply(runtime, r, frame);
        } else if constexpr (std::is_same_v<T, input::Dismiss>) {
          return apply_dismiss_record(runtime, r.key, frame);
        } else if constexpr (std::is_same_v<T, input::ClearFocus>) {
          // Returns false even when the focus was taken away, so this record does not count as
          // handled and leaves no sample.
          if (runtime.focus.focused_path) focus_element(runtime, std::nullopt);
          return false;
        } else if constexpr (std::is_same_v<T, input::VisibleRange>) {
          return apply_visible_range(runtime, r.key, r.first, r.second);
        } else if constexpr (std::is_same_v<T, input::Wheel>) {
          // The wheel, gestures and dropped files fill a record of their own first. If nothing
          // takes the input, finish drops it and the frame sees none of the requests.
          WindowRequests requests = window_requests_new(runtime);
          const bool taken = dispatch_wheel_record(runtime, r, requests);
          return finish(runtime, {taken, false}, std::move(requests), frame, true);
        } else if constexpr (std::is_same_v<T, input::Gesture>) {
          WindowRequests requests = window_requests_new(runtime);
          const bool taken = dispatch_gesture(runtime, r, requests);
          return finish(runtime, {taken, false}, std::move(requests), frame, true);
        } else if constexpr (std::is_same_v<T, input::DropFiles>) {
          WindowRequests requests = window_requests_new(runtime);
          const bool called = dispatch_drop_files(runtime, r.phase, requests);
          // The last argument turns declining off: once a handler was called the drop is handled,
          // and its frame flags and pointer context are merged untouched.
          return finish(runtime, {called, false}, std::move(requests), frame, false);
        } else if constexpr (std::is_same_v<T, input::FileDialogAnswer>) {
          return file_dialog_result(runtime, r.dialog_id, r.result, frame);
        } else if constexpr (is_key_record<T>) {
          // A key a story typed on the stage goes where the stage is, not
          // where the user left focus.
          bool holds_route = false;
          // Tested at compile time because the route is read from queued keys alone; for the other
          // two kinds the pin is made with false.
          if constexpr (std::is_same_v<T, input::QueuedKey>)
            holds_route = r.route == input::KeyRoute::stage;
          // A named local, so that it lasts until apply_key_record has returned; an unnamed
          // temporary would be gone before the call.
          const RoutePin pin(runtime.route, holds_route);
          return apply_key_record(runtime, record, frame);
        } else if constexpr (std::is_same_v<T, input::KeyEdit> || std::is_same_v<T, input::Paste>) {
          return apply_text_input_record(runtime, record, frame);
        } else {
          // A payload type without a branch above ends here and counts as unheard. The chain still
          // compiles when a new type is added, so its branch has to be written by hand.
          return false;
        }
      },
      record.payload);
}

}  // namespace oskel
